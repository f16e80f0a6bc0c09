#include "shell/services/updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "shell/json.h"

namespace corvantis::shell {
namespace {

std::string manifest_text(const Json& o, const char* key) {
  return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : "";
}

Result<Package> read_package(const Json& o) {
  if (!o.contains("url") || !o["url"].is_string())
    return fail("the `url` field was not set on the updater response");
  if (!o.contains("signature") || !o["signature"].is_string())
    return fail("the `signature` field was not set on the updater response");
  return Package{o["url"].get<std::string>(), o["signature"].get<std::string>()};
}

bool is_success(long status) { return status >= 200 && status < 300; }

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

// The last path segment of the package's address, reduced to characters that are safe in a file name.
std::string package_file_name(const std::string& url) {
  std::string path = url;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri) path = g_uri_get_path(uri), g_uri_unref(uri);
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::string safe;
  for (char c : name)
    if (g_ascii_isalnum(c) || c == '.' || c == '-' || c == '_') safe += c;
  while (!safe.empty() && safe[0] == '.') safe.erase(0, 1);
  return safe.empty() ? "update-installer" : safe;
}

// Where the body goes: kept, or written to a file descriptor; counted against the request's bound either way.
struct Sink {
  const HttpRequest& request;
  std::string body;
  std::uint64_t received = 0;
  bool too_big = false;
  int write_error = 0;
};

class CurlClient : public HttpClient {
 public:
  static size_t write(char* p, size_t size, size_t n, void* d) {
    auto* s = static_cast<Sink*>(d);
    std::size_t length = size * n;
    if (s->received + length > s->request.max_bytes) return s->too_big = true, 0;
    s->received += length;
    if (s->request.sink < 0) return s->body.append(p, length), length;
    for (std::size_t done = 0; done < length;) {
      ssize_t w = ::write(s->request.sink, p + done, length - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return s->write_error = errno, 0;
      done += static_cast<std::size_t>(w);
    }
    return length;
  }
  CurlClient() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }
  Result<HttpAnswer> get(const HttpRequest& request) override {
    const std::string& url = request.url;
    CURL* curl = curl_easy_init();
    if (!curl) return fail("could not start an HTTP request");
    Sink sink{request, {}};
    curl_slist* list = nullptr;
    for (auto& [k, v] : request.headers) list = curl_slist_append(list, (k + ": " + v).c_str());
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may move to another https address, never down to plain http.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // A slow trickle keeps above the low-speed limit for ever; the whole request has its own end.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, request.time_limit.count())));
    // A declared length over the bound is refused before the body; the write callback bounds the rest.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlClient::write);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    if (sink.too_big || rc == CURLE_FILESIZE_EXCEEDED)
      return fail("the answer from " + url + " is too large", kTooLarge);
    if (sink.write_error)
      return fail("could not save the answer from " + url + ": " + std::strerror(sink.write_error));
    if (rc != CURLE_OK)
      return fail("error sending request for url (" + url +
                  "): " + (error[0] ? std::string(error) : curl_easy_strerror(rc)));
    return HttpAnswer{status, std::move(sink.body)};
  }
};

}  // namespace

std::shared_ptr<HttpClient> curl_http_client() { return std::make_shared<CurlClient>(); }

std::vector<std::string> default_update_targets() {
  const std::string arch = update_arch();
#ifdef _WIN32
  // This copy came from the .exe installer.
  return {"windows-" + arch + "-nsis", "windows-" + arch};
#else
  return {"linux-" + arch};
#endif
}

Result<void> check_update_address(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return fail("not a valid update address: " + url, kRefusedAddress);
  std::string scheme = g_uri_get_scheme(uri);
  std::string host = g_uri_get_host(uri) ? lower(g_uri_get_host(uri)) : "";
  g_uri_unref(uri);
  if (scheme == "https") return {};
  // Only a name that cannot be anything else: "localhost" or an address literal of the loopback range.
  // A host name that merely starts like one ("127.0.0.1.example") is resolved elsewhere.
  bool loopback = host == "localhost";
  if (GInetAddress* address = g_inet_address_new_from_string(host.c_str())) {
    loopback = g_inet_address_get_is_loopback(address);
    g_object_unref(address);
  }
  if (scheme == "http" && loopback) return {};
  return fail("refusing to fetch an update over " + scheme + " (only https is allowed): " + url,
              kRefusedAddress);
}

Result<Manifest> read_manifest(const std::string& body) {
  Json o = Json::parse(body, nullptr, false);
  if (o.is_discarded() || !o.is_object()) return fail("the updater response is not a JSON object");
  Manifest m;
  if (!o.contains("version") || !o["version"].is_string())
    return fail("the `version` field was not set on the updater response");
  m.version = o["version"].get<std::string>();
  if (!m.version.empty() && m.version[0] == 'v') m.version.erase(0, 1);
  if (!is_semantic_version(m.version))
    return fail("the `version` field is not a semantic version: " + o["version"].get<std::string>());
  m.notes = manifest_text(o, "notes");
  m.pub_date = manifest_text(o, "pub_date");
  if (o.contains("platforms")) {
    if (!o["platforms"].is_object())
      return fail("the `platforms` field of the updater response is not an object");
    for (auto& [key, entry] : o["platforms"].items()) {
      if (!entry.is_object())
        return fail("the platform `" + key + "` of the updater response is not an object");
      Result<Package> p = read_package(entry);
      if (!p) return fail(p.error());
      m.platforms[key] = std::move(*p);
    }
  } else {
    Result<Package> p = read_package(o);
    if (!p) return fail(p.error());
    m.platforms[""] = std::move(*p);
  }
  return m;
}

