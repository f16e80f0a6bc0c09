// The shell's operation rows: which window may call which operation, and how a call finds its row.
#include <gtest/gtest.h>

#include <set>

#include "config/grants.h"
#include "recording_responder.h"
#include "shell/operations.h"
#include "shell_fakes.h"

using namespace corvantis;

namespace {

struct Granted {
  std::string_view name;
  bool main, orb;
};

// What the main window and the orb were granted when the grant table was a list of its own, apart from
// the router, less the operations that were granted without being built: the rows must give each window
// exactly this.
const std::vector<Granted>& granted_before_the_rows() {
  static const std::vector<Granted> granted = {
      {"shell:app.identifier", true, true},
      {"shell:app.name", true, true},
      {"shell:app.version", true, true},
      {"shell:dialog.open", true, false},
      {"shell:dialog.save", true, false},
      {"shell:event.emit", true, true},
      {"shell:opener.open_url", true, false},
      {"shell:process.exit", true, false},
      {"shell:process.restart", true, false},
      {"shell:updater.check", true, false},
      {"shell:updater.download", true, false},
      {"shell:updater.download_and_install", true, false},
      {"shell:updater.install", true, false},
      {"shell:webview.draws_in_software", true, true},
      {"shell:webview.list", true, true},
      {"shell:webview.position", true, true},
      {"shell:webview.set_background_color", true, true},
      {"shell:webview.size", true, true},
      {"shell:webview.toggle_devtools", true, true},
      {"shell:window.activity_name", true, true},
      {"shell:window.available_monitors", true, true},
      {"shell:window.close", true, false},
      {"shell:window.create", true, false},
      {"shell:window.current_monitor", true, true},
      {"shell:window.cursor_position", true, true},
      {"shell:window.focus", true, false},
      {"shell:window.inner_position", true, true},
      {"shell:window.inner_size", true, true},
      {"shell:window.internal_toggle_maximize", true, true},
      {"shell:window.isMinimized", true, true},
      {"shell:window.is_always_on_top", true, true},
      {"shell:window.is_closable", true, true},
      {"shell:window.is_decorated", true, true},
      {"shell:window.is_enabled", true, true},
      {"shell:window.is_focused", true, true},
      {"shell:window.is_fullscreen", true, true},
      {"shell:window.is_maximizable", true, true},
      {"shell:window.is_maximized", true, true},
      {"shell:window.is_minimizable", true, true},
      {"shell:window.is_resizable", true, true},
      {"shell:window.is_visible", true, true},
      {"shell:window.list", true, true},
      {"shell:window.maximize", true, false},
      {"shell:window.minimize", true, false},
      {"shell:window.monitor_from_point", true, true},
      {"shell:window.outer_position", true, true},
      {"shell:window.outer_size", true, true},
      {"shell:window.primary_monitor", true, true},
      {"shell:window.scale_factor", true, true},
      {"shell:window.scene_identifier", true, true},
      {"shell:window.setPosition", true, true},
      {"shell:window.setSize", true, true},
      {"shell:window.set_always_on_top", true, false},
      {"shell:window.set_background_color", true, true},
      {"shell:window.set_min_size", true, false},
      {"shell:window.set_resizable", true, false},
      {"shell:window.set_shadow", true, false},
      {"shell:window.show", true, true},
      {"shell:window.startDragging", true, true},
      {"shell:window.theme", true, true},
      {"shell:window.title", true, true},
      {"shell:window.unmaximize", true, false},
      {"shell:window.unminimize", true, false},
  };
  return granted;
}

}  // namespace

TEST(ShellOperations, EachWindowIsGrantedExactlyTheOperationsItWasGrantedBefore) {
  std::set<std::string> expected;
  for (const auto& g : granted_before_the_rows()) {
    SCOPED_TRACE(std::string(g.name));
    EXPECT_EQ(config::is_granted("main", g.name), g.main);
    EXPECT_EQ(config::is_granted("orb", g.name), g.orb);
    EXPECT_FALSE(config::is_granted("settings", g.name));
    expected.emplace(g.name);
  }
  std::set<std::string> granted;
  for (const auto& name : config::granted_names())
    if (name.starts_with("shell:")) granted.insert(name);
  EXPECT_EQ(granted, expected);
  // Rows no window is granted are reached only by the shell's own callers.
  for (const auto& row : shell::operation_rows()) {
    if (expected.count(std::string(row.name))) continue;
    SCOPED_TRACE(std::string(row.name));
    EXPECT_FALSE(config::is_granted("main", row.name));
    EXPECT_FALSE(config::is_granted("orb", row.name));
  }
}

