// The store in use and the one in memory: the same on every platform.
#include "os/credential_store.h"

#include <condition_variable>
#include <thread>

namespace corvantis::os {
namespace {

// A secret's bytes held by a call that may outlive its caller: wiped whoever lets go last.
struct HeldSecret {
  std::string bytes;
  explicit HeldSecret(std::string_view given) : bytes(given) {}
  ~HeldSecret() { wipe_secret(bytes); }
};

void wipe_answer(Result<std::optional<std::string>>& answer) {
  if (answer && answer->has_value()) wipe_secret(**answer);
}
template <typename T>
void wipe_answer(Result<T>&) {}

// One call between its caller and the thread that makes it.
template <typename T>
struct StoreCall {
  std::mutex mutex;
  std::condition_variable answered;
  bool abandoned = false;
  std::optional<Result<T>> answer;
  ~StoreCall() {
    if (answer) wipe_answer(*answer);
  }
};

class BoundedStore : public CredentialStore {
 public:
  BoundedStore(std::shared_ptr<CredentialStore> inner, std::chrono::milliseconds wait)
      : inner_(std::move(inner)), wait_(wait) {}

  Result<std::optional<std::string>> read(std::string_view target, std::string_view user) override {
    return run<std::optional<std::string>>([t = std::string(target), u = std::string(user)](
                                               CredentialStore& store) { return store.read(t, u); });
  }
  Result<void> write(std::string_view target, std::string_view user, std::string_view secret) override {
    return run<void>([t = std::string(target), u = std::string(user),
                      held = std::make_shared<HeldSecret>(secret)](CredentialStore& store) {
      return store.write(t, u, held->bytes);
    });
  }
  Result<bool> remove(std::string_view target, std::string_view user) override {
    return run<bool>([t = std::string(target), u = std::string(user)](CredentialStore& store) {
      return store.remove(t, u);
    });
  }
  // In turn with the calls: the first read waits for a connection being made rather than making a
  // second one beside it.
  void connect() override {
    std::thread([inner = inner_, turn = turn_] {
      std::lock_guard in_store(*turn);
      inner->connect();
    }).detach();
  }

 private:
  template <typename T, typename Call>
  Result<T> run(Call call) {
    auto shared = std::make_shared<StoreCall<T>>();
    std::thread([shared, inner = inner_, turn = turn_, call = std::move(call)]() mutable {
      // One call in the store at a time, so that a save and a read never cross.
      std::lock_guard in_store(*turn);
      {
        std::lock_guard lock(shared->mutex);
        if (shared->abandoned) return;
      }
      Result<T> answer = call(*inner);
      std::lock_guard lock(shared->mutex);
      shared->answer.emplace(std::move(answer));
      shared->answered.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->answered.wait_for(lock, wait_, [&] { return shared->answer.has_value(); })) {
      shared->abandoned = true;
      return fail(kStoreNoAnswer, kStoreError);
    }
    Result<T> answer = std::move(*shared->answer);
    shared->answer.reset();
    return answer;
  }

  std::shared_ptr<CredentialStore> inner_;
  std::chrono::milliseconds wait_;
  std::shared_ptr<std::mutex> turn_ = std::make_shared<std::mutex>();
};

std::mutex g_store_mutex;
std::shared_ptr<CredentialStore> g_installed_store;
std::chrono::milliseconds g_store_wait = kStoreCallWait;
std::shared_ptr<CredentialStore> g_store_in_use;

}  // namespace

std::shared_ptr<CredentialStore> credential_store() {
  std::lock_guard lock(g_store_mutex);
  if (!g_store_in_use)
    g_store_in_use = std::make_shared<BoundedStore>(
        g_installed_store ? g_installed_store : system_credential_store(), g_store_wait);
  return g_store_in_use;
}

void set_credential_store(std::shared_ptr<CredentialStore> store, std::chrono::milliseconds wait) {
  std::lock_guard lock(g_store_mutex);
  g_installed_store = std::move(store);
  g_store_wait = wait;
  g_store_in_use.reset();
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
