#pragma once
// The Desktop Window Manager's frame and backdrop calls on one window handle, and the GDI region calls,
// behind the shell's interfaces. The DWM entry points can be replaced so tests see the exact calls.
#include <windows.h>
// (the DWM header needs the base one first)
#include <dwmapi.h>

#include <memory>

#include "shell/shell.h"

namespace corvantis::shell::win32 {

struct DwmCalls {
  HRESULT(WINAPI* extend_frame)(HWND, const MARGINS*) = DwmExtendFrameIntoClientArea;
  HRESULT(WINAPI* set_attribute)(HWND, DWORD, LPCVOID, DWORD) = DwmSetWindowAttribute;
};

// The system's description of an HRESULT, "<message> (os error <code>)" like every system failure.
std::string hresult_text(HRESULT hr);

std::unique_ptr<WindowEffects> make_window_effects(HWND hwnd, DwmCalls calls = {});
std::unique_ptr<WindowRegions> make_window_regions(HWND hwnd);

}  // namespace corvantis::shell::win32
