#include "os/opener.h"

#include <gio/gio.h>

#include <thread>

#include "os/process.h"

namespace corvantis::os {
namespace {

std::string launch_default(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string message = error && error->message ? error->message : "No application is set up to open " + uri;
  g_clear_error(&error);
  return message;
}

class SystemOpener : public Opener {
 public:
  std::string open_url(const std::string& url) override { return launch_default(url); }

  std::string open_path(const std::string& path, const std::optional<std::string>& app) override {
    if (app) {
      SpawnOptions options;
      options.stdout_null = true;
      options.stderr_null = true;
      Result<Child> started = spawn({*app, path}, options);
      if (!started) return started.error().text;
      // The program runs on its own; a waiter only collects its exit status so no zombie is left.
      std::thread([pid = started->pid] { wait_exit(pid); }).detach();
      return {};
    }
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    std::string result = launch_default(uri);
    g_free(uri);
    g_object_unref(file);
    return result;
  }
};

std::mutex g_mutex;
std::shared_ptr<Opener> g_installed;

}  // namespace

std::shared_ptr<Opener> current_opener() {
  std::lock_guard lock(g_mutex);
  if (g_installed) return g_installed;
  static const std::shared_ptr<Opener> system = std::make_shared<SystemOpener>();
  return system;
}

void set_opener(std::shared_ptr<Opener> opener) {
  std::lock_guard lock(g_mutex);
  g_installed = std::move(opener);
}

std::string RecordingOpener::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  requests_.push_back({"url", url, std::nullopt});
  return error_;
}

std::string RecordingOpener::open_path(const std::string& path, const std::optional<std::string>& app) {
  std::lock_guard lock(mutex_);
  requests_.push_back({"path", path, app});
  return error_;
}

std::vector<RecordingOpener::Request> RecordingOpener::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RecordingOpener::fail_with(std::string error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

}  // namespace corvantis::os
