// The provider key commands against an in-memory credential store, and the Secret Service store itself
// when a session bus with a keyring is there (CI runs it under dbus-run-session with gnome-keyring).
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "agent_test_support.h"
#include "bridge/args.h"
#include "bridge/command_shapes.h"
#include "bridge/dispatch.h"
#include "chat/key_store.h"
#include "os/credential_store.h"
#include "shell/router.h"

using corvantis::Json;
using corvantis::os::CredentialStore;
using corvantis::os::MemoryCredentialStore;
using namespace corvantis::testing_support;

namespace {

constexpr const char* kTarget = "Corvantis/anthropic-api-key";
constexpr const char* kUser = "anthropic";

class KeyStore : public ::testing::Test {
 protected:
  void SetUp() override { corvantis::os::set_credential_store(store_); }
  void TearDown() override { corvantis::os::set_credential_store(nullptr); }
  std::optional<std::string> stored() {
    auto r = store_->read(kTarget, kUser);
    EXPECT_TRUE(r.has_value());
    return r ? *r : std::nullopt;
  }
  static Json none() { return Json::object(); }
  std::shared_ptr<MemoryCredentialStore> store_ = std::make_shared<MemoryCredentialStore>();
};

TEST_F(KeyStore, SavesTheTrimmedKeyAndReadsItBack) {
  EXPECT_EQ(ok_value("claude_key_status", none()), false);
  EXPECT_TRUE(ok_value("claude_key_get", none()).is_null());
  EXPECT_TRUE(ok_value("claude_key_hint", none()).is_null());

  EXPECT_TRUE(ok_value("claude_key_set", {{"key", " \tsk-test-key-1234\n"}}).is_null());
  EXPECT_EQ(stored(), "sk-test-key-1234");
  EXPECT_EQ(ok_value("claude_key_status", none()), true);
  EXPECT_EQ(ok_value("claude_key_get", none()), "sk-test-key-1234");
  EXPECT_EQ(ok_value("claude_key_hint", none()), "1234");

  EXPECT_TRUE(ok_value("claude_key_clear", none()).is_null());
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_TRUE(ok_value("claude_key_clear", none()).is_null());  // nothing to remove is fine
}

TEST_F(KeyStore, KeyRules) {
  const std::string max(512, 'k');
  EXPECT_TRUE(ok_value("claude_key_set", {{"key", max}}).is_null());
  EXPECT_EQ(stored(), max);
  for (const std::string& bad :
       {std::string(513, 'k'), std::string(), std::string(" \t\n"), std::string("sk ab"),
        std::string("sk\u00a0ab"), std::string("sk\u0085ab"), std::string("sk\u3000ab"),
        std::string("sk\x01"
                    "ab"),
        std::string("sk\u009fab"), std::string("sk\x7f")}) {
    EXPECT_EQ(error_text("claude_key_set", {{"key", bad}}), "invalid key") << bad;
  }
  EXPECT_EQ(stored(), max);  // a refused key changes nothing
  EXPECT_FALSE(call_tool("claude_key_set", none()).ok);
}

TEST_F(KeyStore, HintIsTheLastFourCharacters) {
  for (const auto& [key, hint] : std::vector<std::pair<std::string, std::string>>{
           {"abc", "abc"}, {"abcd", "abcd"}, {"sk-\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9"}}) {
    ok_value("claude_key_set", {{"key", key}});
    EXPECT_EQ(ok_value("claude_key_hint", none()), hint);
  }
}

TEST_F(KeyStore, SecretThatIsNotTextCountsAsNoKey) {
  for (const std::string& secret : {std::string("sk-\xff\xfe"), std::string()}) {
    ASSERT_TRUE(store_->write(kTarget, kUser, secret).has_value());
    EXPECT_EQ(ok_value("claude_key_status", none()), false);
    EXPECT_TRUE(ok_value("claude_key_get", none()).is_null());
    EXPECT_TRUE(ok_value("claude_key_hint", none()).is_null());
  }
}

TEST_F(KeyStore, StoreFailuresHaveTheirTexts) {
  store_->fail_with("the keyring is locked");
  EXPECT_EQ(error_text("claude_key_status", none()), "could not read the saved key");
  EXPECT_EQ(error_text("claude_key_get", none()), "could not read the saved key");
  EXPECT_EQ(error_text("claude_key_hint", none()), "could not read the saved key");
  EXPECT_EQ(error_text("claude_key_set", {{"key", "sk-ok"}}), "could not save the key");
  EXPECT_EQ(error_text("claude_key_clear", none()), "could not remove the key");
  // The key rules come first.
  EXPECT_EQ(error_text("claude_key_set", {{"key", "sk no"}}), "invalid key");
}

// A store that answers only when the test lets it, like a Secret Service being started or hung.
class HeldStore : public MemoryCredentialStore {
 public:
  corvantis::Result<std::optional<std::string>> read(std::string_view target,
                                                     std::string_view user) override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return open_; });
    lock.unlock();
    return MemoryCredentialStore::read(target, user);
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
};

