#pragma once
// The program's web-view application shell: the one interface the program talks to. A backend
// (gtk/ here, win32/ later) implements Window and the event loop; everything else is shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/json.h"
#include "shell/state_registry.h"

namespace corvantis::shell {

struct WindowConfig {
  std::string label;
  std::string url = "index.html";  // a page of the embedded assets
  std::string title;
  int width = 800, height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  std::optional<int> x, y;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool fullscreen = false, maximized = false;
  bool visible = true, focus = true, focusable = true;
  bool decorations = true, transparent = false, shadow = true;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  bool drag_drop_enabled = true, zoom_hotkeys_enabled = false, browser_extensions_enabled = false;
  bool incognito = false, autofill = true, devtools = false;
};

struct Identity {
  std::string product_name, version, identifier, package_name;
  int version_major = 0, version_minor = 0, version_patch = 0;
};

enum class NativeHandleKind { Win32, X11, Wayland, Other };

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Unfocused, Moved, Resized, ScaleChanged };

struct WindowEvent {
  WindowEventKind kind;
  // For CloseRequested: a handler sets this to keep the window open (e.g. hide to the tray instead).
  bool* prevent_close = nullptr;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual NativeHandleKind native_handle_kind() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
  virtual void unminimize() = 0;
  virtual void close() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual void set_position(int x, int y) = 0;
  virtual void set_size(int width, int height) = 0;
  // Moves the window with the pressed primary mouse button, as a title bar would.
  virtual void start_dragging() = 0;
  // The handler gets every event of this window; one handler at a time.
  virtual void on_event(std::function<void(const WindowEvent&)> handler) = 0;
  // Delivers an event to this window's page.
  virtual void emit(std::string_view event, const Json& payload, std::string_view source) = 0;
};

enum class RunEventKind { Ready, ExitRequested, Exit, Other };
struct RunEvent {
  RunEventKind kind;
  int exit_code = 0;
};

class AppHandle;

// The answer to one page call; may be completed later and from any thread (it hops to the main thread).
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(const Json& value) = 0;
  virtual void reject(const std::string& error) = 0;
};

struct Invocation {
  std::string command;
  std::string window_label;
  Json args;
  bool local_page = true;  // the call came from a page of the program's own origin
};

// Returns false, without answering, when it does not know the command.
using CommandHandler = std::function<bool(AppHandle&, Invocation, std::shared_ptr<Responder>)>;

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual Window* get_window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual Window* create_window(const WindowConfig& config) = 0;
  // Delivers an event to every page.
  virtual void emit_all(std::string_view event, const Json& payload, std::string_view source) = 0;
  // Ends the event loop; the exit event reaches the run-event handler first.
  virtual void exit(int code) = 0;
  virtual void request_restart() = 0;
  // Runs fn on the main thread (from any thread).
  virtual void post(std::function<void()> fn) = 0;
  virtual StateRegistry& state() = 0;
  virtual const Identity& identity() const = 0;
};

// A shell service (single instance, process, updater, opener, dialog, deep link, ...). Services are set up
// in registration order when the application is built, and may answer their own platform operations.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  virtual void setup(AppHandle& app) {}
  // Platform operations are named "shell:<area>.<op>"; a service returns true when it handled `inv`.
  virtual bool handle(AppHandle& app, const Invocation& inv, Responder& reply) { return false; }
  // A script every page gets before its own scripts, or empty.
  virtual std::string page_script() const { return {}; }
};

}  // namespace corvantis::shell
