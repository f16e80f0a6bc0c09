#pragma once
// Process-wide managed state, one value per type. Looking up a type that was never registered is a
// programming error: the program stops with a message naming the type.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace corvantis::shell {

class StateRegistry {
 public:
  // Returns false (and keeps the first value) when the type is already registered.
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value))).second;
  }

  template <typename T>
  bool has() const {
    std::lock_guard lock(mutex_);
    return values_.count(std::type_index(typeid(T))) != 0;
  }

  template <typename T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  template <typename T>
  std::shared_ptr<T> get() const {
    auto value = try_get<T>();
    if (!value) {
      std::fprintf(stderr, "state not managed for type %s; register it before the application is built\n",
                   typeid(T).name());
      std::abort();
    }
    return value;
  }

  // Takes a value out (used for state whose owner tears it down, e.g. a child process handle).
  template <typename T>
  std::shared_ptr<T> take() {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    auto value = std::static_pointer_cast<T>(it->second);
    values_.erase(it);
    return value;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace corvantis::shell
