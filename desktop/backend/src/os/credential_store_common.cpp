// The store in use and the one in memory: the same on every platform.
#include "os/credential_store.h"

namespace corvantis::os {
namespace {

std::mutex g_store_mutex;
std::shared_ptr<CredentialStore> g_installed_store;

}  // namespace

std::shared_ptr<CredentialStore> credential_store() {
  std::lock_guard lock(g_store_mutex);
  if (!g_installed_store) g_installed_store = system_credential_store();
  return g_installed_store;
}

void set_credential_store(std::shared_ptr<CredentialStore> store) {
  std::lock_guard lock(g_store_mutex);
  g_installed_store = std::move(store);
}

Result<std::optional<std::string>> MemoryCredentialStore::read(std::string_view target,
                                                               std::string_view user) {
  std::lock_guard lock(mutex_);
  if (!error_.empty()) return fail(error_, kStoreError);
  auto it = secrets_.find({std::string(target), std::string(user)});
  if (it == secrets_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Result<void> MemoryCredentialStore::write(std::string_view target, std::string_view user,
                                          std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (!error_.empty()) return fail(error_, kStoreError);
  std::string& slot = secrets_[{std::string(target), std::string(user)}];
  wipe_secret(slot);
  slot.assign(secret);
  return {};
}

Result<bool> MemoryCredentialStore::remove(std::string_view target, std::string_view user) {
  std::lock_guard lock(mutex_);
  if (!error_.empty()) return fail(error_, kStoreError);
  auto it = secrets_.find({std::string(target), std::string(user)});
  if (it == secrets_.end()) return false;
  wipe_secret(it->second);
  secrets_.erase(it);
  return true;
}

void MemoryCredentialStore::fail_with(std::string error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

}  // namespace corvantis::os
