#include "shell/test_hooks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "os/error_text.h"

namespace corvantis::shell {

#ifdef CORVANTIS_TEST_HOOKS_BUILD
const bool kTestHooksCompiledIn = true;
#else
const bool kTestHooksCompiledIn = false;
#endif

TestHooks::TestHooks(std::string path) : path_(std::move(path)) {}

void TestHooks::log(const Json& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::ofstream out(log_path(), std::ios::app);
  out << record.dump() << '\n';
}

Json TestHooks::answer(const std::string& operation, const Json& arguments, const std::string& window_label) {
  log(Json{{"operation", operation}, {"arguments", arguments}, {"window", window_label}});
  std::lock_guard<std::mutex> lock(mutex_);
  std::ifstream in(path_);
  std::stringstream text;
  text << in.rdbuf();
  Json queues = Json::parse(text.str(), nullptr, false);
  if (!in || queues.is_discarded() || !queues.is_object())
    return Json{{"error", "the test hooks file " + path_ + " cannot be read"}};
  const auto it = queues.find(operation);
  std::size_t& taken = taken_[operation];
  if (it == queues.end() || !it->is_array() || taken >= it->size())
    return Json{{"error", "no answer left for " + operation + " in the test hooks"}};
  return (*it)[taken++];
}

Json TestHooks::setting(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::ifstream in(path_);
  std::stringstream text;
  text << in.rdbuf();
  Json all = Json::parse(text.str(), nullptr, false);
  if (!in || all.is_discarded() || !all.is_object() || !all.contains(key)) return nullptr;
  return all[key];
}

std::shared_ptr<TestHooks> load_test_hooks(const char* variable_value, bool compiled_in) {
  if (!compiled_in || variable_value == nullptr || *variable_value == '\0') return nullptr;
  return std::make_shared<TestHooks>(variable_value);
}

std::shared_ptr<TestHooks> active_test_hooks() {
  static const std::shared_ptr<TestHooks> hooks =
      load_test_hooks(std::getenv(kTestHooksVariable), kTestHooksCompiledIn);
  return hooks;
}

std::shared_ptr<TestHooks> active_update_hooks() {
  static const std::shared_ptr<TestHooks> hooks =
      active_test_hooks() ? active_test_hooks()
                          : load_test_hooks(std::getenv(kUpdateHooksVariable), kTestHooksCompiledIn);
  return hooks;
}

namespace {

// Records what the program would have opened; nothing reaches the desktop. A path that is not there
// still fails, as it does with the system's handler, so a test cannot pass on a path that was never made.
class HookOpener : public os::Opener {
 public:
  explicit HookOpener(std::shared_ptr<TestHooks> hooks) : hooks_(std::move(hooks)) {}
  Result<void> open_url(const std::string& url) override {
    hooks_->log(Json{{"operation", "opener.open_url"}, {"arguments", {{"url", url}}}});
    return {};
  }
  Result<void> open_path(const std::string& path, const std::optional<std::string>& app) override {
    hooks_->log(Json{{"operation", "opener.open_path"},
                     {"arguments", {{"path", path}, {"app", app ? Json(*app) : Json(nullptr)}}}});
    std::error_code missing;
    static_cast<void>(std::filesystem::status(path, missing));
    if (missing) return fail(os::error_text(missing));
    return {};
  }

 private:
  std::shared_ptr<TestHooks> hooks_;
};

}  // namespace

std::shared_ptr<os::Opener> make_hook_opener(std::shared_ptr<TestHooks> hooks) {
  return std::make_shared<HookOpener>(std::move(hooks));
}

void install_test_hook_opener() {
  if (auto hooks = active_test_hooks()) os::set_opener(make_hook_opener(std::move(hooks)));
}

}  // namespace corvantis::shell