TEST(KeyStoreThreads, AStoreThatDoesNotAnswerLeavesTheWindowThreadFree) {
  auto store = std::make_shared<HeldStore>();
  corvantis::os::set_credential_store(store);
  for (const char* command : {"claude_key_status", "claude_key_get", "claude_key_hint"}) {
    StateOnlyHandle app;
    auto reply = std::make_shared<RecordingResponder>();
    auto dispatched = std::async(std::launch::async, [&] {
      return corvantis::bridge::dispatch_command(
          app, corvantis::shell::Invocation{command, "main", Json::object()}, reply);
    });
    const bool returned = dispatched.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(returned) << command << " held the calling thread while the store did not answer";
    EXPECT_EQ(reply->answers(), 0) << command;
    store->release();
    EXPECT_TRUE(dispatched.get());
    auto answer = reply->wait(std::chrono::seconds(30));
    ASSERT_TRUE(answer.has_value()) << command;
    EXPECT_TRUE(answer->ok) << command << ": " << answer->error;
    store = std::make_shared<HeldStore>();
    corvantis::os::set_credential_store(store);
  }
  store->release();
  corvantis::os::set_credential_store(nullptr);
}

// A store where every call hangs until the test lets it go, like a Secret Service that stopped answering.
class HungStore : public MemoryCredentialStore {
 public:
  corvantis::Result<std::optional<std::string>> read(std::string_view target,
                                                     std::string_view user) override {
    hang();
    return MemoryCredentialStore::read(target, user);
  }
  corvantis::Result<void> write(std::string_view target, std::string_view user,
                                std::string_view secret) override {
    hang();
    return MemoryCredentialStore::write(target, user, secret);
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait_entered(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return entered_ >= count; });
  }
  int entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }

 private:
  void hang() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
};

// Each key command waits for the store a bounded time and fails with the store's text; commands do not
// queue behind one another's waits, and a save that never got its turn is not made after it was refused.
TEST(KeyStoreThreads, AStoreThatStopsAnsweringFailsEachCommandWithinItsWait) {
  auto store = std::make_shared<HungStore>();
  ASSERT_TRUE(store->MemoryCredentialStore::write(kTarget, kUser, "sk-old").has_value());
  corvantis::os::set_credential_store(store, std::chrono::seconds(1));
  const auto started = std::chrono::steady_clock::now();
  auto first = std::async(std::launch::async, [] { return corvantis::chat::claude_key_status(); });
  ASSERT_TRUE(store->wait_entered(1));
  std::vector<std::future<corvantis::Outcome>> more;
  for (int i = 0; i < 3; ++i)
    more.push_back(std::async(std::launch::async, [] { return corvantis::chat::claude_key_get(); }));
  more.push_back(std::async(std::launch::async, [] { return corvantis::chat::claude_key_set("sk-new"); }));
  const auto by = started + std::chrono::seconds(10);
  bool all_answered = first.wait_until(by) == std::future_status::ready;
  for (auto& f : more) all_answered = all_answered && f.wait_until(by) == std::future_status::ready;
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const int reached = store->entered();
  // Let go before reading the answers, so that a failing run ends instead of hanging.
  store->release();
  EXPECT_TRUE(all_answered) << "a command waited past its bound";
  // Five commands of one second each: waited side by side, not one after another.
  EXPECT_LT(elapsed, std::chrono::seconds(4)) << "the commands waited behind one another";
  EXPECT_EQ(reached, 1) << "only the first call reached the store";
  auto error_of = [](std::future<corvantis::Outcome>& f) {
    corvantis::Outcome out = f.get();
    return out ? std::string("(ok)") : out.error().text;
  };
  EXPECT_EQ(error_of(first), "could not read the saved key");
  for (std::size_t i = 0; i + 1 < more.size(); ++i)
    EXPECT_EQ(error_of(more[i]), "could not read the saved key");
  EXPECT_EQ(error_of(more.back()), "could not save the key");

  corvantis::os::set_credential_store(nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(store->entered(), 1) << "a refused call ran once the store answered";
  auto kept = store->MemoryCredentialStore::read(kTarget, kUser);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept, std::optional<std::string>("sk-old"));
}

