#include "bridge/args.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "os/credential_store.h"

namespace corvantis::bridge {
namespace {

// An integer of the kind's range, or the reason it is not one. Integers too large for the parser's
// integer types arrive as floating-point values without a fraction: those are out of range, not mistyped.
std::optional<std::uint64_t> unsigned_in(const Json& v, std::uint64_t max, const char* expected,
                                         std::string& reason) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return reason = invalid_value(v, expected), std::nullopt;
    return n;
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > max)
      return reason = invalid_value(v, expected), std::nullopt;
    return static_cast<std::uint64_t>(n);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) >= 9.2e18)
      return reason = invalid_value(v, expected), std::nullopt;
    return reason = invalid_type(v, expected), std::nullopt;
  }
  return reason = invalid_type(v, expected), std::nullopt;
}

}  // namespace

std::string invalid_type(const Json& v, const char* expected) {
  return "invalid type: " + describe_found(v) + ", expected " + expected;
}
std::string invalid_value(const Json& v, const char* expected) {
  return "invalid value: " + describe_found(v) + ", expected " + expected;
}

std::optional<std::int32_t> i32_of(const Json& v, std::string& reason) {
  constexpr const char* expected = "i32";
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return reason = invalid_value(v, expected), std::nullopt;
      return static_cast<std::int32_t>(n);
    }
    auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
      return reason = invalid_value(v, expected), std::nullopt;
    return static_cast<std::int32_t>(n);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) >= 9.2e18)
      return reason = invalid_value(v, expected), std::nullopt;
  }
  return reason = invalid_type(v, expected), std::nullopt;
}

std::string describe_found(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: {
      double d = v.get<double>();
      std::ostringstream out;
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) >= 9.2e18) {
        out.precision(0);
        out << std::fixed << d;
        return "integer `" + out.str() + "`";
      }
      out.precision(17);
      out << d;
      return "floating point `" + out.str() + "`";
    }
    case Json::value_t::string:
      return "string " + Json(v.get<std::string>()).dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "byte array";
  }
}

Json* ArgReader::find(const char* key) {
  if (bytes_payload_) {
    fail(key, "command " + command_ + " expected a value for key " + key +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

void ArgReader::fail(const char* key, const std::string& reason) {
  if (error_.empty())
    error_ = std::string("invalid args `") + key + "` for command `" + command_ + "`: " + reason;
}

bool ArgReader::missing_required(const char* key) {
  fail(key, "command " + command_ + " missing required key " + key);
  return true;
}

std::string ArgReader::text(const char* key) {
  if (failed()) return {};
  const Json* v = find(key);
  if (failed()) return {};
  if (!v) return missing_required(key), std::string();
  if (!v->is_string()) return fail(key, invalid_type(*v, "a string")), std::string();
  return v->get<std::string>();
}

std::string ArgReader::secret_text(const char* key) {
  if (failed()) return {};
  Json* v = find(key);
  if (failed()) return {};
  if (!v) return missing_required(key), std::string();
  if (!v->is_string()) return fail(key, invalid_type(*v, "a string")), std::string();
  std::string& held = v->get_ref<std::string&>();
  std::string out = std::move(held);
  os::wipe_secret(held);  // a short text moves by copy and leaves its bytes behind
  return out;
}

std::optional<std::string> ArgReader::optional_text(const char* key) {
  if (failed()) return std::nullopt;
  const Json* v = find(key);
  if (failed() || !v || v->is_null()) return std::nullopt;
  if (!v->is_string()) return fail(key, invalid_type(*v, "a string")), std::nullopt;
  return v->get<std::string>();
}

bool ArgReader::boolean(const char* key) {
  if (failed()) return false;
  const Json* v = find(key);
  if (failed()) return false;
  if (!v) return missing_required(key), false;
  if (!v->is_boolean()) return fail(key, invalid_type(*v, "a boolean")), false;
  return v->get<bool>();
}

std::optional<bool> ArgReader::optional_boolean(const char* key) {
  if (failed()) return std::nullopt;
  const Json* v = find(key);
  if (failed() || !v || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) return fail(key, invalid_type(*v, "a boolean")), std::nullopt;
  return v->get<bool>();
}

std::uint32_t ArgReader::u32(const char* key) {
  if (failed()) return 0;
  const Json* v = find(key);
  if (failed()) return 0;
  if (!v) return missing_required(key), 0;
  std::string reason;
  auto n = unsigned_in(*v, std::numeric_limits<std::uint32_t>::max(), "u32", reason);
  if (!n) return fail(key, reason), 0;
  return static_cast<std::uint32_t>(*n);
}

std::optional<std::uint64_t> ArgReader::optional_u64(const char* key) {
  if (failed()) return std::nullopt;
  const Json* v = find(key);
  if (failed() || !v || v->is_null()) return std::nullopt;
  std::string reason;
  auto n = unsigned_in(*v, std::numeric_limits<std::uint64_t>::max(), "u64", reason);
  if (!n) return fail(key, reason), std::nullopt;
  return n;
}

std::map<std::string, std::string> ArgReader::text_map(const char* key) {
  if (failed()) return {};
  const Json* v = find(key);
  if (failed()) return {};
  if (!v) return missing_required(key), std::map<std::string, std::string>();
  if (!v->is_object()) return fail(key, invalid_type(*v, "a map")), std::map<std::string, std::string>();
  std::map<std::string, std::string> out;
  for (const auto& [k, value] : v->items()) {
    if (!value.is_string())
      return fail(key, invalid_type(value, "a string")), std::map<std::string, std::string>();
    out[k] = value.get<std::string>();
  }
  return out;
}

}  // namespace corvantis::bridge
