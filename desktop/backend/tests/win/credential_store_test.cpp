// The Windows form of the credential store, under wine: generic credentials of the credential manager.
#include <windows.h>
// (the credential header needs the base one first)
#include <gtest/gtest.h>
#include <wincred.h>

#include "os/credential_store.h"
#include "os/win/wide.h"

using namespace corvantis;

namespace {

// The provider key's names, as the key commands use them.
constexpr const char* kTarget = "Corvantis/anthropic-api-key";
constexpr const char* kUser = "anthropic";

// Each test starts and ends without the credential.
class WindowsCredentials : public ::testing::Test {
 protected:
  std::shared_ptr<os::CredentialStore> store = os::system_credential_store();
  void SetUp() override { CredDeleteW(os::win::to_wide(kTarget).c_str(), CRED_TYPE_GENERIC, 0); }
  void TearDown() override { SetUp(); }
};

TEST_F(WindowsCredentials, SecretsRoundTripByteForByte) {
  const std::string cases[] = {
      "sk-ant-api03-abcdef", std::string("nul\0inside\0", 11), "\xff\xfe not UTF-8 \xc3",
      std::string(2560, 'k'),  // the largest blob a generic credential holds
  };
  for (const std::string& secret : cases) {
    SCOPED_TRACE(secret.size());
    auto written = store->write(kTarget, kUser, secret);
    ASSERT_TRUE(written) << written.error();
    auto read = store->read(kTarget, kUser);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, secret);
  }
}

TEST_F(WindowsCredentials, WrittenAsOneGenericCredentialOnThisComputer) {
  ASSERT_TRUE(store->write(kTarget, kUser, "first"));
  ASSERT_TRUE(store->write(kTarget, kUser, "second"));  // replaces, never adds

  PCREDENTIALW found = nullptr;
  ASSERT_TRUE(CredReadW(L"Corvantis/anthropic-api-key", CRED_TYPE_GENERIC, 0, &found));
  EXPECT_EQ(found->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(std::wstring(found->TargetName), L"Corvantis/anthropic-api-key");
  ASSERT_NE(found->UserName, nullptr);
  EXPECT_EQ(std::wstring(found->UserName), L"anthropic");
  EXPECT_EQ(found->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize),
            "second");
  CredFree(found);

  DWORD count = 0;
  PCREDENTIALW* all = nullptr;
  ASSERT_TRUE(CredEnumerateW(L"Corvantis/*", 0, &count, &all));
  EXPECT_EQ(count, 1u);
  CredFree(all);
}

TEST_F(WindowsCredentials, MissingIsNoSecretNotAFailure) {
  auto read = store->read(kTarget, kUser);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->has_value());

  auto removed = store->remove(kTarget, kUser);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(*removed);

  ASSERT_TRUE(store->write(kTarget, kUser, "k"));
  removed = store->remove(kTarget, kUser);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  read = store->read(kTarget, kUser);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
}

TEST_F(WindowsCredentials, AFailureIsToldWithTheSystemsTextAndNeverHoldsTheSecret) {
  // More than a generic credential can hold: refused the way the system refuses it, and nothing stored.
  const std::string secret = std::string(2561, 's') + "SECRET-MARK";
  auto written = store->write(kTarget, kUser, secret);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "credential-store");
  EXPECT_NE(written.error().text.find("(os error "), std::string::npos) << written.error().text;
  EXPECT_EQ(written.error().text.find("SECRET-MARK"), std::string::npos);
  auto read = store->read(kTarget, kUser);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
}

TEST(WipeSecret, ZeroesTheWholeBuffer) {
  std::string secret(64, 'x');
  secret.resize(8);  // bytes past the end of a shortened text are kept too
  const char* data = secret.data();
  const std::size_t capacity = secret.capacity();
  os::wipe_secret(secret);
  EXPECT_TRUE(secret.empty());
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(data[i], '\0') << i;
}

}  // namespace
