#include "shell/services/version_order.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace corvantis::shell {
namespace {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};

bool numeric(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<SemVer> parse_semver(const std::string& text) {
  std::string core = text, pre;
  bool has_pre = false;
  if (auto plus = core.find('+'); plus != std::string::npos) core.resize(plus);
  if (auto dash = core.find('-'); dash != std::string::npos)
    pre = core.substr(dash + 1), core.resize(dash), has_pre = true;
  SemVer v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t end = i < 2 ? core.find('.', start) : core.size();
    if (end == std::string::npos) return std::nullopt;
    std::string n = core.substr(start, end - start);
    if (!numeric(n) || n.size() > 18 || (n.size() > 1 && n[0] == '0')) return std::nullopt;
    *parts[i] = std::stoull(n);
    start = end + 1;
  }
  if (has_pre) {
    if (pre.empty()) return std::nullopt;
    std::size_t s = 0;
    for (;;) {
      std::size_t e = pre.find('.', s);
      std::string id = pre.substr(s, e == std::string::npos ? std::string::npos : e - s);
      if (id.empty() ||
          id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
              std::string::npos)
        return std::nullopt;
      v.pre.push_back(id);
      if (e == std::string::npos) break;
      s = e + 1;
    }
  }
  return v;
}

}  // namespace

bool is_semantic_version(const std::string& text) { return parse_semver(text).has_value(); }

std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  auto x = parse_semver(a), y = parse_semver(b);
  if (!x || !y) return std::nullopt;
  auto cmp = [](auto p, auto q) { return p < q ? -1 : p > q ? 1 : 0; };
  if (int c = cmp(std::tie(x->major, x->minor, x->patch), std::tie(y->major, y->minor, y->patch))) return c;
  // A pre-release ranks below its release; identifiers compare numerically or as text, numbers first.
  if (x->pre.empty() != y->pre.empty()) return x->pre.empty() ? 1 : -1;
  if (x->pre.empty()) return 0;
  for (std::size_t i = 0; i < std::min(x->pre.size(), y->pre.size()); ++i) {
    const auto &p = x->pre[i], &q = y->pre[i];
    bool pn = numeric(p), qn = numeric(q);
    if (pn && qn) {
      if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
      if (int c = p.compare(q)) return c < 0 ? -1 : 1;
    } else if (pn != qn) {
      return pn ? -1 : 1;
    } else if (int c = p.compare(q)) {
      return c < 0 ? -1 : 1;
    }
  }
  return cmp(x->pre.size(), y->pre.size());
}

}  // namespace corvantis::shell
