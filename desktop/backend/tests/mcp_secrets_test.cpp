// The MCP server secrets commands against an in-memory credential store.
#include "agent_test_support.h"
#include "bridge/dispatch.h"
#include "config/grants.h"
#include "shell/router.h"
#include "os/credential_store.h"
#include "recording_responder.h"
#include "test_handle.h"

using corvantis::Json;
using corvantis::os::MemoryCredentialStore;
using namespace corvantis::testing_support;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty in-memory
// store. The commands reach it through the global setter, while store_ lets the test look at the
// same entries directly.
class McpSecrets : public ::testing::Test {
 protected:
  void SetUp() override { corvantis::os::set_credential_store(store_); }
  // Clears whatever store is installed by then, including one that a test put in place of store_.
  void TearDown() override { corvantis::os::set_credential_store(nullptr); }
  // Takes headers and env as plain Json, so that a test can also pass null or a value of the wrong
  // type.
  static Json set(const std::string& id, Json headers, Json env) {
    return {{"serverId", id}, {"headers", std::move(headers)}, {"env", std::move(env)}};
  }
  std::shared_ptr<MemoryCredentialStore> store_ = std::make_shared<MemoryCredentialStore>();
};

TEST_F(McpSecrets, RoundTripPerServerAndEmptyRemoves) {
  // With nothing saved the answer is an empty object, not null and not an error.
  EXPECT_EQ(ok_value("mcp_secrets_get", Json::object()), Json::object());

  ok_value("mcp_secrets_set", set("canva", {{"Authorization", "Bearer tok-1"}}, Json::object()));
  // An empty value is still a value: EMPTY comes back as "" below. Removal depends on the maps
  // being empty, not on what they hold.
  ok_value("mcp_secrets_set", set("houdini", Json::object(), {{"HOUDINI_TOKEN", "s3cret"}, {"EMPTY", ""}}));
  // Saving again replaces the server's secrets whole.
  ok_value("mcp_secrets_set", set("canva", {{"Authorization", "Bearer tok-2"}}, nullptr));
  // The null env of the second canva save reads back as an empty object, so both maps are present
  // for either server.
  const Json both = {
      {"canva", {{"headers", {{"Authorization", "Bearer tok-2"}}}, {"env", Json::object()}}},
      {"houdini", {{"headers", Json::object()}, {"env", {{"EMPTY", ""}, {"HOUDINI_TOKEN", "s3cret"}}}}}};
  EXPECT_EQ(ok_value("mcp_secrets_get", Json::object()), both);
  // One credential per server, none of it in the index.
  auto canva = store_->read("Corvantis/mcp-server/canva", "mcp");
  // There are two layers to check: the outer result says whether the read worked, the inner
  // optional whether the entry exists.
  ASSERT_TRUE(canva.has_value());
  ASSERT_TRUE(canva->has_value());
  EXPECT_NE((*canva)->find("tok-2"), std::string::npos);
  // The index is a JSON list of server ids kept as text. Canva was saved twice and is listed once.
  EXPECT_EQ(store_->read("Corvantis/mcp-servers", "mcp").value(),
            std::optional<std::string>(R"(["canva","houdini"])"));

  // With both maps empty the save becomes a removal: the server's credential goes, and houdini
  // stays as it was.
  ok_value("mcp_secrets_set", set("canva", Json::object(), Json::object()));
  EXPECT_EQ(ok_value("mcp_secrets_get", Json::object()), Json({{"houdini", both["houdini"]}}));
  EXPECT_EQ(store_->read("Corvantis/mcp-server/canva", "mcp").value(), std::nullopt);
  // Null counts as empty here too. When the last server goes, the index entry is deleted and not
  // left behind as an empty list.
  ok_value("mcp_secrets_set", set("houdini", nullptr, nullptr));
  EXPECT_EQ(store_->read("Corvantis/mcp-servers", "mcp").value(), std::nullopt);
  // Removing what is not there is fine.
  ok_value("mcp_secrets_set", set("never-saved", Json::object(), Json::object()));
  EXPECT_EQ(ok_value("mcp_secrets_get", Json::object()), Json::object());
}

