// The moved and scale-changed notices of the GTK backend, read back from the pages of two real windows.
// The scale changes the way a desktop changes it, through an X settings manager; that manager would
// change every program on the display, so the check runs in a copy of this program on a private X server.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "config/app_config.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/json.h"
#include "web_view_pump.h"

// Last, and this file is built on its own: Xlib's macros (None, Bool, Status...) would reach other files.
#include <X11/Xlib.h>

using namespace corvantis;
using testing_support::page_eval;
using testing_support::pump_until;

namespace {

constexpr const char* kPrivateDisplayEnv = "CORVANTIS_NOTICE_TEST_DISPLAY";

// The notices a page has seen, as JSON.
Json seen(WebKitWebView* view) {
  std::string text = page_eval(view, "JSON.stringify(window.seen || null)");
  return text.empty() ? Json() : Json::parse(text, nullptr, false);
}

int count(const Json& notices, const std::string& event) {
  int n = 0;
  if (notices.is_array())
    for (const auto& e : notices)
      if (e.value("event", "") == event) ++n;
  return n;
}

// An X settings manager that tells GTK programs on the display to scale their windows.
class ScaleSettingsManager {
 public:
  explicit ScaleSettingsManager(int scale) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    Atom selection = XInternAtom(display_, "_XSETTINGS_S0", False);
    Atom settings = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
    std::string name = "Gdk/WindowScalingFactor";
    std::string data;
    auto card32 = [&](std::uint32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    data += static_cast<char>(ImageByteOrder(display_) == LSBFirst ? 0 : 1);
    data.append(3, '\0');
    card32(1);     // serial
    card32(1);     // one setting
    data += '\0';  // an integer
    data += '\0';
    std::uint16_t length = static_cast<std::uint16_t>(name.size());
    data.append(reinterpret_cast<const char*>(&length), 2);
    data += name;
    data.append((4 - name.size() % 4) % 4, '\0');
    card32(0);  // last change
    card32(static_cast<std::uint32_t>(scale));
    XChangeProperty(display_, window_, settings, settings, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XSetSelectionOwner(display_, selection, window_, CurrentTime);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display_, root, False, StructureNotifyMask, &manager);
    XFlush(display_);
  }
  ~ScaleSettingsManager() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

 private:
  Display* display_;
  Window window_ = 0;
};

}  // namespace

