#pragma once
// Minisign signatures of update packages and the facts their trusted comment carries. The signature over
// the bytes alone lets any signed package be offered as any release; the trusted comment, signed together
// with it, names the release the bytes were made for. Shared by the update service and the root helper
// that installs a Linux update, so it needs libsodium and nothing of the program.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvantis::shell {

// What a release's trusted comment must name: "version:<v> platform:<p> file:<name>", words separated by
// spaces or tabs. Other words (minisign's own "timestamp:…", say) are passed over; a fact named twice or
// missing refuses the signature.
struct SignedFacts {
  std::string version;   // as in the manifest, without a leading "v"
  std::string platform;  // a platform key of the manifest, "linux-x86_64"
  std::string file;      // the last segment of the package's address
  bool operator==(const SignedFacts&) const = default;
};
std::string trusted_comment(const SignedFacts& facts);
Result<SignedFacts> read_signed_facts(std::string_view comment);

// The facts when `signature` (Base64 of a minisign signature file) signs `data`, and its trusted comment,
// with `pubkey` (Base64 of a minisign public-key file); else why not.
Result<SignedFacts> verify_signature(std::string_view data, const std::string& signature,
                                     const std::string& pubkey);
// The same over a file's bytes, read as they are hashed rather than held whole.
Result<SignedFacts> verify_signature_file(const std::filesystem::path& file, const std::string& signature,
                                          const std::string& pubkey);

// The machine part of this build's platform keys: "x86_64", "aarch64".
std::string update_arch();

}  // namespace corvantis::shell
