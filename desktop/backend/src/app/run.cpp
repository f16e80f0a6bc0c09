#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "agent/jobs.h"
#include "app/backdrop.h"
#include "app/context.h"
#include "app/main_window.h"
#include "app/program_commands.h"
#include "app/states.h"
#include "app/test_certificate.h"
#include "bridge/dispatch.h"
#include "bridge/task_runtime.h"
#include "config/app_config.h"
#include "integrations/mcp_host.h"
#include "os/credential_store.h"
#include "os/private_dir.h"
#include "os/process.h"
#include "shell/gtk/gtk_app.h"
#include "shell/services/services.h"
#include "shell/test_hooks.h"

namespace corvantis::app {
namespace {
constexpr std::size_t kStartupStack = 8 * 1024 * 1024;

struct StartupJob {
  const std::function<shell::Context()>* build;
  shell::Context* out;
  bool ok = false;
};

void* startup_thread(void* arg) {
  // Named from inside, so that the name is there before any of the work runs.
  pthread_setname_np(pthread_self(), "gen-context");
  auto* job = static_cast<StartupJob*>(arg);
  try {
    *job->out = (*job->build)();
    job->ok = true;
  } catch (...) {
    job->ok = false;
  }
  return nullptr;
}
}  // namespace

bool build_on_startup_thread(const std::function<shell::Context()>& build, shell::Context& out) {
  StartupJob job{&build, &out};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  if (pthread_attr_setstacksize(&attr, kStartupStack) != 0 ||
      pthread_create(&thread, &attr, &startup_thread, &job) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::abort();
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return job.ok;
}

StartupSteps default_steps() {
  StartupSteps steps;
  steps.build_context = build_context;
  steps.build_app = [](shell::Builder::Parts parts, shell::Context context) {
    // The web view keeps the sign-in tokens in its local storage inside this folder: it is the user's
    // alone before the web context creates anything in it.
    (void)os::make_private_dir(config::app_data_dir());
    (void)os::make_private_dir(config::local_data_dir());
    shell::gtk::GtkOptions options;
    options.web_data_dir = config::local_data_dir() / "webview";
    // A WebDriver session that launched the program names its inspector server here.
    options.automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    options.test_tls_certificate =
        test_tls_certificate(options.automation, std::getenv(kTestCertificateVariable));
    return shell::gtk::build_app(std::move(parts), std::move(context), std::move(options));
  };
  steps.start_mcp_host = [](shell::AppHandle& app) { integrations::arrange_mcp_host(app); };
  steps.prepare_page_calls = [](shell::AppHandle&) {
    // The main page reads the MCP servers' secrets (a command task) before it shows anything. Made at
    // that read, the Secret Service's connection and session and the command threads held its first
    // screen back; made here, they are ready while the web process still starts.
    os::credential_store()->connect();
    std::thread([] { (void)bridge::TaskRuntime::instance(); }).detach();
  };
  steps.apply_backdrop = [](shell::Window& w) { apply_acrylic(w, kAcrylicTint); };
  steps.stop_all_jobs = agent::stop_all_jobs;
  return steps;
}

int run_with(const StartupSteps& steps) {
  // Test builds driven by a hooks file record what they would open instead of opening it.
  shell::install_test_hook_opener();
  install_program_commands();
  shell::Builder builder;
  builder.service(shell::single_instance_service(on_second_instance))
      .service(shell::process_service())
      .service(shell::updater_service())
      .service(shell::opener_service(true))
      .service(shell::dialog_service())
      .service(shell::deep_link_service());
  builder.invoke_handler(bridge::dispatch_command);
  builder.secret_calls(bridge::command_carries_secret);
  builder.manage(std::make_shared<WindowVibrancyState>(true));
  builder.manage(std::make_shared<KeepInTray>(false));
  builder.setup([steps](shell::AppHandle& app) {
    steps.prepare_page_calls(app);
    steps.start_mcp_host(app);
    shell::Window* main = app.get_window(config::kMainWindowLabel);
    if (!main) return;
    steps.apply_backdrop(*main);
    auto vibrancy = app.state().get<WindowVibrancyState>();
    main->on_event([main, &app, vibrancy](const shell::WindowEvent& event) {
      on_main_window_event(*main, app, vibrancy, event);
    });
  });
  if (steps.on_assembled) steps.on_assembled(builder);

  shell::Context context;
  if (!build_on_startup_thread(steps.build_context, context)) {
    std::fprintf(stderr, "the generated context failed during creation\n");
    return 101;
  }
  std::unique_ptr<shell::App> app = steps.build_app(builder.take(), std::move(context));
  auto stop_jobs = steps.stop_all_jobs;
  return app->run([stop_jobs](shell::AppHandle&, const shell::RunEvent& event) {
    if (event.kind == shell::RunEventKind::Exit) stop_jobs();
  });
}

int run() {
  // A copy started by an update's relaunch begins once the old copy has let go of what it held.
  os::wait_for_relauncher(std::chrono::seconds(20));
  return run_with(default_steps());
}

}  // namespace corvantis::app
