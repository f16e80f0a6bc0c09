#pragma once
// Secrets kept by the system for this user: the Secret Service (libsecret) here, the generic credentials
// of the Windows credential store there. A secret is found by a target name and a user name; its bytes are
// whatever was written (a stored secret need not be valid UTF-8). The process-wide store can be replaced,
// so tests keep secrets in memory.
//
// Windows names a generic credential by its target alone: the user name is stored with the secret, and a
// credential under the same target is the same one whatever user name it carries.
//
// Whoever holds a secret's bytes wipes them when done (wipe_secret): no copy outlives its use.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace corvantis::os {

// The error code every store's failures carry, whatever the platform.
inline constexpr const char* kStoreError = "credential-store";

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret, or nothing when none is stored under the names; an error only when the store failed.
  virtual Result<std::optional<std::string>> read(std::string_view target, std::string_view user) = 0;
  // Stores or replaces the secret.
  virtual Result<void> write(std::string_view target, std::string_view user, std::string_view secret) = 0;
  // True when a secret was removed, false when there was none.
  virtual Result<bool> remove(std::string_view target, std::string_view user) = 0;
  // Makes ready what any call needs first (the Secret Service's connection and session), so that the
  // first call does not wait for it. Reads, changes and answers nothing: a store that cannot be reached
  // fails the next call as it would have anyway.
  virtual void connect() {}
};

// How long a caller waits for one call of the store in use.
inline constexpr std::chrono::milliseconds kStoreCallWait{5000};
// What a call answers when the store did not answer within that time.
inline constexpr const char* kStoreNoAnswer = "the credential store did not answer in time";

// The store in use: the system's unless one was installed. Its calls run one at a time, each on a
// thread of its own, and a caller waits for one at most `wait` (a Secret Service that stops answering
// holds a call for 25 s): a call still waiting for its turn when its caller gave up never runs, and one
// already running finishes on its own, its answer wiped. Its `connect` takes a turn like a call, on a thread
// of its own that nobody waits for.
std::shared_ptr<CredentialStore> credential_store();
// The system's store (each platform's file builds its own).
std::shared_ptr<CredentialStore> system_credential_store();
// Installs a store for the whole process; nullptr puts the system's back.
void set_credential_store(std::shared_ptr<CredentialStore> store,
                          std::chrono::milliseconds wait = kStoreCallWait);

// Overwrites the text's whole buffer with zeros (in a way the compiler keeps) and empties the text.
void wipe_secret(std::string& secret);

// Secrets in memory, for tests; `fail_with` makes every call fail with that text (empty: succeed).
class MemoryCredentialStore : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(std::string_view target, std::string_view user) override;
  Result<void> write(std::string_view target, std::string_view user, std::string_view secret) override;
  Result<bool> remove(std::string_view target, std::string_view user) override;
  void fail_with(std::string error);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
  std::string error_;
};

}  // namespace corvantis::os
