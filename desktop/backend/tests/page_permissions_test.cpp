// The web view's permission requests answered in a real window, without automation (a WebDriver session
// answers capture requests itself, so only here does a capture request reach the shell): the program's
// page gets the mock microphone and the hooks' position; a camera is refused; a frame of another origin
// that a page delegated the features to is refused both, and the page is served again once that frame
// is gone. The test hooks are read once per process from the environment, so the check runs in a copy
// of this program started with its own hooks file.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/app_config.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/json.h"
#include "shell/test_hooks.h"
#include "web_view_pump.h"

using namespace corvantis;
using testing_support::page_eval;
using testing_support::pump_until;

namespace {

constexpr const char* kInCopyEnv = "CORVANTIS_PERMISSION_TEST_COPY";

// Runs `ask` (a script whose promise gives a text) in the page and waits for its answer.
std::string ask_page(WebKitWebView* view, const std::string& ask) {
  page_eval(view, "window.answer = undefined; (" + ask + ").then((a) => { window.answer = String(a); });");
  std::string answer;
  pump_until(
      [&] {
        answer = page_eval(view, "String(window.answer)");
        return answer != "undefined";
      },
      std::chrono::seconds(20));
  return answer;
}

constexpr const char* kMicrophone =
    "navigator.mediaDevices.getUserMedia({audio: true}).then((s) => { s.getTracks().forEach((t) => "
    "t.stop()); "
    "return 'granted'; }, (e) => e.name)";
constexpr const char* kCamera =
    "navigator.mediaDevices.getUserMedia({audio: true, video: true}).then((s) => { s.getTracks().forEach((t) "
    "=> t.stop()); return 'granted'; }, (e) => e.name)";
constexpr const char* kPosition =
    "new Promise((done) => navigator.geolocation.getCurrentPosition((p) => done(p.coords.latitude + ',' + "
    "p.coords.longitude), (e) => done('error ' + e.code), {timeout: 10000}))";
// What a frame of another origin runs: it asks for both features once loaded and posts what it got.
constexpr const char* kAskerPage = R"HTML(<!doctype html><script>
  const mic = navigator.mediaDevices ? navigator.mediaDevices.getUserMedia({audio: true})
    .then((s) => { s.getTracks().forEach((t) => t.stop()); return "granted"; }, (e) => e.name) : Promise.resolve("no capture");
  const pos = new Promise((d) => navigator.geolocation.getCurrentPosition(() => d("granted"), (e) => d("error " + e.code), {timeout: 10000}));
  Promise.all([mic, pos]).then(([m, p]) => parent.postMessage(m + "|" + p, "*"));
</script>)HTML";

// The page frames `url` with both features delegated to it, and answers what the frame got.
std::string delegated_frame(const std::string& url) {
  return R"JS(new Promise((done) => {
    const f = document.createElement("iframe");
    f.id = "other"; f.setAttribute("allow", "microphone; geolocation"); f.src = ")JS" +
         url + R"JS(";
    addEventListener("message", (e) => done(e.data), {once: true});
    document.body.appendChild(f);
  }))JS";
}

// A loopback web server of another origin, on the main loop the test turns.
class AskerServer {
 public:
  AskerServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(
        server_, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
          soup_server_message_set_status(message, 200, nullptr);
          soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kAskerPage,
                                           std::strlen(kAskerPage));
        },
        nullptr, nullptr);
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server_);
    if (uris) {
      char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
      url_ = std::string(text) + "asker";
      g_free(text);
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~AskerServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  const std::string& url() const { return url_; }

 private:
  SoupServer* server_;
  std::string url_;
};

Json permission_log(const std::string& hooks) {
  Json all = Json::array();
  std::ifstream in(hooks + ".log");
  for (std::string line; std::getline(in, line);) {
    Json record = Json::parse(line, nullptr, false);
    if (!record.is_discarded() && record.value("operation", "") == "permission") all.push_back(record);
  }
  return all;
}

}  // namespace

