#include "shell/win32/window_effects.h"

#include "os/error_text.h"

namespace corvantis::shell::win32 {
namespace {

// Backdrop kinds of DWMWA_SYSTEMBACKDROP_TYPE, by their numbers in the window manager.
constexpr DWORD kSystemBackdropAttribute = 38;
constexpr DWORD kBackdropNone = 1, kBackdropAcrylic = 3;

class Effects : public WindowEffects {
 public:
  Effects(HWND hwnd, DwmCalls calls) : hwnd_(hwnd), calls_(calls) {}

  // The system's acrylic backdrop; the window manager chooses the tint from the theme, so the program's
  // tint is not passed on (the backdrop API takes none).
  Result<void> apply_acrylic(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {
    return backdrop(kBackdropAcrylic);
  }
  Result<void> clear_acrylic() override { return backdrop(kBackdropNone); }

  Result<void> extend_frame_into_client_area(int left, int right, int top, int bottom) override {
    MARGINS margins{left, right, top, bottom};
    HRESULT hr = calls_.extend_frame(hwnd_, &margins);
    if (FAILED(hr)) return fail(hresult_text(hr), os::kOsError);
    return {};
  }

  bool set_frame_attribute(std::uint32_t attribute, std::uint32_t value) override {
    DWORD v = value;
    return SUCCEEDED(calls_.set_attribute(hwnd_, attribute, &v, sizeof v));
  }

 private:
  Result<void> backdrop(DWORD kind) {
    HRESULT hr = calls_.set_attribute(hwnd_, kSystemBackdropAttribute, &kind, sizeof kind);
    if (FAILED(hr)) return fail(hresult_text(hr), os::kOsError);
    return {};
  }

  HWND hwnd_;
  DwmCalls calls_;
};

// GDI answers a failed region creation with a null handle, a few calls with -1: both are "none" here.
WindowRegions::Region region_or_null(HRGN region) {
  if (!region || region == reinterpret_cast<HRGN>(static_cast<intptr_t>(-1))) return nullptr;
  return region;
}

class Regions : public WindowRegions {
 public:
  explicit Regions(HWND hwnd) : hwnd_(hwnd) {}

  Region create_rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override {
    return region_or_null(CreateRectRgn(left, top, right, bottom));
  }
  Region create_round_rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                           std::int32_t ellipse_width, std::int32_t ellipse_height) override {
    return region_or_null(CreateRoundRectRgn(left, top, right, bottom, ellipse_width, ellipse_height));
  }
  Region create_ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) override {
    return region_or_null(CreateEllipticRgn(left, top, right, bottom));
  }
  bool combine_union(Region dest, Region a, Region b) override {
    return CombineRgn(static_cast<HRGN>(dest), static_cast<HRGN>(a), static_cast<HRGN>(b), RGN_OR) != ERROR;
  }
  void destroy(Region region) override {
    if (region) DeleteObject(static_cast<HRGN>(region));
  }
  bool set_window_region(Region region) override {
    return SetWindowRgn(hwnd_, static_cast<HRGN>(region), TRUE) != 0;
  }

 private:
  HWND hwnd_;
};

}  // namespace

std::string hresult_text(HRESULT hr) {
  // The system describes an HRESULT as it does an error code (the code shown as a signed number).
  return os::error_text(static_cast<int>(hr));
}

std::unique_ptr<WindowEffects> make_window_effects(HWND hwnd, DwmCalls calls) {
  return std::make_unique<Effects>(hwnd, calls);
}

std::unique_ptr<WindowRegions> make_window_regions(HWND hwnd) { return std::make_unique<Regions>(hwnd); }

}  // namespace corvantis::shell::win32
