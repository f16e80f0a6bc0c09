#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/operations.h"
#include "shell/services/named_service.h"
#include "shell/services/service_operations.h"
#include "shell/services/services.h"
#include "shell/test_hooks.h"

namespace corvantis::shell {
namespace {

constexpr const char* kBadArguments = "bad_arguments";

// Offered releases and verified downloads, shared with the threads that fetch them.
struct UpdaterState {
  explicit UpdaterState(UpdaterOptions o) : updater(std::move(o)) {}
  Updater updater;
  std::mutex mutex;
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, Release> offered;
  std::map<std::uint64_t, Download> downloaded;  // verified packages waiting for their install
};

class UpdaterService : public NamedService, public UpdaterOperations {
 public:
  explicit UpdaterService(std::optional<UpdaterOptions> options)
      : NamedService("updater"), options_(std::move(options)) {}

  void setup(AppHandle& app) override {
    UpdaterOptions o;
    if (options_) {
      o = std::move(*options_);
    } else {
      o.config = config::update_config();
      o.targets = default_update_targets();
      o.http = curl_http_client();
      o.installer = system_installer();
      o.download_root = std::filesystem::temp_directory_path();
      apply_test_hooks(o);
    }
    if (o.current_version.empty()) o.current_version = app.identity().version;
    state_ = std::make_shared<UpdaterState>(std::move(o));
  }

  // Each flow answers from a thread of its own: a check or a download can take as long as the network
  // does, and the page's call must not hold the shell while it waits.
  void check(const OperationCall& c) override {
    if (auto flow = begin(c)) std::thread([flow = std::move(*flow)] { offer_release(flow); }).detach();
  }
  void download(const OperationCall& c) override {
    if (auto flow = begin_on_offered(c))
      std::thread([flow = std::move(*flow)] { keep_download(flow); }).detach();
  }
  void install(const OperationCall& c) override {
    if (auto flow = begin_on_offered(c))
      std::thread([flow = std::move(*flow)] { install_downloaded(flow); }).detach();
  }
  void download_and_install(const OperationCall& c) override {
    if (auto flow = begin_on_offered(c))
      std::thread([flow = std::move(*flow)] { download_then_install(flow); }).detach();
  }

 private:
  // What a flow takes into its thread: the shared state, the page's headers, where to answer and the
  // window that asked; the flows on an offered release also carry that release and its id.
  struct Flow {
    std::shared_ptr<UpdaterState> state;
    Headers headers;
    std::shared_ptr<Responder> reply;
    AppHandle* app = nullptr;
    std::string label;
    std::uint64_t id = 0;
    Release release;
  };

  // Null once the call is answered: the service is not set up, or the headers are not ones to send.
  std::optional<Flow> begin(const OperationCall& c) const {
    if (!state_) {
      c.reply->reject("the update service is not set up");
      return std::nullopt;
    }
    Result<Headers> read = read_headers(c.inv.args);
    if (!read) {
      c.reply->reject(read.error().text);
      return std::nullopt;
    }
    return Flow{state_, std::move(*read), c.reply, &c.app, c.inv.window_label, 0, Release{}};
  }

  // A flow on a release a check offered, named by the id the check gave it.
  std::optional<Flow> begin_on_offered(const OperationCall& c) const {
    std::optional<Flow> flow = begin(c);
    if (!flow) return flow;
    const Invocation& inv = c.inv;
    if (!inv.args.contains("id") || !inv.args["id"].is_number_integer() ||
        inv.args["id"].get<std::int64_t>() < 0) {
      c.reply->reject("missing the id of the update");
      return std::nullopt;
    }
    flow->id = inv.args["id"].get<std::uint64_t>();
    std::lock_guard lock(flow->state->mutex);
    auto it = flow->state->offered.find(flow->id);
    if (it == flow->state->offered.end()) {
      c.reply->reject("no such update; check for updates first");
      return std::nullopt;
    }
    flow->release = it->second;
    return flow;
  }

  static void offer_release(const Flow& f) {
    auto result = f.state->updater.check(f.headers);
    if (!result) return f.reply->reject(result.error().text);
    auto& release = *result;
    if (!release) return f.reply->resolve(nullptr);
    std::uint64_t id;
    {
      std::lock_guard lock(f.state->mutex);
      id = f.state->next_id++;
      f.state->offered[id] = *release;
    }
    f.reply->resolve(Json{{"id", id},
                          {"version", release->version},
                          {"current_version", f.state->updater.options().current_version},
                          {"notes", release->notes},
                          {"pub_date", release->pub_date}});
  }

