// Windows form: the system's cryptography provider (CNG). Its calls fail only when the system itself is
// broken; the digest is then all zeros, which matches nothing a caller compares it with.
#include "os/sha256.h"

#include <windows.h>
// (after the base header)
#include <bcrypt.h>

#include <algorithm>

namespace corvantis::os {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) {
    state_->algorithm = nullptr;
    return;
  }
  if (BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) < 0)
    state_->hash = nullptr;
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  // The call takes at most 4 GiB at a time.
  while (state_->hash && !bytes.empty()) {
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
    BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), n, 0);
    bytes.remove_prefix(n);
  }
}

std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> digest{};
  if (state_->hash) BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  return digest;
}

}  // namespace corvantis::os
