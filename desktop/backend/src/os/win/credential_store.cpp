#include "os/credential_store.h"

#include <windows.h>
// (the credential header needs the base one first)
#include <wincred.h>

#include "os/error_text.h"
#include "os/win/wide.h"

namespace corvantis::os {
namespace {

// The most a generic credential holds on the systems the program runs on (the cross compiler's header
// still carries the older, smaller figure).
constexpr std::size_t kMaxBlobBytes = 5 * 512;

Failure store_failure(DWORD code) { return fail(error_text(static_cast<int>(code)), kStoreError); }

// Generic credentials of the credential manager, kept on this computer for this Windows user. The secret
// goes to the system straight from the caller's bytes and comes back into one copy: no other buffer of
// ours ever holds it, and the system's copy is zeroed before it is freed.
class WindowsCredentialStore : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(std::string_view target, std::string_view) override {
    const std::wstring t = win::to_wide(target);
    PCREDENTIALW found = nullptr;
    if (!CredReadW(t.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
      const DWORD code = GetLastError();
      if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
      return store_failure(code);
    }
    std::optional<std::string> secret;
    if (found->CredentialBlobSize > 0)
      secret.emplace(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize);
    else
      secret.emplace();
    SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
    CredFree(found);
    return secret;
  }

  Result<void> write(std::string_view target, std::string_view user, std::string_view secret) override {
    std::wstring t = win::to_wide(target), u = win::to_wide(user);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = t.data();
    credential.UserName = u.data();
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // The call only reads the blob; the cast drops a const the declaration lacks.
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    if (secret.size() > kMaxBlobBytes) return store_failure(ERROR_BAD_LENGTH);
    if (!CredWriteW(&credential, 0)) return store_failure(GetLastError());
    return {};
  }

  Result<bool> remove(std::string_view target, std::string_view) override {
    const std::wstring t = win::to_wide(target);
    if (CredDeleteW(t.c_str(), CRED_TYPE_GENERIC, 0)) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_FOUND) return false;
    return store_failure(code);
  }
};

}  // namespace

std::shared_ptr<CredentialStore> system_credential_store() {
  return std::make_shared<WindowsCredentialStore>();
}

void wipe_secret(std::string& secret) {
  // The whole buffer, not only the text: a text moved from or shortened leaves its old bytes past its end.
  secret.resize(secret.capacity());
  SecureZeroMemory(secret.data(), secret.size());
  secret.clear();
}

}  // namespace corvantis::os