  static void keep_download(const Flow& f) {
    auto got = f.state->updater.download(f.release, f.headers);
    if (!got) return f.reply->reject(got.error().text);
    std::lock_guard lock(f.state->mutex);
    if (auto old = f.state->downloaded.find(f.id); old != f.state->downloaded.end()) discard(old->second);
    f.state->downloaded[f.id] = std::move(*got);
    return f.reply->resolve(nullptr);
  }

  static void install_downloaded(const Flow& f) {
    Download package;
    {
      std::lock_guard lock(f.state->mutex);
      auto it = f.state->downloaded.find(f.id);
      if (it == f.state->downloaded.end()) return f.reply->reject("the update has not been downloaded");
      package = it->second;
    }
    auto installed = run_install(f, package);
    {
      // The install took the package, whatever its outcome: another try downloads it again.
      std::lock_guard lock(f.state->mutex);
      f.state->downloaded.erase(f.id);
    }
    answer_installed(f, installed);
  }

  static void download_then_install(const Flow& f) {
    auto got = f.state->updater.download(f.release, f.headers);
    if (!got) return f.reply->reject(got.error().text);
    answer_installed(f, run_install(f, *got));
  }

  // The page hears that the install starts before the installer runs, so it can say a password will be asked.
  static Result<AfterInstall> run_install(const Flow& f, const Download& package) {
    // A Debian package goes to pkexec, which asks for an administrator's password before anything runs.
    const bool asks_password = package.facts.platform.rfind("linux-", 0) == 0;
    AppHandle* handle = f.app;
    handle->post([handle, label = f.label, id = f.id, asks_password] {
      if (Window* window = handle->get_window(label))
        window->emit(kUpdateInstallingEvent, Json{{"id", id}, {"asks_password", asks_password}}, "");
    });
    return f.state->updater.install(package);
  }

  static void answer_installed(const Flow& f, const Result<AfterInstall>& installed) {
    if (!installed) return f.reply->reject(installed.error().text);
    f.reply->resolve(nullptr);
    // A started installer replaces the program: it has to be gone by then. An installed package is
    // already in place, and the page relaunches into it.
    AppHandle* handle = f.app;
    if (*installed == AfterInstall::Exit) handle->post([handle] { handle->exit(0); });
  }

  // A test of the real program, or `./dev run`, points the service at its own server, key and installer.
  static void apply_test_hooks(UpdaterOptions& o) {
    auto hooks = active_update_hooks();
    if (!hooks) return;
    // A run under hooks never reaches the real download host: the endpoints are the hooks' own, and none
    // when the file names none (or cannot be read), so that the check fails instead.
    o.config.endpoints.clear();
    Json given = hooks->setting("updater");
    if (!given.is_object()) return;
    if (given.contains("endpoints") && given["endpoints"].is_array()) {
      for (auto& e : given["endpoints"])
        if (e.is_string()) o.config.endpoints.push_back(e.get<std::string>());
    }
    if (given.contains("pubkey") && given["pubkey"].is_string())
      o.config.pubkey = given["pubkey"].get<std::string>();
    if (given.contains("installer") && given["installer"].is_string())
      o.installer = program_installer(given["installer"].get<std::string>());
  }

  // Request headers the page adds: text names and values, without line breaks that would forge others.
  static Result<Headers> read_headers(const Json& args) {
    Headers out;
    if (!args.contains("headers") || args["headers"].is_null()) return out;
    if (!args["headers"].is_object()) return fail("headers must be an object of texts", kBadArguments);
    for (auto& [name, value] : args["headers"].items()) {
      if (!value.is_string()) return fail("the header " + name + " must be a text", kBadArguments);
      std::string v = value.get<std::string>();
      if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
          v.find_first_of("\r\n") != std::string::npos)
        return fail("the header " + name + " is not a valid header", kBadArguments);
      out.emplace_back(name, v);
    }
    return out;
  }

  std::optional<UpdaterOptions> options_;
  std::shared_ptr<UpdaterState> state_;
};

}  // namespace

std::unique_ptr<Service> updater_service() { return std::make_unique<UpdaterService>(std::nullopt); }
std::unique_ptr<Service> updater_service(UpdaterOptions options) {
  return std::make_unique<UpdaterService>(std::move(options));
}

}  // namespace corvantis::shell