TEST_F(McpSecrets, ArgumentsAndStoreFailuresHaveTheirTexts) {
  // The id becomes the end of the credential's target name, as in "Corvantis/mcp-server/canva". An
  // empty id and one with a line break are both refused.
  EXPECT_EQ(error_text("mcp_secrets_set", set("", {{"a", "b"}}, nullptr)), "invalid server id");
  EXPECT_EQ(error_text("mcp_secrets_set", set("a\nb", {{"a", "b"}}, nullptr)), "invalid server id");
  EXPECT_EQ(
      error_text("mcp_secrets_set", set("x", {{"a", 1}}, nullptr)),
      "invalid args `headers` for command `mcp_secrets_set`: invalid type: integer `1`, expected a string");
  // Null headers are accepted, so the complaint is about env, the argument that is a list where a
  // map is expected.
  EXPECT_EQ(error_text("mcp_secrets_set", set("x", nullptr, Json::array())),
            "invalid args `env` for command `mcp_secrets_set`: invalid type: sequence, expected a map");

  ok_value("mcp_secrets_set", set("canva", {{"Authorization", "Bearer tok"}}, nullptr));
  store_->fail_with("the keyring is locked");
  EXPECT_EQ(error_text("mcp_secrets_get", Json::object()),
            "could not read the MCP server secrets: the keyring is locked");
  // Saving fails with the text for reading, because the command reads from the store before it
  // changes anything.
  EXPECT_EQ(error_text("mcp_secrets_set", set("canva", {{"Authorization", "Bearer new"}}, nullptr)),
            "could not read the MCP server secrets: the keyring is locked");
  store_->fail_with("");
  // The refused save left the earlier token in place: "Bearer tok", not "Bearer new".
  EXPECT_EQ(ok_value("mcp_secrets_get", Json::object())["canva"]["headers"]["Authorization"], "Bearer tok");
}

// A store that refuses to give back one credential and answers every other call.
class OneUnreadableCredential : public corvantis::os::CredentialStore {
 public:
  // The target alone decides the refusal, whatever the user. The failure is an error result, which
  // differs from the empty optional of an entry that does not exist.
  corvantis::Result<std::optional<std::string>> read(std::string_view target,
                                                     std::string_view user) override {
    if (target == unreadable) return corvantis::fail("the item is locked");
    return inner.read(target, user);
  }
  corvantis::Result<void> write(std::string_view target, std::string_view user,
                                std::string_view secret) override {
    return inner.write(target, user, secret);
  }
  corvantis::Result<bool> remove(std::string_view target, std::string_view user) override {
    return inner.remove(target, user);
  }
  MemoryCredentialStore inner;
  std::string unreadable;
};

TEST_F(McpSecrets, OneUnreadableCredentialLeavesTheOthersReadable) {
  auto store = std::make_shared<OneUnreadableCredential>();
  // Takes the place of the fixture's store for this test; TearDown clears it.
  corvantis::os::set_credential_store(store);
  ok_value("mcp_secrets_set", set("canva", {{"Authorization", "Bearer tok"}}, nullptr));
  ok_value("mcp_secrets_set", set("houdini", nullptr, {{"HOUDINI_TOKEN", "s3cret"}}));
  // Set after both saves, so that they run against a store that still answers every read.
  store->unreadable = "Corvantis/mcp-server/canva";
  // Canva is left out without an error, although the index still names it.
  EXPECT_EQ(ok_value("mcp_secrets_get", Json::object()),
            Json({{"houdini", {{"headers", Json::object()}, {"env", {{"HOUDINI_TOKEN", "s3cret"}}}}}}));
  // The index itself failing still fails the read: nothing could be told apart.
  store->unreadable = "Corvantis/mcp-servers";
  EXPECT_EQ(error_text("mcp_secrets_get", Json::object()),
            "could not read the MCP server secrets: the item is locked");
}

TEST(McpSecretsAccess, OnlyTheMainWindowMayCallThem) {
  using corvantis::bridge::command_carries_secret;
  for (const char* cmd : {"mcp_secrets_get", "mcp_secrets_set"}) {
    EXPECT_TRUE(command_carries_secret(cmd)) << cmd;
    for (const char* window : {"orb", "settings"}) {
      StateOnlyHandle app;
      corvantis::shell::Context context;
      context.access = corvantis::config::check_access;
      corvantis::shell::Builder::Parts parts;
      // Counts calls to the handler. It must stay 0, since a refusal that came after the command
      // had run would be too late.
      int reached = 0;
      parts.handler = [&](corvantis::shell::AppHandle&, corvantis::shell::Invocation,
                          std::shared_ptr<corvantis::shell::Responder> r) {
        ++reached;
        r->resolve("ran");
        return true;
      };
      auto reply = std::make_shared<RecordingResponder>();
      corvantis::shell::route_call(app, context, parts,
                                   corvantis::shell::Invocation{cmd, window, Json::object(), true}, reply);
      // A wait of zero means that the refusal must already be there when route_call returns.
      auto answer = reply->wait(std::chrono::milliseconds(0));
      ASSERT_TRUE(answer);
      EXPECT_EQ(reached, 0);
      EXPECT_EQ(answer->error, std::string("Command ") + cmd + " not allowed by ACL");
    }
  }
}

}  // namespace
