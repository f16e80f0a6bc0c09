#pragma once
// The update service: asks the release endpoints for a manifest, picks this platform's package, downloads
// it to a file, checks its signature and the release it names against the configured key and the running
// version, and hands it to the platform's installer.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/deep_link_update.h"
#include "shell/services/version_order.h"
#include "shell/services/update_installer.h"
#include "shell/services/update_signature.h"

namespace corvantis::shell {

// Sent to the page that asked for an install, {"id": the update's id, "asks_password": flag}, when the
// verified package is handed to the installer: from then on the install is the installer's (on Linux,
// pkexec asks for an administrator's password and apt-get runs while the call waits).
inline constexpr const char* kUpdateInstallingEvent = "shell:updater-installing";

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// One GET within its bounds: a body longer than max_bytes fails it as it arrives (code "too_large"), and
// so does a request still running after time_limit. With a sink the body is written to that file
// descriptor as it arrives and the answer's body stays empty.
struct HttpRequest {
  std::string url;
  Headers headers;
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds time_limit{0};
  int sink = -1;
};
inline constexpr const char* kTooLarge = "too_large";

// The error text when the request itself failed (no connection, time-out, refused protocol, too large).
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Result<HttpAnswer> get(const HttpRequest& request) = 0;
};
std::shared_ptr<HttpClient> curl_http_client();

struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // of this platform's package
  std::string signature;  // Base64 of the package's minisign signature file
  std::string platform;   // the manifest's key it was found under; empty for a single-package manifest
};

// How much an update may take: the manifest's and the package's sizes, and the time of the whole check
// (every endpoint asked) and of the whole download.
struct UpdateBounds {
  std::uint64_t manifest_bytes = 4u << 20;
  std::uint64_t package_bytes = 2048ull << 20;
  std::chrono::milliseconds check_time = std::chrono::minutes(1);
  std::chrono::milliseconds download_time = std::chrono::hours(1);
};

// A downloaded package whose signature and signed facts were checked: the file in a private folder of its
// own, the facts, and the signature that the Linux installer checks again on its side.
struct Download {
  std::filesystem::path file;
  SignedFacts facts;
  std::string signature;
};

struct UpdaterOptions {
  config::UpdateConfig config;
  std::string current_version;
  std::vector<std::string> targets;  // platform keys, most specific first
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<Installer> installer;
  std::filesystem::path download_root;  // a private folder is made under it for each package
  UpdateBounds bounds;
};

// The platform keys of this build: "<os>-<arch>" after the installer-specific "<os>-<arch>-<kind>" where
// the copy came from an installer that marks itself.
std::vector<std::string> default_update_targets();

// Passes when the address may be fetched: https, or plain http to a loopback test server; else fails with
// "refused_address" and the reason.
inline constexpr const char* kRefusedAddress = "refused_address";
Result<void> check_update_address(const std::string& url);

struct Package {
  std::string url, signature;
};
struct Manifest {
  std::string version, notes, pub_date;
  std::map<std::string, Package> platforms;  // a single-package manifest serves every key: ""
};

// Reads a manifest; the error when it does not read.
Result<Manifest> read_manifest(const std::string& body);
// This platform's package from the manifest, by the keys in order; the error names the keys tried.
Result<Release> choose_package(const Manifest& manifest, const std::vector<std::string>& targets);

class Updater {
 public:
  explicit Updater(UpdaterOptions options) : options_(std::move(options)) {}

  // A newer release, nothing when there is none, or the error.
  Result<std::optional<Release>> check(const Headers& headers) const;
  // The package, written to its file as it arrives and verified there: signed with the configured key, for
  // this release, this platform and this file, and newer than the running version.
  Result<Download> download(const Release& release, const Headers& headers) const;
  // Hands a verified package to the installer; says whether the program must now exit. The package and
  // its folder are gone afterwards, unless a started Windows installer still needs them.
  Result<AfterInstall> install(const Download& download) const;

  const UpdaterOptions& options() const { return options_; }

 private:
  // The signed facts name this release, this platform and this file, and a version newer than the running
  // one.
  Result<void> check_facts(const Release& release, const SignedFacts& facts) const;
  UpdaterOptions options_;
};

// Removes a downloaded package's folder.
void discard(const Download& download);

}  // namespace corvantis::shell