TEST(ShellOperations, EveryNameHasOneRowAndIsFoundByIt) {
  std::set<std::string_view> seen;
  for (const auto& row : shell::operation_rows()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(row.name.starts_with("shell:"));
    EXPECT_TRUE(seen.insert(row.name).second) << "two rows";
    EXPECT_NE(row.handler, nullptr) << "a window is granted an operation that is not built";
    EXPECT_EQ(shell::find_operation(row.name), &row);
  }
  EXPECT_EQ(shell::find_operation("shell:window.nothing"), nullptr);
  EXPECT_EQ(shell::find_operation("shell:window"), nullptr);
}

namespace {

// A window backend that answers fixed values and writes down each change it is asked for.
class RecordingOperations : public shell::WindowOperations {
 public:
  std::vector<std::string> changes;

  int scale_factor() override { return 2; }
  shell::Point inner_position() override { return {10, 20}; }
  shell::Point outer_position() override { return {8, 12}; }
  shell::Extent inner_size() override { return {1225, 875}; }
  shell::Extent outer_size() override { return {1229, 905}; }
  bool is_fullscreen() override { return false; }
  bool is_maximized() override { return true; }
  bool is_focused() override { return true; }
  bool is_decorated() override { return false; }
  bool is_resizable() override { return true; }
  bool is_maximizable() override { return true; }
  bool is_minimizable() override { return true; }
  bool is_closable() override { return true; }
  bool is_visible() override { return true; }
  bool is_enabled() override { return true; }
  bool is_always_on_top() override { return false; }
  std::string title() override { return "Corvantis"; }
  std::string theme() override { return "dark"; }
  std::optional<shell::Monitor> current_monitor() override { return monitor(); }
  std::optional<shell::Monitor> primary_monitor() override { return std::nullopt; }
  std::vector<shell::Monitor> available_monitors() override { return {monitor()}; }
  std::optional<shell::Monitor> monitor_from_point(double x, double y) override {
    changes.push_back("monitor_from_point " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return std::nullopt;
  }
  shell::Point cursor_position() override { return {1, 2}; }
  void maximize() override { changes.push_back("maximize"); }
  void unmaximize() override { changes.push_back("unmaximize"); }
  void toggle_maximize() override { changes.push_back("toggle_maximize"); }
  void minimize() override { changes.push_back("minimize"); }
  void set_always_on_top(bool v) override {
    changes.push_back(std::string("set_always_on_top ") + (v ? "on" : "off"));
  }
  void set_resizable(bool v) override {
    changes.push_back(std::string("set_resizable ") + (v ? "on" : "off"));
  }
  void set_shadow(bool v) override { changes.push_back(std::string("set_shadow ") + (v ? "on" : "off")); }
  void set_min_size(std::optional<shell::Extent> s) override {
    changes.push_back(s ? "set_min_size " + std::to_string(s->width) + "x" + std::to_string(s->height)
                        : "set_min_size none");
  }
  void set_background_color(const shell::Colour& c) override {
    auto byte = [](double v) { return std::to_string(int(v * 255 + 0.5)); };
    changes.push_back("set_background_color " + byte(c.red) + " " + byte(c.green) + " " + byte(c.blue) + " " +
                      byte(c.alpha));
  }
  shell::Point webview_position() override { return {0, 0}; }
  shell::Extent webview_size() override { return {1225, 875}; }
  void toggle_devtools() override { changes.push_back("toggle_devtools"); }

 private:
  static shell::Monitor monitor() { return {std::nullopt, {0, 0}, {3200, 2000}, {0, 0}, {3200, 1950}, 2}; }
};

testing_support::Answer call(testing_support::FakeHandle& app, const std::string& name, Json args,
                             const std::string& caller = "main") {
  std::vector<std::unique_ptr<shell::Service>> no_services;
  auto reply = std::make_shared<testing_support::RecordingResponder>();
  shell::Invocation inv{name, caller, std::move(args)};
  shell::answer_operation(shell::OperationCall{app, inv, reply, no_services});
  return reply->wait().value_or(testing_support::Answer{false, nullptr, "no answer"});
}

}  // namespace

// The rows read a window operation's arguments, refuse what does not read with the operation's own words,
// and hand the window's backend typed values; its answers reach the page as JSON.
TEST(ShellOperations, WindowRowsReadTheArgumentsAndAnswerWithTheBackendsValues) {
  testing_support::FakeHandle app;
  RecordingOperations backend;
  app.add_window("main")->platform_operations = &backend;
  struct Case {
    std::string name;
    Json args;
    std::optional<Json> value;  // nothing: refused
    std::string said;           // the refusal, or the change the backend was asked for ("" for none)
  };
  const std::string bad_colour = "a colour is [r, g, b, a], {r, g, b, a} with values 0 to 255, or null";
  const std::vector<Case> cases = {
      {"shell:window.inner_size", {}, Json{{"width", 1225}, {"height", 875}}, ""},
      {"shell:window.inner_position", {}, Json{{"x", 10}, {"y", 20}}, ""},
      {"shell:window.scale_factor", {}, 2, ""},
      {"shell:window.is_maximized", {}, true, ""},
      {"shell:window.theme", {}, "dark", ""},
      {"shell:window.current_monitor",
       {},
       Json{{"name", nullptr},
            {"position", {{"x", 0}, {"y", 0}}},
            {"size", {{"width", 3200}, {"height", 2000}}},
            {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 3200}, {"height", 1950}}}}},
            {"scaleFactor", 2}},
       ""},
      {"shell:window.primary_monitor", {}, nullptr, ""},
      {"shell:window.monitor_from_point", {{"x", 640}, {"y", "7"}}, nullptr, "monitor_from_point 640,0"},
      {"shell:window.maximize", {}, nullptr, "maximize"},
      {"shell:window.internal_toggle_maximize", {}, nullptr, "toggle_maximize"},
      {"shell:window.set_always_on_top", {{"value", true}}, nullptr, "set_always_on_top on"},
      {"shell:window.set_always_on_top",
       {{"value", 1}},
       std::nullopt,
       "set_always_on_top needs a boolean value"},
      {"shell:window.set_shadow", {}, std::nullopt, "set_shadow needs a boolean value"},
      {"shell:window.set_min_size",
       {{"value", {{"width", 640}, {"height", 500}}}},
       nullptr,
       "set_min_size 640x500"},
      {"shell:window.set_min_size", {{"value", nullptr}}, nullptr, "set_min_size none"},
      {"shell:window.set_min_size", {}, nullptr, "set_min_size none"},
      {"shell:window.set_min_size",
       {{"value", {{"width", 40000}, {"height", 500}}}},
       std::nullopt,
       "set_min_size needs a size {width, height} or null"},
      {"shell:window.set_min_size",
       {{"value", 640}},
       std::nullopt,
       "set_min_size needs a size {width, height} or null"},
      {"shell:window.set_background_color",
       {{"color", {255, 0, 0}}},
       nullptr,
       "set_background_color 255 0 0 255"},
      {"shell:webview.set_background_color",
       {{"color", {{"r", 0}, {"g", 0}, {"b", 255}, {"a", 0}}}},
       nullptr,
       "set_background_color 0 0 255 0"},
      {"shell:window.set_background_color", {{"color", nullptr}}, nullptr, "set_background_color 0 0 0 0"},
      {"shell:window.set_background_color", {}, std::nullopt, bad_colour},
      {"shell:webview.set_background_color", {{"color", {256, 0, 0}}}, std::nullopt, bad_colour},
      {"shell:webview.set_background_color", {{"color", {{"r", 0}, {"g", 0}}}}, std::nullopt, bad_colour},
      {"shell:webview.set_background_color", {{"color", {0, 0}}}, std::nullopt, bad_colour},
      {"shell:webview.size", {}, Json{{"width", 1225}, {"height", 875}}, ""},
      {"shell:window.activity_name",
       {},
       std::nullopt,
       "shell:window.activity_name is only available on mobile platforms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args.dump());
    backend.changes.clear();
    auto answer = call(app, c.name, c.args);
    if (c.value) {
      EXPECT_TRUE(answer.ok) << answer.error;
      EXPECT_EQ(answer.value, *c.value);
      EXPECT_EQ(backend.changes,
                c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
    } else {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.error, c.said);
      EXPECT_TRUE(backend.changes.empty()) << "a refused call changes nothing";
    }
  }
}