// A store whose connection is made only when the test lets it: every step is noted in order.
class SlowToConnectStore : public MemoryCredentialStore {
 public:
  void connect() override {
    std::unique_lock lock(mutex_);
    connect_thread_ = std::this_thread::get_id();
    events_.push_back("connect");
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    events_.push_back("connected");
  }
  corvantis::Result<std::optional<std::string>> read(std::string_view target,
                                                     std::string_view user) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back("read");
    }
    return MemoryCredentialStore::read(target, user);
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait_connecting() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !events_.empty(); });
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::thread::id connect_thread() {
    std::lock_guard lock(mutex_);
    return connect_thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<std::string> events_;
  std::thread::id connect_thread_;
};

// Connecting is started and left: it runs on a thread of its own, and a read asked for meanwhile takes
// its turn after it instead of making a connection of its own beside it.
TEST(CredentialStoreConnect, RunsAwayFromTheCallerAndTheNextCallWaitsItsTurn) {
  auto store = std::make_shared<SlowToConnectStore>();
  ASSERT_TRUE(store->MemoryCredentialStore::write(kTarget, kUser, "sk-kept").has_value());
  corvantis::os::set_credential_store(store);
  corvantis::os::credential_store()->connect();
  ASSERT_TRUE(store->wait_connecting());
  EXPECT_NE(store->connect_thread(), std::this_thread::get_id());
  auto read =
      std::async(std::launch::async, [] { return corvantis::os::credential_store()->read(kTarget, kUser); });
  const bool held = read.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
  store->release();
  EXPECT_TRUE(held) << "the read went into the store while it was connecting";
  auto answer = read.get();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, std::optional<std::string>("sk-kept"));
  EXPECT_EQ(store->events(), (std::vector<std::string>{"connect", "connected", "read"}));
  corvantis::os::set_credential_store(nullptr);
}

// A connection that is never made costs a read no more than a store that stops answering: it fails
// within its wait with the store's text, and the key command with its own.
TEST(CredentialStoreConnect, AConnectionThatHangsFailsTheNextCallsWithinTheirWait) {
  auto store = std::make_shared<SlowToConnectStore>();
  corvantis::os::set_credential_store(store, std::chrono::seconds(1));
  corvantis::os::credential_store()->connect();
  ASSERT_TRUE(store->wait_connecting());
  auto direct =
      std::async(std::launch::async, [] { return corvantis::os::credential_store()->read(kTarget, kUser); });
  auto command = std::async(std::launch::async, [] { return corvantis::chat::claude_key_status(); });
  const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const bool answered = direct.wait_until(by) == std::future_status::ready &&
                        command.wait_until(by) == std::future_status::ready;
  store->release();
  ASSERT_TRUE(answered) << "a call waited on the connection past its bound";
  auto failed = direct.get();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, corvantis::os::kStoreNoAnswer);
  corvantis::Outcome status = command.get();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "could not read the saved key");
  corvantis::os::set_credential_store(nullptr);
}

// The real store: runs only where a Secret Service answers (./dev test starts one under dbus-run-session).
bool all_zero(const char* bytes, std::size_t n) {
  return std::all_of(bytes, bytes + n, [](char c) { return c == 0; });
}

