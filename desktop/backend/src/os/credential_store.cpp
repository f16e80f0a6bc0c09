#include "os/credential_store.h"

#include <libsecret/secret.h>
#include <sodium.h>

namespace corvantis::os {
namespace {

// The attributes a secret is found by; the schema's name keeps the program's secrets apart from others'.
const SecretSchema* schema() {
  // Built member by member: the schema's reserved members stay zero, as the library asks.
  static const SecretSchema s = [] {
    SecretSchema made{};
    made.name = "com.main.corvantis-desktop.Credential";
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &s;
}

Failure store_failure(GError* error) {
  std::string text = error && error->message ? error->message : "the secret service did not answer";
  if (error) g_error_free(error);
  return fail(std::move(text), kStoreError);
}

class SecretServiceStore : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(std::string_view target, std::string_view user) override {
    const std::string t(target), u(user);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "target", t.c_str(),
                                                            "user", u.c_str(), nullptr);
    if (error) return store_failure(error);
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> secret(std::in_place, bytes, length);
    secret_value_unref(value);  // libsecret keeps its copy in memory it wipes on release
    return secret;
  }

  Result<void> write(std::string_view target, std::string_view user, std::string_view secret) override {
    const std::string t(target), u(user), label = "Corvantis: " + t;
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
                                          &error, "target", t.c_str(), "user", u.c_str(), nullptr);
    secret_value_unref(value);
    if (!stored || error) return store_failure(error);
    return {};
  }

  Result<bool> remove(std::string_view target, std::string_view user) override {
    const std::string t(target), u(user);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "target", t.c_str(),
                                                        "user", u.c_str(), nullptr);
    if (error) return store_failure(error);
    return removed != FALSE;
  }

  void connect() override {
    // The shared service a lookup or a save asks for: libsecret keeps it, connected and with its session
    // open, for every later call of the process.
    GError* error = nullptr;
    if (SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error))
      g_object_unref(service);
    g_clear_error(&error);
  }
};

}  // namespace

std::shared_ptr<CredentialStore> system_credential_store() { return std::make_shared<SecretServiceStore>(); }

void wipe_secret(std::string& secret) {
  // The whole buffer, not only the text: a text moved from or shortened leaves its old bytes past its end.
  secret.resize(secret.capacity());
  sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace corvantis::os
