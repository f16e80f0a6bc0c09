#pragma once
// Fakes of the shell's platform parts: windows that record what was done to them, region and effect calls
// that count live regions and fail on request, and an application handle with tray icons and events.
#include <map>
#include <set>

#include "shell/shell.h"

namespace corvantis::testing_support {

class FakeRegions : public shell::WindowRegions {
 public:
  // Which call fails: 0 never, else the n-th call of that kind (1-based).
  int fail_rect = 0, fail_round_rect = 0, fail_ellipse = 0, fail_combine = 0;
  bool fail_apply = false;

  struct Shape {
    std::string kind;
    std::vector<std::int32_t> coords;
  };
  std::set<Region> live;                      // created and not yet destroyed nor taken by the window
  std::vector<Shape> made;                    // every region made, in order
  std::vector<std::optional<Shape>> applied;  // what the window got (nothing: the outline removed)
  int double_destroys = 0;

  Region create_rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
    return make(++rects_ == fail_rect, {"rect", {l, t, r, b}});
  }
  Region create_round_rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t w,
                           std::int32_t h) override {
    return make(++round_rects_ == fail_round_rect, {"round", {l, t, r, b, w, h}});
  }
  Region create_ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
    return make(++ellipses_ == fail_ellipse, {"ellipse", {l, t, r, b}});
  }
  bool combine_union(Region dest, Region a, Region b) override {
    combines_++;
    return live.count(dest) && live.count(a) && live.count(b) && combines_ != fail_combine;
  }
  void destroy(Region region) override {
    if (!live.erase(region)) ++double_destroys;
  }
  bool set_window_region(Region region) override {
    if (fail_apply) return false;
    if (!region) {
      applied.push_back(std::nullopt);
      return true;
    }
    if (!live.erase(region)) return ++double_destroys, false;
    applied.push_back(shapes_[region]);
    return true;
  }

 private:
  Region make(bool fail, Shape shape) {
    made.push_back(shape);
    if (fail) return nullptr;
    Region r = reinterpret_cast<Region>(++next_);
    live.insert(r);
    shapes_[r] = shape;
    return r;
  }
  std::uintptr_t next_ = 0x1000;
  int rects_ = 0, round_rects_ = 0, ellipses_ = 0, combines_ = 0;
  std::map<Region, Shape> shapes_;
};

class FakeEffects : public shell::WindowEffects {
 public:
  // A configured failure text fails the call with it.
  static Result<void> outcome(const std::optional<std::string>& failure) {
    if (failure) return fail(*failure);
    return {};
  }
  std::optional<std::string> fail_acrylic, fail_clear, fail_extend;
  std::vector<std::string> calls;
  Result<void> apply_acrylic(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) override {
    calls.push_back("acrylic " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," +
                    std::to_string(a));
    return outcome(fail_acrylic);
  }
  Result<void> clear_acrylic() override {
    calls.push_back("clear");
    return outcome(fail_clear);
  }
  Result<void> extend_frame_into_client_area(int l, int r, int t, int b) override {
    calls.push_back("extend " + std::to_string(l) + "," + std::to_string(r) + "," + std::to_string(t) + "," +
                    std::to_string(b));
    return outcome(fail_extend);
  }
  bool set_frame_attribute(std::uint32_t attribute, std::uint32_t value) override {
    char text[64];
    std::snprintf(text, sizeof text, "attribute %u=0x%X", attribute, value);
    calls.push_back(text);
    return false;  // refused: the commands ignore it
  }
};

class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(std::string label, shell::NativeHandleKind kind = shell::NativeHandleKind::Win32)
      : label_(std::move(label)), kind_(kind) {}
  const std::string& label() const override { return label_; }
  shell::NativeHandleKind native_handle_kind() const override { return kind_; }
  void show() override { calls.push_back("show"), visible = true; }
  void hide() override { calls.push_back("hide"), visible = false; }
  void focus() override { calls.push_back("focus"); }
  void unminimize() override { calls.push_back("unminimize"), minimized = false; }
  void close() override { calls.push_back("close"); }
  bool is_visible() const override { return visible; }
  bool is_minimized() const override { return minimized; }
  void set_position(int x, int y) override {
    calls.push_back("set_position " + std::to_string(x) + "," + std::to_string(y));
  }
  void set_size(int w, int h) override {
    calls.push_back("set_size " + std::to_string(w) + "," + std::to_string(h));
  }
  void start_dragging() override { calls.push_back("start_dragging"); }
  void on_event(std::function<void(const shell::WindowEvent&)>) override {}
  void emit(std::string_view event, const Json& payload, std::string_view) override {
    events.emplace_back(std::string(event), payload);
  }
  Result<void> native_handle_ready() const override {
    if (handle_error) return fail(*handle_error, shell::kNoNativeHandleCode);
    return {};
  }
  shell::WindowRegions* regions() override { return &fake_regions; }
  shell::WindowEffects* effects() override { return &fake_effects; }
  shell::WindowOperations* operations() override { return platform_operations; }

  std::vector<std::string> calls;
  std::vector<std::pair<std::string, Json>> events;
  bool visible = true, minimized = false;
  std::optional<std::string> handle_error;
  FakeRegions fake_regions;
  FakeEffects fake_effects;
  shell::WindowOperations* platform_operations = nullptr;  // none: the backend answers no operation

 private:
  std::string label_;
  shell::NativeHandleKind kind_;
};

class FakeHandle : public shell::AppHandle {
 public:
  FakeWindow* add_window(const std::string& label) {
    auto& w = windows_[label];
    w = std::make_unique<FakeWindow>(label);
    return w.get();
  }
  shell::Window* get_window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }
  FakeWindow* fake(std::string_view label) { return static_cast<FakeWindow*>(get_window(label)); }
  std::vector<std::string> window_labels() override {
    std::vector<std::string> labels;
    for (auto& [l, w] : windows_) labels.push_back(l);
    return labels;
  }
  shell::Window* create_window(const shell::WindowConfig& c) override { return add_window(c.label); }
  void emit_all(std::string_view event, const Json& payload, std::string_view source) override {
    for (auto& [l, w] : windows_) w->emit(event, payload, source);
  }
  void exit(int code) override { exit_codes.push_back(code); }
  void request_restart() override {}
  void post(std::function<void()> fn) override { fn(); }
  shell::StateRegistry& state() override { return state_; }
  const shell::Identity& identity() const override { return identity_; }

  Result<void> add_tray_icon(shell::TrayIconConfig config) override {
    ++tray_attempts;
    if (tray_failure) return fail(*tray_failure);
    trays[config.id] = std::move(config);
    return {};
  }
  bool has_tray_icon(std::string_view id) override { return trays.count(std::string(id)) != 0; }
  bool remove_tray_icon(std::string_view id) override { return trays.erase(std::string(id)) != 0; }

  std::map<std::string, shell::TrayIconConfig> trays;
  std::optional<std::string> tray_failure;
  int tray_attempts = 0;
  std::vector<int> exit_codes;

 private:
  std::map<std::string, std::unique_ptr<FakeWindow>> windows_;
  shell::StateRegistry state_;
  shell::Identity identity_;
};

}  // namespace corvantis::testing_support
