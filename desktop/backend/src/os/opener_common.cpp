// The opener in use and the recording one: the same on every platform.
#include "os/opener.h"

namespace corvantis::os {
namespace {

std::mutex g_mutex;
std::shared_ptr<Opener> g_installed;

}  // namespace

std::shared_ptr<Opener> current_opener() {
  std::lock_guard lock(g_mutex);
  if (g_installed) return g_installed;
  return system_opener();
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
