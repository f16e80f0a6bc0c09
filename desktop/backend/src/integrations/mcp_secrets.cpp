#include "integrations/mcp_secrets.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "bridge/command_shapes.h"
#include "os/credential_store.h"

namespace corvantis::integrations {
namespace {

constexpr std::string_view kUser = "mcp";
// The store cannot list its credentials, so the ids that have one are kept in a credential of their own.
constexpr std::string_view kIndexTarget = "Corvantis/mcp-servers";
constexpr std::string_view kTargetPrefix = "Corvantis/mcp-server/";
constexpr std::size_t kMaxIdBytes = 200;
constexpr std::size_t kMaxSecretBytes = 64 * 1024;

// The index is read, changed and written back: one command at a time.
std::mutex& secrets_mutex() {
  static std::mutex m;
  return m;
}

std::string target_of(std::string_view id) { return std::string(kTargetPrefix) + std::string(id); }

std::string store_failure(std::string_view what, const Error& e) { return std::string(what) + ": " + e.text; }

void wipe_map(std::map<std::string, std::string>& m) {
  for (auto& [k, v] : m) os::wipe_secret(v);
  m.clear();
}

// A text held by this file that may be a secret: wiped however the command ends.
struct Held {
  std::string bytes;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { os::wipe_secret(bytes); }
};

bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdBytes) return false;
  return std::none_of(id.begin(), id.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

Result<std::vector<std::string>> read_index() {
  auto stored = os::credential_store()->read(kIndexTarget, kUser);
  if (!stored) return fail(store_failure("could not read the MCP server secrets", stored.error()));
  std::vector<std::string> ids;
  if (!stored->has_value()) return ids;
  Json list = Json::parse(**stored, nullptr, false);
  // An index that no longer parses only loses track of ids; the credentials themselves stay intact.
  if (!list.is_array()) return ids;
  for (const Json& id : list)
    if (id.is_string() && valid_id(id.get_ref<const std::string&>())) ids.push_back(id.get<std::string>());
  return ids;
}

Result<void> write_index(const std::vector<std::string>& ids, std::string_view what) {
  if (ids.empty()) {
    auto removed = os::credential_store()->remove(kIndexTarget, kUser);
    if (!removed) return fail(store_failure(what, removed.error()));
    return {};
  }
  auto written = os::credential_store()->write(kIndexTarget, kUser, Json(ids).dump());
  if (!written) return fail(store_failure(what, written.error()));
  return {};
}

Json text_object(const Json& value) {
  Json out = Json::object();
  if (!value.is_object()) return out;
  for (const auto& [k, v] : value.items())
    if (v.is_string()) out[k] = v;
  return out;
}

}  // namespace

McpServerSecrets::~McpServerSecrets() {
  wipe_map(headers);
  wipe_map(env);
}

Outcome mcp_secrets_get() {
  std::lock_guard lock(secrets_mutex());
  auto ids = read_index();
  if (!ids) return fail(ids.error());
  Json out = Json::object();
  for (const auto& id : *ids) {
    auto stored = os::credential_store()->read(target_of(id), kUser);
    // One credential the store cannot give back must not hide every other server's: it is left out,
    // and the page keeps that server's key names until a later read finds its values.
    if (!stored || !stored->has_value()) continue;
    Held text;
    text.bytes.swap(**stored);
    Json parsed = Json::parse(text.bytes, nullptr, false);
    if (!parsed.is_object()) continue;
    out[id] = Json{{"headers", text_object(parsed.value("headers", Json()))},
                   {"env", text_object(parsed.value("env", Json()))}};
    bridge::wipe_texts(parsed);
  }
  return Outcome::ok(std::move(out));
}

Outcome mcp_secrets_set(const std::string& server_id, const McpServerSecrets& secrets) {
  if (!valid_id(server_id)) return Outcome::fail("invalid server id");
  constexpr std::string_view kSaveFailed = "could not save the MCP server secrets";
  std::lock_guard lock(secrets_mutex());
  auto ids = read_index();
  if (!ids) return fail(ids.error());
  const bool listed = std::find(ids->begin(), ids->end(), server_id) != ids->end();

  if (secrets.headers.empty() && secrets.env.empty()) {
    auto removed = os::credential_store()->remove(target_of(server_id), kUser);
    if (!removed)
      return Outcome::fail(store_failure("could not remove the MCP server secrets", removed.error()));
    if (!listed) return Outcome::ok();
    std::erase(*ids, server_id);
    if (auto w = write_index(*ids, "could not remove the MCP server secrets"); !w) return fail(w.error());
    return Outcome::ok();
  }

  Json record{{"headers", secrets.headers}, {"env", secrets.env}};
  Held text;
  text.bytes = record.dump();
  bridge::wipe_texts(record);
  if (text.bytes.size() > kMaxSecretBytes) return Outcome::fail("the MCP server secrets are too large");
  // The index first: a credential the index does not name could never be read back or removed.
  if (!listed) {
    ids->push_back(server_id);
    if (auto w = write_index(*ids, kSaveFailed); !w) return fail(w.error());
  }
  auto written = os::credential_store()->write(target_of(server_id), kUser, text.bytes);
  if (!written) return Outcome::fail(store_failure(kSaveFailed, written.error()));
  return Outcome::ok();
}

}  // namespace corvantis::integrations
