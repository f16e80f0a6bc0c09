#pragma once
// Update signatures made the way a release is signed: minisign files from a key pair made for the test, their
// trusted comment naming the release's version, platform and file.
#include <sodium.h>

#include <cstdlib>
#include <string>

#include "shell/services/update_signature.h"

namespace corvantis::testing_support {

inline std::string b64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A minisign-style key pair made for the test.
struct TestKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], id[8];
  TestKey() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }
  std::string public_key() const {
    std::string raw = "Ed" + std::string(reinterpret_cast<const char*>(id), 8) +
                      std::string(reinterpret_cast<const char*>(pk), 32);
    return b64("untrusted comment: minisign public key: TEST\n" + b64(raw) + "\n");
  }
  // The trusted comment names the release, as a release's signing does. prehashed: the signature is made
  // over the package's BLAKE2b-512 digest.
  std::string sign(const std::string& data, const std::string& comment, bool prehashed = true) const {
    unsigned char hash[64];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    return prehashed ? sign_digest(hash, comment) : sign_bytes(data, comment);
  }
  // A prehashed signature over a digest the caller computed (of a package too large to hold).
  std::string sign_digest(const unsigned char (&hash)[64], const std::string& comment) const {
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk);
    return signature_file("ED", sig, comment);
  }
  std::string sign_bytes(const std::string& data, const std::string& comment) const {
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
    return signature_file("Ed", sig, comment);
  }
  std::string signature_file(const char* algorithm, const unsigned char (&sig)[64],
                             const std::string& comment) const {
    std::string s = std::string(algorithm) + std::string(reinterpret_cast<const char*>(id), 8) +
                    std::string(reinterpret_cast<const char*>(sig), 64);
    std::string global_msg = std::string(reinterpret_cast<const char*>(sig), 64) + comment;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_msg.data()),
                         global_msg.size(), sk);
    return b64("untrusted comment: signature from test key\n" + b64(s) + "\ntrusted comment: " + comment +
               "\n" + b64(std::string(reinterpret_cast<const char*>(global), 64)) + "\n");
  }
};

// The trusted comment of a release's signature.
inline std::string facts(const std::string& version, const std::string& platform, const std::string& file) {
  return corvantis::shell::trusted_comment({version, platform, file});
}

}  // namespace corvantis::testing_support