// Runs only inside the copy started below, with the hooks file in its environment.
TEST(PagePermissionsInCopy, OwnPageGetsMicrophoneAndPositionOtherOriginsFrameDoesNot) {
  const char* hooks = std::getenv(shell::kTestHooksVariable);
  if (!std::getenv(kInCopyEnv) || !hooks) GTEST_SKIP() << "runs in the copy started by PagePermissions";
  shell::Builder builder;
  shell::Context context;
  context.identity = config::identity();
  shell::WindowConfig main;
  main.label = "main", main.width = 400, main.height = 300;
  context.windows = {main};
  context.frame_sources = {"http://127.0.0.1:*"};
  context.assets = [](std::string_view, std::string_view) {
    std::string page = "<!doctype html><title>t</title><body><script>window.ready = true</script></body>";
    return shell::AssetAnswer{200, {{"Content-Type", "text/html"}}, {page.begin(), page.end()}};
  };
  auto data = std::filesystem::temp_directory_path() / ("corvantis-permissions-" + std::to_string(getpid()));
  builder.setup([&](shell::AppHandle& h) {
    h.post([&] {
      // A failed assertion returns early: the program ends all the same.
      struct ExitAtEnd {
        shell::AppHandle& h;
        ~ExitAtEnd() { h.exit(0); }
      } exit_at_end{h};
      auto* window = dynamic_cast<shell::gtk::GtkWindowImpl*>(h.get_window("main"));
      ASSERT_TRUE(window);
      WebKitWebView* view = window->view();
      // Without a window manager the window never becomes the active one, and capture waits for focus.
      WebKitFeatureList* features = webkit_settings_get_all_features();
      for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "GetUserMediaRequiresFocus") == 0)
          webkit_settings_set_feature_enabled(webkit_web_view_get_settings(view), feature, FALSE);
      }
      webkit_feature_list_unref(features);
      ASSERT_TRUE(pump_until([&] { return page_eval(view, "String(window.ready)") == "true"; },
                             std::chrono::seconds(30)));
      AskerServer other;
      ASSERT_FALSE(other.url().empty());
      const std::string frame = delegated_frame(other.url());
      struct Case {
        const char* what;
        const char* script;
        const char* answer;
      };
      const Case cases[] = {
          {"a delegated frame of another origin", frame.c_str(), "NotAllowedError|error 1"},
          // While that frame is there, the asker cannot be told: the page itself is refused too. (Not
          // asked for the position here: the page's geolocation keeps a refusal for the page's life.)
          {"the page's microphone beside that frame", kMicrophone, "NotAllowedError"},
          {"the frame removed",
           "Promise.resolve(document.getElementById('other').remove()).then(() => 'removed')", "removed"},
          {"the page's microphone", kMicrophone, "granted"},
          {"the page's camera", kCamera, "NotAllowedError"},
          {"the page's position", kPosition, "40.5,-3.5"},
      };
      for (const auto& c : cases) EXPECT_EQ(ask_page(view, c.script), c.answer) << c.what;
      const Json log = permission_log(hooks);
      bool camera_denied = false, audio_allowed = false;
      for (const auto& d : log) {
        camera_denied |=
            d["arguments"].value("kind", "") == "video_capture" && d.value("verdict", "") == "deny";
        audio_allowed |=
            d["arguments"].value("kind", "") == "audio_capture" && d.value("verdict", "") == "allow";
      }
      EXPECT_TRUE(camera_denied && audio_allowed) << log.dump();
    });
  });
  auto gtk = shell::gtk::build_app(builder.take(), std::move(context),
                                   {.web_data_dir = data, .automation = false, .test_tls_certificate = {}});
  EXPECT_EQ(gtk->run(nullptr), 0);
  std::filesystem::remove_all(data);
}

TEST(PagePermissions, DecidedByTheShellInARealWindow) {
  if (!shell::kTestHooksCompiledIn) GTEST_SKIP() << "the mock devices are a test hook";
  auto dir =
      std::filesystem::temp_directory_path() / ("corvantis-permission-hooks-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string hooks = (dir / "hooks.json").string();
  std::ofstream(hooks) << Json{{"mock_capture_devices", true},
                               {"position", {{"latitude", 40.5}, {"longitude", -3.5}, {"accuracy", 5}}}}
                              .dump();
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, kInCopyEnv, "1", TRUE);
  env = g_environ_setenv(env, shell::kTestHooksVariable, hooks.c_str(), TRUE);
  env = g_environ_unsetenv(env, "GTEST_OUTPUT");
  const gchar* argv[] = {"/proc/self/exe", "--gtest_filter=PagePermissionsInCopy.*", nullptr};
  gchar *out = nullptr, *err = nullptr;
  gint status = -1;
  GError* error = nullptr;
  gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr, nullptr,
                              &out, &err, &status, &error);
  g_strfreev(env);
  ASSERT_TRUE(ran) << (error ? error->message : "");
  std::string output = std::string(out ? out : "") + (err ? err : "");
  g_free(out);
  g_free(err);
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
