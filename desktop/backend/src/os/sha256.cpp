/*
 * Feeds bytes piece by piece into libsodium's running SHA-256 state, which the constructor
 * initialises, update advances and finish closes; the state sits behind a pointer so the header
 * needs no libsodium include.
 */
#include "os/sha256.h"

#include <sodium.h>

namespace corvantis::os {

struct Sha256::State {
  crypto_hash_sha256_state sodium;
};

Sha256::Sha256() : state_(std::make_unique<State>()) { crypto_hash_sha256_init(&state_->sodium); }
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  crypto_hash_sha256_update(&state_->sodium, reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
}

std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> digest{};
  crypto_hash_sha256_final(&state_->sodium, digest.data());
  return digest;
}
}  // namespace corvantis::os