Result<Release> choose_package(const Manifest& m, const std::vector<std::string>& targets) {
  Release r{m.version, m.notes, m.pub_date, {}, {}, {}};
  if (auto single = m.platforms.find(""); single != m.platforms.end()) {
    r.url = single->second.url, r.signature = single->second.signature;
    return r;
  }
  for (const auto& key : targets) {
    auto it = m.platforms.find(key);
    if (it == m.platforms.end()) continue;
    r.url = it->second.url, r.signature = it->second.signature, r.platform = key;
    return r;
  }
  std::string tried;
  for (const auto& key : targets) tried += (tried.empty() ? "" : ", ") + key;
  return fail("none of the platforms " + tried +
              " were found in the `platforms` object of the updater response");
}

Result<std::optional<Release>> Updater::check(const Headers& page_headers) const {
  Headers headers = {{"Accept", "application/json"}};
  headers.insert(headers.end(), page_headers.begin(), page_headers.end());
  const auto deadline = std::chrono::steady_clock::now() + options_.bounds.check_time;
  std::optional<std::string> remembered;
  std::optional<Manifest> found;
  for (const auto& endpoint : options_.config.endpoints) {
    if (auto allowed = check_update_address(endpoint); !allowed) {
      remembered = allowed.error().text;
      continue;
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      remembered = "the update check ran out of time";
      break;
    }
    auto answer = options_.http->get({endpoint, headers, options_.bounds.manifest_bytes, left});
    if (!answer) {
      remembered =
          answer.error().code == kTooLarge ? "the updater response is too large" : answer.error().text;
      continue;
    }
    HttpAnswer& ok = *answer;
    if (ok.status == 204) return std::optional<Release>();  // no update; later endpoints are not asked
    if (!is_success(ok.status)) {
      std::fprintf(stderr, "update endpoint %s answered %ld\n", endpoint.c_str(), ok.status);
      continue;
    }
    auto manifest = read_manifest(ok.body);
    if (!manifest) {
      remembered = manifest.error().text;
      continue;
    }
    found = std::move(*manifest);
    break;
  }
  if (!found) return fail(remembered.value_or("Could not fetch a valid release JSON from the remote"));
  auto order = compare_versions(found->version, options_.current_version);
  if (!order || *order <= 0) return std::optional<Release>();
  auto release = choose_package(*found, options_.targets);
  if (!release) return fail(release.error());
  return std::optional<Release>(std::move(*release));
}

namespace {
std::string this_build(const std::vector<std::string>& targets) {
  std::string keys;
  for (const auto& key : targets) keys += (keys.empty() ? "" : " or ") + key;
  return keys;
}
}  // namespace

Result<void> Updater::check_facts(const Release& release, const SignedFacts& facts) const {
  if (facts.version != release.version)
    return fail("the update signature was made for version " + facts.version + ", not " + release.version);
  auto order = compare_versions(facts.version, options_.current_version);
  if (!order || *order <= 0)
    return fail("the signed version " + facts.version + " is not newer than the running version " +
                options_.current_version);
  const auto& targets = options_.targets;
  bool platform_ok = release.platform.empty()
                         ? std::find(targets.begin(), targets.end(), facts.platform) != targets.end()
                         : facts.platform == release.platform;
  if (!platform_ok)
    return fail("the update signature was made for the platform " + facts.platform + ", not " +
                (release.platform.empty() ? this_build(targets) : release.platform));
  std::string file = package_file_name(release.url);
  if (facts.file != file)
    return fail("the update signature was made for the file " + facts.file + ", not " + file);
  return {};
}

Result<Download> Updater::download(const Release& release, const Headers& page_headers) const {
  if (auto allowed = check_update_address(release.url); !allowed) return fail(allowed.error());
  Headers headers = {{"Accept", "application/octet-stream"}};
  headers.insert(headers.end(), page_headers.begin(), page_headers.end());
  std::error_code ec;
  std::filesystem::create_directories(options_.download_root, ec);
  std::string pattern = (options_.download_root / "corvantis-update-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return fail("could not make a folder for the update: " + std::string(std::strerror(errno)));
  const std::filesystem::path folder = pattern;
  // A package that fails takes its folder with it.
  auto failed = [&](Error e) -> Result<Download> {
    std::filesystem::remove_all(folder, ec);
    return fail(std::move(e));
  };
  Download d{folder / package_file_name(release.url), {}, release.signature};
  int fd = open(d.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failed({"", "could not save the update package to " + d.file.string()});
  auto answer = options_.http->get(
      {release.url, headers, options_.bounds.package_bytes, options_.bounds.download_time, fd});
  bool closed = close(fd) == 0;
  if (!answer) return failed(answer.error());
  if (!is_success(answer->status))
    return failed({"", "Download request failed with status: " + std::to_string(answer->status)});
  if (!closed) return failed({"", "could not save the update package to " + d.file.string()});
  auto facts = verify_signature_file(d.file, release.signature, options_.config.pubkey);
  if (!facts) return failed(facts.error());
  if (auto fits = check_facts(release, *facts); !fits) return failed(fits.error());
  d.facts = std::move(*facts);
  return d;
}

Result<AfterInstall> Updater::install(const Download& download) const {
  auto after = install_package(*options_.installer, download.file, download.facts.platform,
                               download.signature, options_.config.install_mode);
  // A Windows installer runs from its file once the program has exited: its folder stays. Any other end
  // (a Debian package installed or refused, an installer that did not start) leaves nothing behind; another
  // try downloads and verifies the package again.
  if (!after || *after == AfterInstall::KeepRunning) discard(download);
  return after;
}

void discard(const Download& download) {
  std::error_code ec;
  std::filesystem::remove_all(download.file.parent_path(), ec);
}

}  // namespace corvantis::shell
