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

struct HudRegion {
  std::int32_t x = 0, y = 0, width = 0, height = 0, diameter = 0;
  bool operator==(const HudRegion&) const = default;
};

class ArgReader {
 public:
  ArgReader(std::string_view command, const Json& args, bool bytes_payload = false)
      : command_(command), args_(args), bytes_payload_(bytes_payload) {}

  std::string text(const char* key);
  std::optional<std::string> optional_text(const char* key);
  bool boolean(const char* key);
  std::optional<bool> optional_boolean(const char* key);
  std::uint32_t u32(const char* key);
  std::optional<std::uint64_t> optional_u64(const char* key);
  std::vector<HudRegion> hud_regions(const char* key);
  std::map<std::string, std::string> text_map(const char* key);

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  // The value under the key, or nullptr when missing; sets the error for a bytes payload.
  const Json* find(const char* key);
  void fail(const char* key, const std::string& reason);
  bool missing_required(const char* key);

  std::string command_;
  const Json& args_;
  bool bytes_payload_;
  std::string error_;
};

// Descriptions used in "invalid type: FOUND, expected WHAT" and "invalid value: FOUND, expected WHAT".
std::string describe_found(const Json& value);

}  // namespace corvantis::bridge
