#pragma once
// Answers for native dialogs and a recording opener, for tests that drive the real program. Compiled in
// only by builds made for testing (the CORVANTIS_TEST_HOOKS CMake option), and active only when the
// environment variable CORVANTIS_TEST_HOOKS names a JSON file holding, per operation ("dialog.open",
// "dialog.save"), a queue of answers: a path, a list of paths, null for a cancel, or {"error": text}.
// Every request (operation, arguments, window label), every opener call and every keep-in-tray call is
// logged, one JSON object a line, in the file of the same name with ".log" added. The key "updater"
// points the update service at a test server and installer: {"endpoints": [...], "pubkey": text,
// "installer": a program run in place of each installer, given the installer's command line}.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "os/opener.h"
#include "shell/json.h"

namespace corvantis::shell {

// Whether this build carries the hooks at all.
extern const bool kTestHooksCompiledIn;
inline constexpr const char* kTestHooksVariable = "CORVANTIS_TEST_HOOKS";

class TestHooks {
 public:
  explicit TestHooks(std::string path);

  // The next queued answer of `operation`, logging the request first; the file is read again on each call,
  // so a test may add answers while the program runs. No answer left gives an error answer.
  Json answer(const std::string& operation, const Json& arguments, const std::string& window_label);
  // A setting of the hooks file (its key's value, null when absent), read again on each call.
  Json setting(const std::string& key);
  // Appends one record to the log.
  void log(const Json& record);

  const std::string& path() const { return path_; }
  std::string log_path() const { return path_ + ".log"; }

 private:
  std::string path_;
  std::mutex mutex_;
  std::map<std::string, std::size_t> taken_;
};

// The hooks named by `variable_value` when `compiled_in`; nullptr otherwise (or when the value is empty).
std::shared_ptr<TestHooks> load_test_hooks(const char* variable_value, bool compiled_in);
// The process's hooks, read from the environment once; nullptr in builds without them.
std::shared_ptr<TestHooks> active_test_hooks();

// A hooks file read for its "updater" key alone, named by CORVANTIS_UPDATE_HOOKS: `./dev run` points the
// update service at the service stand-in and a recording installer with it, while dialogs, the opener and
// permissions stay the system's. Compiled in with the other hooks.
inline constexpr const char* kUpdateHooksVariable = "CORVANTIS_UPDATE_HOOKS";
// The hooks whose "updater" setting the update service reads: the test hooks when they are active, else
// the update hooks; nullptr in builds without them.
std::shared_ptr<TestHooks> active_update_hooks();
// An opener that logs each request into the hooks' log and opens nothing; a path that does not exist fails.
std::shared_ptr<os::Opener> make_hook_opener(std::shared_ptr<TestHooks> hooks);
// Under active hooks, the process's opener records into the hooks' log instead of opening anything.
void install_test_hook_opener();

}  // namespace corvantis::shell