// Runs only inside the copy started below, on its private display.
TEST(WindowNoticesOnPrivateDisplay, MovesAndScaleChangesReachOnlyTheirOwnWindowsPage) {
  if (!std::getenv(kPrivateDisplayEnv)) GTEST_SKIP() << "runs in the copy started by WindowNotices";
  shell::Builder builder;
  shell::Context context;
  context.identity = config::identity();
  shell::WindowConfig main, orb;
  main.label = "main", main.width = 400, main.height = 300;
  orb.label = "orb", orb.width = 330, orb.height = 144, orb.decorations = false, orb.resizable = false;
  context.windows = {main, orb};
  context.assets = [](std::string_view, std::string_view) {
    std::string page =
        "<!doctype html><title>t</title><script>window.seen=[];addEventListener('corvantis-native-event',"
        "e=>seen.push(e.detail))</script>";
    return shell::AssetAnswer{200, {{"Content-Type", "text/html"}}, {page.begin(), page.end()}};
  };
  auto data = std::filesystem::temp_directory_path() / ("corvantis-notices-" + std::to_string(getpid()));
  builder.setup([&](shell::AppHandle& h) {
    h.post([&] {
      auto* main_window = dynamic_cast<shell::gtk::GtkWindowImpl*>(h.get_window("main"));
      auto* orb_window = dynamic_cast<shell::gtk::GtkWindowImpl*>(h.get_window("orb"));
      ASSERT_TRUE(main_window && orb_window);
      WebKitWebView* main_page = main_window->view();
      WebKitWebView* orb_page = orb_window->view();
      ASSERT_TRUE(pump_until([&] { return seen(main_page).is_array() && seen(orb_page).is_array(); },
                             std::chrono::seconds(30)));
      // Whatever mapping the windows told the pages is not what is checked here.
      orb_window->set_position(40, 60);
      pump_until([&] { return count(seen(orb_page), "shell:window-moved") > 0; }, std::chrono::seconds(5));
      page_eval(main_page, "seen.length = 0");
      page_eval(orb_page, "seen.length = 0");

      orb_window->set_position(200, 150);
      auto moved_to = [&](const Json& n) {
        for (const auto& e : n)
          if (e.value("event", "") == "shell:window-moved" && e["payload"].value("x", -1) == 200 &&
              e["payload"].value("y", -1) == 150)
            return true;
        return false;
      };
      ASSERT_TRUE(pump_until([&] { return moved_to(seen(orb_page)); }, std::chrono::seconds(10)))
          << seen(orb_page).dump();
      // A resize leaves the position alone: no further notice. The user may not resize this window, yet the
      // program shrinks it below what GTK would give a web view.
      orb_window->set_size(330, 120);
      pump_until([] { return false; }, std::chrono::milliseconds(300));
      Json notices = seen(orb_page);
      EXPECT_EQ(count(notices, "shell:window-moved"), 1) << notices.dump();
      EXPECT_EQ(notices[0]["payload"], (Json{{"label", "orb"}, {"x", 200}, {"y", 150}}));

      page_eval(orb_page, "seen.length = 0");
      ScaleSettingsManager settings(2);
      ASSERT_TRUE(settings.ok());
      auto scaled = [&] { return count(seen(orb_page), "shell:window-scale-changed") > 0; };
      ASSERT_TRUE(pump_until(scaled, std::chrono::seconds(10))) << seen(orb_page).dump();
      pump_until([] { return false; }, std::chrono::milliseconds(300));
      notices = seen(orb_page);
      EXPECT_EQ(count(notices, "shell:window-scale-changed"), 1) << notices.dump();
      for (const auto& e : notices) {
        if (e.value("event", "") == "shell:window-scale-changed") {
          EXPECT_EQ(
              e["payload"],
              (Json{{"label", "orb"}, {"scaleFactor", 2}, {"size", {{"width", 330}, {"height", 120}}}}));
        }
        // The physical place stayed, so the logical one halved.
        if (e.value("event", "") == "shell:window-moved") {
          EXPECT_EQ(e["payload"], (Json{{"label", "orb"}, {"x", 100}, {"y", 75}}));
        }
      }
      // The main window moved and scaled too, and its page heard of its own window only; the orb's page
      // of the orb only.
      auto labels = [](const Json& n) {
        std::set<std::string> found;
        for (const auto& e : n)
          if (e.value("event", "").rfind("shell:window-", 0) == 0 &&
              e.value("event", "") != "shell:window-focus-changed")
            found.insert(e["payload"].value("label", ""));
        return found;
      };
      Json others = seen(main_page);
      EXPECT_EQ(count(others, "shell:window-scale-changed"), 1) << others.dump();
      EXPECT_EQ(labels(others), std::set<std::string>{"main"}) << others.dump();
      EXPECT_EQ(labels(notices), std::set<std::string>{"orb"}) << notices.dump();
      h.exit(0);
    });
  });
  auto gtk = shell::gtk::build_app(builder.take(), std::move(context),
                                   {.web_data_dir = data, .automation = false, .test_tls_certificate = {}});
  EXPECT_EQ(gtk->run(nullptr), 0);
  std::filesystem::remove_all(data);
}

TEST(WindowNotices, MovesAndScaleChangesOnAPrivateXServer) {
  // Xvfb picks a free display and writes its number to the pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string fd = std::to_string(fds[1]);
  const gchar* xvfb_argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x800x24", "-nolisten",  "tcp",      nullptr};
  GPid xvfb = 0;
  GError* error = nullptr;
  gboolean started =
      g_spawn_async(nullptr, const_cast<gchar**>(xvfb_argv), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_LEAVE_DESCRIPTORS_OPEN |
                                             G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &xvfb, &error);
  close(fds[1]);
  ASSERT_TRUE(started) << (error ? error->message : "");
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";

  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "DISPLAY", (":" + number).c_str(), TRUE);
  env = g_environ_setenv(env, kPrivateDisplayEnv, "1", TRUE);
  env = g_environ_unsetenv(env, "GDK_SCALE");
  env = g_environ_unsetenv(env, "GDK_DPI_SCALE");
  env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  env = g_environ_unsetenv(env, "GTEST_OUTPUT");
  const gchar* argv[] = {"/proc/self/exe", "--gtest_filter=WindowNoticesOnPrivateDisplay.*", nullptr};
  gchar *out = nullptr, *err = nullptr;
  gint status = -1;
  gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr, nullptr,
                              &out, &err, &status, &error);
  g_strfreev(env);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  g_spawn_close_pid(xvfb);
  ASSERT_TRUE(ran) << (error ? error->message : "");
  std::string report = std::string(out ? out : "") + (err ? err : "");
  g_free(out), g_free(err);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << report;
  EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
}
