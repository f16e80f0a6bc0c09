// Start-up order, the managed flags, the set-up step and exit, on the real GTK shell.
#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>

#include "app/run.h"
#include "app/states.h"
#include "config/app_config.h"
#include "integrations/mcp_host.h"
#include "shell/gtk/gtk_app.h"

using namespace corvantis;

namespace {

std::filesystem::path temp_dir(const std::string& name) {
  auto dir =
      std::filesystem::temp_directory_path() / ("corvantis-test-" + name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

shell::Context context_with(std::vector<shell::WindowConfig> windows) {
  shell::Context c;
  c.identity = config::identity();
  c.windows = std::move(windows);
  c.assets = [](std::string_view, std::string_view) {
    std::string page = "<!doctype html><title>t</title>";
    return shell::AssetAnswer{200, {{"Content-Type", "text/html"}}, {page.begin(), page.end()}};
  };
  return c;
}

// Steps on the real GTK backend, with a web storage folder of the test's own; the program exits as soon as
// set-up has run, unless the test says otherwise.
struct Recorder {
  std::vector<std::string> calls;
  std::vector<std::string> log;
  int stop_jobs = 0;
  bool exit_after_setup = true;
  // For each preparation of the page's calls: the windows there were, and how many steps had run.
  std::vector<std::pair<std::vector<std::string>, std::size_t>> prepared;
};

// Each start claims the single instance in the runtime folder: tests running side by side in one
// folder would find each other's claim (and hand their launch over, or fail to) instead of starting.
void use_private_runtime_folder() {
  static const std::filesystem::path folder = [] {
    auto dir = temp_dir("runtime");
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return dir;
  }();
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

app::StartupSteps test_steps(Recorder& rec, std::vector<shell::WindowConfig> windows) {
  use_private_runtime_folder();
  app::StartupSteps steps = app::default_steps();
  steps.build_context = [windows] { return context_with(windows); };
  auto data = temp_dir("web");
  steps.build_app = [data](shell::Builder::Parts parts, shell::Context context) {
    return shell::gtk::build_app(std::move(parts), std::move(context),
                                 {.web_data_dir = data, .automation = false, .test_tls_certificate = {}});
  };
  steps.on_assembled = [&rec](const shell::Builder& b) { rec.log = b.log(); };
  steps.start_mcp_host = [&rec](shell::AppHandle& app) {
    rec.calls.push_back("start_mcp_host");
    if (rec.exit_after_setup) app.post([&app] { app.exit(0); });
  };
  steps.apply_backdrop = [&rec](shell::Window& w) { rec.calls.push_back("backdrop:" + w.label()); };
  steps.prepare_page_calls = [&rec](shell::AppHandle& app) {
    rec.prepared.emplace_back(app.window_labels(), rec.calls.size());
  };
  steps.stop_all_jobs = [&rec] { ++rec.stop_jobs; };
  return steps;
}

}  // namespace

TEST(Startup, RegistersServicesHandlerStatesAndSetupInOrder) {
  Recorder rec;
  ASSERT_EQ(app::run_with(test_steps(rec, {})), 0);
  std::vector<std::string> expected = {
      "service:single-instance", "service:process",   "service:updater", "service:opener",
      "service:dialog",          "service:deep-link", "invoke-handler",  "state:WindowVibrancyState",
      "state:KeepInTray",        "setup-hook"};
  EXPECT_EQ(rec.log, expected);
}

TEST(Startup, BothFlagsExistWithTheirStartValuesBeforeTheApplicationIsBuilt) {
  Recorder rec;
  auto steps = test_steps(rec, {});
  auto build = steps.build_app;
  bool checked = false;
  steps.build_app = [&](shell::Builder::Parts parts, shell::Context context) {
    // Nothing has run yet: no window, no page, no command.
    EXPECT_TRUE(parts.state->get<app::WindowVibrancyState>()->get());
    EXPECT_FALSE(parts.state->get<app::KeepInTray>()->value.load());
    checked = true;
    return build(std::move(parts), std::move(context));
  };
  ASSERT_EQ(app::run_with(steps), 0);
  EXPECT_TRUE(checked);
}

TEST(Startup, McpHostStartsBeforeTheBackdropEvenWhenItFails) {
  auto dir = temp_dir("mcp");
  struct Case {
    const char* name;
    integrations::McpHostLocation where;
    const char* expected_line;
  };
  std::ofstream(dir / "server.mjs") << "// host\n";
  std::ofstream(dir / "not-a-runtime") << "plain text, no execute bit\n";
  std::vector<Case> cases = {
      {"missing script",
       {dir / "absent" / "server.mjs", {}},
       "mcp-host: server.mjs not found (run npm run prepare:mcp-bundle before release build)\n"},
      {"runtime cannot start", {dir / "server.mjs", dir / "not-a-runtime"}, "mcp-host spawn failed: "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    auto steps = test_steps(rec, {config::main_window_config()});
    std::string captured;
    steps.start_mcp_host = [&](shell::AppHandle& app) {
      rec.calls.push_back("start_mcp_host");
      testing::internal::CaptureStderr();
      // The failing runtime is found through PATH when the shipped one is unusable: hide node from it.
      std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
      setenv("PATH", "/nonexistent", 1);
      integrations::start_mcp_host(app, c.where);
      setenv("PATH", path.c_str(), 1);
      captured = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(app.state().has<integrations::McpHostState>());
      app.post([&app] { app.exit(0); });
    };
    ASSERT_EQ(app::run_with(steps), 0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"start_mcp_host", "backdrop:main"}));
    EXPECT_EQ(captured.rfind(c.expected_line, 0), 0u) << captured;
  }
}

// The page's first calls are made ready once, after its window was made and its page asked for, and
// before the rest of the set-up step: with a main window or without one.
TEST(Startup, PageCallsArePreparedOnceTheWindowsExistAndBeforeTheRestOfTheSetUp) {
  using Prepared = std::vector<std::pair<std::vector<std::string>, std::size_t>>;
  {
    Recorder rec;
    ASSERT_EQ(app::run_with(test_steps(rec, {config::main_window_config()})), 0);
    EXPECT_EQ(rec.prepared, (Prepared{{{"main"}, 0}}));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"start_mcp_host", "backdrop:main"}));
  }
  {
    Recorder rec;
    ASSERT_EQ(app::run_with(test_steps(rec, {})), 0);
    EXPECT_EQ(rec.prepared, (Prepared{{{}, 0}}));
  }
}