// The key travels in the page's call text, the parsed arguments and the answer: each copy the program
// holds is overwritten once used, and only for the commands marked as carrying it.
TEST(KeyCopies, CallTextArgumentsAndAnswerAreWiped) {
  using corvantis::bridge::command_carries_secret;
  EXPECT_TRUE(command_carries_secret("claude_key_set"));
  EXPECT_TRUE(command_carries_secret("claude_key_get"));
  EXPECT_FALSE(command_carries_secret("claude_key_status"));
  EXPECT_FALSE(command_carries_secret("write_file"));

  std::string text = R"({"cmd":"claude_key_set","args":{"key":"sk-ant-api03-secret"}})";
  const char* text_bytes = text.data();
  const std::size_t text_size = text.size();
  corvantis::shell::Invocation inv;
  ASSERT_TRUE(corvantis::shell::parse_call(text, inv, command_carries_secret).has_value());
  EXPECT_TRUE(inv.carries_secret);
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(all_zero(text_bytes, text_size));
  EXPECT_EQ(inv.args["key"], "sk-ant-api03-secret");

  std::string other = R"({"cmd":"claude_key_status"})";
  corvantis::shell::Invocation plain;
  ASSERT_TRUE(corvantis::shell::parse_call(other, plain, command_carries_secret).has_value());
  EXPECT_FALSE(plain.carries_secret);
  EXPECT_EQ(other, R"({"cmd":"claude_key_status"})");

  // A short key sits inside the text object itself, and moving it out copies its bytes: those go too.
  Json args = {{"key", "sk-short"}};
  const std::string& held = args["key"].get_ref<const std::string&>();
  const char* held_bytes = held.data();
  corvantis::bridge::ArgReader reader("claude_key_set", args);
  EXPECT_EQ(reader.secret_text("key"), "sk-short");
  EXPECT_EQ(args["key"], "");
  EXPECT_TRUE(all_zero(held_bytes, held.capacity()));

  Json answer = {{"a", "sk-one"}, {"b", {"sk-two", 3}}};
  corvantis::bridge::wipe_texts(answer);
  EXPECT_EQ(answer, Json({{"a", ""}, {"b", {"", 3}}}));
}

TEST(SecretServiceStore, RoundTripsBytesAndTellsNotFoundApart) {
  if (!std::getenv("CORVANTIS_SECRET_SERVICE_TESTS"))
    GTEST_SKIP() << "no Secret Service session for this run";
  corvantis::os::set_credential_store(nullptr);
  auto store = corvantis::os::credential_store();
  const std::string target = "Corvantis/test-" + std::to_string(::getpid());
  ASSERT_TRUE(store->remove(target, "tester").has_value());
  auto missing = store->read(target, "tester");
  ASSERT_TRUE(missing.has_value()) << missing.error();
  EXPECT_EQ(*missing, std::nullopt);

  const std::string secret("sk-\xff\x00z", 5);
  auto written = store->write(target, "tester", secret);
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(store->read(target, "tester").value(), secret);
  EXPECT_EQ(store->read(target, "someone-else").value(), std::nullopt);
  ASSERT_TRUE(store->write(target, "tester", "second").has_value());
  EXPECT_EQ(store->read(target, "tester").value(), "second");

  EXPECT_EQ(store->remove(target, "tester").value(), true);
  EXPECT_EQ(store->remove(target, "tester").value(), false);
  EXPECT_EQ(store->read(target, "tester").value(), std::nullopt);
}

// The connection made ahead of the first call is the one every call then uses: saving, reading and
// removing all still work through it.
TEST(SecretServiceStore, ConnectingAheadLeavesEveryCallWorking) {
  if (!std::getenv("CORVANTIS_SECRET_SERVICE_TESTS"))
    GTEST_SKIP() << "no Secret Service session for this run";
  corvantis::os::set_credential_store(nullptr);
  auto store = corvantis::os::credential_store();
  store->connect();
  const std::string target = "Corvantis/test-connect-" + std::to_string(::getpid());
  ASSERT_TRUE(store->write(target, "tester", "sk-ahead").has_value());
  EXPECT_EQ(store->read(target, "tester").value(), "sk-ahead");
  EXPECT_EQ(store->remove(target, "tester").value(), true);
  EXPECT_EQ(store->read(target, "tester").value(), std::nullopt);
}

}  // namespace
