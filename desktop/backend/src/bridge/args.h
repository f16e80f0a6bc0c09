#pragma once
// Typed readers of a command's arguments. The first reader that fails records the error text; every
// later read of the same reader returns an empty value and leaves that text alone.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/json.h"

namespace corvantis::bridge {

class ArgReader {
 public:
  ArgReader(std::string_view command, Json& args, bool bytes_payload = false)
      : command_(command), args_(args), bytes_payload_(bytes_payload) {}

  std::string text(const char* key);
  std::optional<std::string> optional_text(const char* key);
  // A required text that is a secret (a key, a password): moved out of the arguments, and whatever the
  // arguments still hold of it overwritten with zeros. The caller wipes the returned text when done.
  std::string secret_text(const char* key);
  bool boolean(const char* key);
  std::optional<bool> optional_boolean(const char* key);
  std::uint32_t u32(const char* key);
  std::optional<std::uint64_t> optional_u64(const char* key);
  std::map<std::string, std::string> text_map(const char* key);

  // A required value of a kind that belongs to one subsystem: `parse(value, reason)` returns the value, or
  // nothing after setting the reason.
  template <typename T, typename Parse>
  T required(const char* key, Parse&& parse) {
    if (failed()) return T{};
    Json* v = find(key);
    if (failed()) return T{};
    if (!v) return missing_required(key), T{};
    std::string reason;
    std::optional<T> value = parse(*v, reason);
    if (!value) return fail(key, reason), T{};
    return std::move(*value);
  }

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  // The value under the key, or nullptr when missing; sets the error for a bytes payload.
  Json* find(const char* key);
  void fail(const char* key, const std::string& reason);
  bool missing_required(const char* key);

  std::string command_;
  Json& args_;
  bool bytes_payload_;
  std::string error_;
};

// Descriptions used in "invalid type: FOUND, expected WHAT" and "invalid value: FOUND, expected WHAT".
std::string describe_found(const Json& value);
std::string invalid_type(const Json& value, const char* expected);
std::string invalid_value(const Json& value, const char* expected);

// A signed 32-bit integer, or nothing after setting the reason.
std::optional<std::int32_t> i32_of(const Json& value, std::string& reason);

}  // namespace corvantis::bridge