TEST(Startup, WithoutAMainWindowThereIsNoBackdropNorHandlerAndTheLoopStillRuns) {
  Recorder rec;
  rec.exit_after_setup = false;
  auto steps = test_steps(rec, {});
  bool loop_ran = false;
  steps.start_mcp_host = [&](shell::AppHandle& app) {
    rec.calls.push_back("start_mcp_host");
    // Only a running loop turns this idle callback.
    app.post([&] {
      loop_ran = true;
      app.exit(0);
    });
  };
  ASSERT_EQ(app::run_with(steps), 0);
  EXPECT_TRUE(loop_ran);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"start_mcp_host"});
}

TEST(Startup, MainWindowHandlerIsInstalledAndKeepInTrayHidesOnClose) {
  Recorder rec;
  rec.exit_after_setup = false;
  auto steps = test_steps(rec, {config::main_window_config()});
  bool still_there = false, hidden = false;
  steps.start_mcp_host = [&](shell::AppHandle& app) {
    app.post([&] {
      app.state().get<app::KeepInTray>()->value = true;
      shell::Window* main = app.get_window("main");
      main->close();
      still_there = app.get_window("main") != nullptr;
      hidden = still_there && !app.get_window("main")->is_visible();
      app.exit(0);
    });
  };
  ASSERT_EQ(app::run_with(steps), 0);
  EXPECT_TRUE(still_there);
  EXPECT_TRUE(hidden);
}

TEST(Startup, ClosingTheLastWindowExitsAndStopsJobsExactlyOnce) {
  Recorder rec;
  rec.exit_after_setup = false;
  auto steps = test_steps(rec, {config::main_window_config()});
  steps.start_mcp_host = [&](shell::AppHandle& app) {
    app.post([&app] { app.get_window("main")->close(); });
  };
  EXPECT_EQ(app::run_with(steps), 0);
  EXPECT_EQ(rec.stop_jobs, 1);
}

TEST(Startup, ExitFromTheProgramStopsJobsExactlyOnceAndKeepsItsCode) {
  Recorder rec;
  rec.exit_after_setup = false;
  auto steps = test_steps(rec, {config::main_window_config()});
  steps.start_mcp_host = [&](shell::AppHandle& app) {
    app.post([&app] {
      app.exit(0);
      app.exit(3);  // a second request while exiting changes nothing
    });
  };
  EXPECT_EQ(app::run_with(steps), 0);
  EXPECT_EQ(rec.stop_jobs, 1);
}

TEST(StartupDeathTest, ContextFailureEndsWithCode101AndOneErrorLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Recorder rec;
  auto steps = test_steps(rec, {});
  steps.build_context = []() -> shell::Context { throw std::runtime_error("forced"); };
  EXPECT_EXIT(std::exit(app::run_with(steps)), testing::ExitedWithCode(101),
              "^the generated context failed during creation\n$");
}

TEST(Startup, ContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  std::string name;
  shell::Context out;
  bool ok = app::build_on_startup_thread(
      [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name = buf;
        // Uses most of the stack: fits in 8 MiB, not in the default of the main thread on Windows.
        volatile char big[6 * 1024 * 1024];
        big[0] = 1;
        big[sizeof big - 1] = 2;
        return context_with({});
      },
      out);
  EXPECT_TRUE(ok);
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "gen-context");
  EXPECT_EQ(out.identity.product_name, "Corvantis");
}

TEST(Identity, NamesVersionAndMainWindowRecord) {
  auto id = config::identity();
  EXPECT_EQ(id.product_name, "Corvantis");
  EXPECT_EQ(id.identifier, "com.main.corvantis-desktop");
  EXPECT_EQ(std::tie(id.version_major, id.version_minor, id.version_patch), std::make_tuple(0, 1, 49));
  auto w = config::main_window_config();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Corvantis");
  EXPECT_EQ(std::tie(w.width, w.height), std::make_tuple(1225, 875));
  EXPECT_EQ(w.min_width, 640);
  EXPECT_EQ(w.min_height, 500);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_EQ(config::default_icon_rgba().size(), 32u * 32u * 4u);
}

TEST(Identity, FoldersAreNamedAfterTheIdentifier) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(config::app_data_dir(), "/tmp/xdg-data/com.main.corvantis-desktop");
  EXPECT_EQ(config::local_data_dir(), "/tmp/xdg-data/com.main.corvantis-desktop");
  EXPECT_EQ(config::log_dir(), "/tmp/xdg-data/com.main.corvantis-desktop/logs");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(config::app_data_dir(), "/home/someone/.local/share/com.main.corvantis-desktop");
}
