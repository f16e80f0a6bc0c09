#include "shell/services/update_signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "base/base64.h"

namespace corvantis::shell {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Key and signature files wrap their Base64 lines.
std::optional<std::string> decode_wrapped(std::string_view text) { return base64_decode(text, "\r\n"); }

std::vector<std::string> lines_of(const std::string& all) {
  std::vector<std::string> lines;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A signature file read against the key: its algorithm, the signature over the package, and the global
// signature over that signature and the trusted comment.
struct Parsed {
  std::string key;  // "Ed", key id, 32-byte public key
  std::string sig;  // algorithm, key id, 64-byte signature
  std::string global;
  std::string comment;
  bool prehashed = false;
  const unsigned char* public_key() const { return bytes(key) + 10; }
  const unsigned char* signature() const { return bytes(sig) + 10; }
};

Result<Parsed> parse(const std::string& signature, const std::string& pubkey) {
  if (sodium_init() < 0) return fail("the signature library could not start");
  Parsed p;
  auto key_file = decode_wrapped(pubkey);
  auto key_lines = key_file ? lines_of(*key_file) : std::vector<std::string>{};
  auto key = key_lines.size() >= 2 ? decode_wrapped(key_lines[1]) : std::nullopt;
  if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd')
    return fail("the configured update key is not a valid public key");
  p.key = std::move(*key);
  auto sig_file = decode_wrapped(signature);
  auto sig_lines = sig_file ? lines_of(*sig_file) : std::vector<std::string>{};
  if (sig_lines.size() < 4 || sig_lines[2].rfind(kTrustedPrefix, 0) != 0)
    return fail("the update signature could not be decoded");
  auto sig = decode_wrapped(sig_lines[1]);
  auto global = decode_wrapped(sig_lines[3]);
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return fail("the update signature could not be decoded");
  p.sig = std::move(*sig), p.global = std::move(*global);
  p.comment = sig_lines[2].substr(kTrustedPrefix.size());
  if (std::memcmp(p.sig.data() + 2, p.key.data() + 2, 8) != 0)
    return fail("the update was signed with another key than the configured one");
  p.prehashed = p.sig[0] == 'E' && p.sig[1] == 'D';
  if (!p.prehashed && !(p.sig[0] == 'E' && p.sig[1] == 'd'))
    return fail("the update signature uses an unknown algorithm");
  return p;
}

// After the package's bytes matched: the trusted comment must be the one signed with them, and name the
// release.
Result<SignedFacts> conclude(const Parsed& p, bool bytes_match) {
  if (!bytes_match) return fail("the update package does not match its signature");
  std::string signed_part(reinterpret_cast<const char*>(p.signature()), 64);
  signed_part += p.comment;
  if (crypto_sign_verify_detached(bytes(p.global), bytes(signed_part), signed_part.size(), p.public_key()))
    return fail("the trusted comment of the update signature does not match");
  return read_signed_facts(p.comment);
}

bool verify_digest(const Parsed& p, crypto_generichash_state& state) {
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  return crypto_sign_verify_detached(p.signature(), hash, sizeof hash, p.public_key()) == 0;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::string trusted_comment(const SignedFacts& f) {
  return "version:" + f.version + " platform:" + f.platform + " file:" + f.file;
}

Result<SignedFacts> read_signed_facts(std::string_view comment) {
  std::map<std::string, std::string, std::less<>> facts;
  for (std::string_view::size_type at = 0; at < comment.size();) {
    std::string_view::size_type end = comment.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = comment.size();
    std::string_view word = comment.substr(at, end - at);
    at = end + 1;
    std::string_view::size_type colon = word.find(':');
    if (colon == std::string_view::npos) continue;
    std::string key(word.substr(0, colon));
    if (key != "version" && key != "platform" && key != "file") continue;
    if (!facts.emplace(key, word.substr(colon + 1)).second)
      return fail("the update signature names its " + key + " twice");
  }
  for (const char* key : {"version", "platform", "file"})
    if (facts[key].empty()) return fail("the update signature does not name its version, platform and file");
  return SignedFacts{facts["version"], facts["platform"], facts["file"]};
}

Result<SignedFacts> verify_signature(std::string_view data, const std::string& signature,
                                     const std::string& pubkey) {
  Result<Parsed> p = parse(signature, pubkey);
  if (!p) return fail(p.error());
  const auto* d = reinterpret_cast<const unsigned char*>(data.data());
  if (!p->prehashed)
    return conclude(*p, crypto_sign_verify_detached(p->signature(), d, data.size(), p->public_key()) == 0);
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  crypto_generichash_update(&state, d, data.size());
  return conclude(*p, verify_digest(*p, state));
}

Result<SignedFacts> verify_signature_file(const std::filesystem::path& file, const std::string& signature,
                                          const std::string& pubkey) {
  Result<Parsed> p = parse(signature, pubkey);
  if (!p) return fail(p.error());
  Fd in{open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (in.fd < 0 || fstat(in.fd, &st) != 0)
    return fail("could not read the update package: " + std::string(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return fail("the update package is not a regular file");
  if (!p->prehashed) {
    // The legacy form signs the bytes themselves: they are mapped, not copied, so memory stays the file's.
    if (st.st_size == 0) return verify_signature({}, signature, pubkey);
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, in.fd, 0);
    if (map == MAP_FAILED)
      return fail("could not read the update package: " + std::string(std::strerror(errno)));
    bool match =
        crypto_sign_verify_detached(p->signature(), static_cast<const unsigned char*>(map),
                                    static_cast<unsigned long long>(st.st_size), p->public_key()) == 0;
    munmap(map, static_cast<std::size_t>(st.st_size));
    return conclude(*p, match);
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    ssize_t n = read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("could not read the update package: " + std::string(std::strerror(errno)));
    if (n == 0) break;
    crypto_generichash_update(&state, buffer.data(), static_cast<unsigned long long>(n));
  }
  return conclude(*p, verify_digest(*p, state));
}

std::string update_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#else
  return "unknown";
#endif
}

}  // namespace corvantis::shell