TEST(ShellOperations, ACallWithoutItsWindowBackendOrServiceIsRefused) {
  testing_support::FakeHandle app;
  app.add_window("main");  // a window whose backend answers no operation
  EXPECT_EQ(call(app, "shell:window.inner_size", {{"label", "nowhere"}}).error,
            "there is no window labelled nowhere");
  EXPECT_EQ(call(app, "shell:window.inner_size", {}).error,
            "unknown platform operation shell:window.inner_size");
  EXPECT_EQ(call(app, "shell:updater.check", {}).error, "unknown platform operation shell:updater.check");
  EXPECT_EQ(call(app, "shell:menu.new", {}).error, "unknown platform operation shell:menu.new");
  EXPECT_EQ(call(app, "shell:window.nothing", {}).error, "unknown platform operation shell:window.nothing");
}

// The orb's page is granted window operations that take a label and may send events: it must not reach
// through them to the main window (move it, show it, open its developer tools) or speak for the shell to it
// (a forged deep link), and a number far out of a window's range is refused rather than converted.
TEST(ShellOperations, TheOrbReachesOnlyItsOwnWindowAndSendsOnlyItsCommands) {
  testing_support::FakeHandle app;
  auto* main = app.add_window("main");
  auto* orb = app.add_window("orb");
  struct Case {
    std::string caller, name;
    Json args;
    std::string refusal;  // "" when the call goes through
  };
  const std::string deep_link = "deep-link:received";
  const std::vector<Case> cases = {
      {"orb",
       "shell:window.setPosition",
       {{"label", "main"}, {"x", 1}, {"y", 2}},
       "setPosition: a window may act only on itself"},
      {"orb",
       "shell:window.setSize",
       {{"label", "main"}, {"width", 1}, {"height", 2}},
       "setSize: a window may act only on itself"},
      {"orb", "shell:window.show", {{"label", "main"}}, "show: a window may act only on itself"},
      {"orb",
       "shell:window.startDragging",
       {{"label", "main"}},
       "startDragging: a window may act only on itself"},
      {"orb", "shell:window.maximize", {{"label", "main"}}, "maximize: a window may act only on itself"},
      {"orb",
       "shell:webview.toggle_devtools",
       {{"label", "main"}},
       "toggle_devtools: a window may act only on itself"},
      {"orb",
       "shell:event.emit",
       {{"event", deep_link}, {"target", "main"}, {"payload", "corvantis://x"}},
       "the window orb may not send deep-link:received"},
      {"orb",
       "shell:event.emit",
       {{"event", deep_link}, {"payload", "corvantis://x"}},
       "the window orb may not send deep-link:received"},
      {"orb", "shell:event.emit", {{"event", "orb:command"}}, "the window orb may not send orb:command"},
      {"orb", "shell:window.setPosition", {{"label", "orb"}, {"x", 1}, {"y", 2}}, ""},
      {"orb", "shell:window.setSize", {{"width", 330}, {"height", 144}}, ""},
      {"orb",
       "shell:event.emit",
       {{"event", "orb:command"}, {"target", "main"}, {"payload", {{"type", "ready"}}}},
       ""},
      {"main", "shell:window.setPosition", {{"label", "orb"}, {"x", 5}, {"y", 6}}, ""},
      {"main", "shell:event.emit", {{"event", "orb:state"}, {"target", "orb"}}, ""},
      {"main",
       "shell:window.setSize",
       {{"label", "orb"}, {"width", 1e300}, {"height", 2}},
       "setSize needs whole numbers width and height"},
      {"main",
       "shell:window.setSize",
       {{"label", "orb"}, {"width", 330.5}, {"height", 2}},
       "setSize needs whole numbers width and height"},
      {"main",
       "shell:window.setPosition",
       {{"label", "orb"}, {"x", 4294967296LL}, {"y", 2}},
       "setPosition needs whole numbers x and y"},
      {"main",
       "shell:window.setPosition",
       {{"label", "orb"}, {"x", -3000000000LL}, {"y", 2}},
       "setPosition needs whole numbers x and y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller + " " + c.name + " " + c.args.dump());
    main->calls.clear(), main->events.clear(), orb->calls.clear(), orb->events.clear();
    auto answer = call(app, c.name, c.args, c.caller);
    EXPECT_EQ(answer.error, c.refusal);
    if (!c.refusal.empty()) {
      EXPECT_TRUE(main->calls.empty() && main->events.empty()) << "a refused call reached the main window";
      EXPECT_TRUE(orb->calls.empty()) << "a refused call changed the orb";
    }
  }
  call(app, "shell:window.setPosition", {{"x", 7}, {"y", 8}}, "orb");
  EXPECT_EQ(orb->calls, std::vector<std::string>{"set_position 7,8"});
  call(app, "shell:event.emit", {{"event", "orb:command"}, {"target", "main"}, {"payload", 1}}, "orb");
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].first, "orb:command");
}
