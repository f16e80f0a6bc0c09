#pragma once
// SHA-256 over bytes fed in pieces: libsodium's here, the system's cryptography provider on Windows.
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace corvantis::os {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  // The digest of everything fed; the object is spent afterwards.
  std::array<unsigned char, 32> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest as 64 lower-case hexadecimal digits.
inline std::string hex_digest(const std::array<unsigned char, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace corvantis::os
