#include <map>
#include <mutex>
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

  void check(const OperationCall& c) override { answer(c, Step::Check); }
  void download(const OperationCall& c) override { answer(c, Step::Download); }
  void install(const OperationCall& c) override { answer(c, Step::Install); }
  void download_and_install(const OperationCall& c) override { answer(c, Step::DownloadAndInstall); }

 private:
  enum class Step { Check, Download, Install, DownloadAndInstall };

  void answer(const OperationCall& c, Step step) {
    const Invocation& inv = c.inv;
    const std::shared_ptr<Responder>& reply = c.reply;
    bool download = step == Step::Download, install = step == Step::Install,
         both = step == Step::DownloadAndInstall;
    if (!state_) return reply->reject("the update service is not set up");
    Result<Headers> read = read_headers(inv.args);
    if (!read) return reply->reject(read.error().text);
    Headers headers = std::move(*read);
    auto state = state_;
    if (step == Step::Check) {
      std::thread([state, headers, reply] {
        auto result = state->updater.check(headers);
        if (!result) return reply->reject(result.error().text);
        auto& release = *result;
        if (!release) return reply->resolve(nullptr);
        std::uint64_t id;
        {
          std::lock_guard lock(state->mutex);
          id = state->next_id++;
          state->offered[id] = *release;
        }
        reply->resolve(Json{{"id", id},
                            {"version", release->version},
                            {"current_version", state->updater.options().current_version},
                            {"notes", release->notes},
                            {"pub_date", release->pub_date}});
      }).detach();
      return;
    }
    if (!inv.args.contains("id") || !inv.args["id"].is_number_integer() ||
        inv.args["id"].get<std::int64_t>() < 0)
      return reply->reject("missing the id of the update");
    std::uint64_t id = inv.args["id"].get<std::uint64_t>();
    Release release;
    {
      std::lock_guard lock(state->mutex);
      auto it = state->offered.find(id);
      if (it == state->offered.end()) return reply->reject("no such update; check for updates first");
      release = it->second;
    }
    AppHandle* handle = &c.app;
    std::thread([state, headers, reply, release, id, download, install, both, handle,
                 label = inv.window_label] {
      Download package;
      if (download || both) {
        auto got = state->updater.download(release, headers);
        if (!got) return reply->reject(got.error().text);
        package = std::move(*got);
        if (download) {
          std::lock_guard lock(state->mutex);
          if (auto old = state->downloaded.find(id); old != state->downloaded.end()) discard(old->second);
          state->downloaded[id] = std::move(package);
          return reply->resolve(nullptr);
        }
      } else {
        std::lock_guard lock(state->mutex);
        auto it = state->downloaded.find(id);
        if (it == state->downloaded.end()) return reply->reject("the update has not been downloaded");
        package = it->second;
      }
      // A Debian package goes to pkexec, which asks for an administrator's password before anything runs.
      const bool asks_password = package.facts.platform.rfind("linux-", 0) == 0;
      handle->post([handle, label, id, asks_password] {
        if (Window* window = handle->get_window(label))
          window->emit(kUpdateInstallingEvent, Json{{"id", id}, {"asks_password", asks_password}}, "");
      });
      auto installed = state->updater.install(package);
      if (install) {
        // The install took the package, whatever its outcome: another try downloads it again.
        std::lock_guard lock(state->mutex);
        state->downloaded.erase(id);
      }
      if (!installed) return reply->reject(installed.error().text);
      reply->resolve(nullptr);
      // A started installer replaces the program: it has to be gone by then. An installed package is
      // already in place, and the page relaunches into it.
      if (*installed == AfterInstall::Exit) handle->post([handle] { handle->exit(0); });
    }).detach();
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
