#pragma once
// The glob matcher of the file tools.
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::agent {

// A prepared glob: trimmed, "\" turned into "/", lower-cased. "*" is any run without "/", "**" any run
// at all (a "/" right after it belongs to it), "?" one character other than "/".
struct GlobPattern {
  std::u32string chars;
  bool has_slash = false;
};
GlobPattern compile_glob(std::string_view text);
// Tests the relative path when the pattern has a "/", else the file name; both lower-cased.
bool glob_matches_path(const GlobPattern& pattern, std::string_view file_name,
                       std::string_view relative_path);
// Whole-text match in time proportional to pattern length times text length.
bool glob_match(std::u32string_view pattern, std::u32string_view text);

namespace glob_detail {

enum class Tok : unsigned char { Lit, Any, Star, DoubleStar };
struct Token {
  Tok kind;
  char32_t ch;
};

inline std::vector<Token> tokenize(std::u32string_view p) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < p.size();) {
    if (p[i] == U'*' && i + 1 < p.size() && p[i + 1] == U'*') {
      out.push_back({Tok::DoubleStar, 0});
      i += 2;
      if (i < p.size() && p[i] == U'/') ++i;  // "**/" may match no folder at all
    } else if (p[i] == U'*') {
      out.push_back({Tok::Star, 0}), ++i;
    } else if (p[i] == U'?') {
      out.push_back({Tok::Any, 0}), ++i;
    } else {
      out.push_back({Tok::Lit, p[i]}), ++i;
    }
  }
  return out;
}

// Every pattern position that can be reached from those set, by stars matching nothing.
inline void close_over_stars(const std::vector<Token>& toks, std::vector<char>& s) {
  for (std::size_t i = 0; i < toks.size(); ++i)
    if (s[i] && (toks[i].kind == Tok::Star || toks[i].kind == Tok::DoubleStar)) s[i + 1] = 1;
}

// The set of pattern positions reachable after each text character: one pass, no backtracking.
template <typename Text>
bool match_tokens(const std::vector<Token>& toks, const Text& text) {
  const std::size_t n = toks.size();
  std::vector<char> cur(n + 1, 0), next(n + 1, 0);
  cur[0] = 1;
  close_over_stars(toks, cur);
  for (std::size_t t = 0; t < text.size(); ++t) {
    const auto c =
        static_cast<char32_t>(static_cast<std::make_unsigned_t<typename Text::value_type>>(text[t]));
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!cur[i]) continue;
      switch (toks[i].kind) {
        case Tok::Lit:
          if (toks[i].ch == c) next[i + 1] = 1, any = true;
          break;
        case Tok::Any:
          if (c != U'/') next[i + 1] = 1, any = true;
          break;
        case Tok::Star:
          if (c != U'/') next[i] = 1, any = true;
          break;
        case Tok::DoubleStar:
          next[i] = 1, any = true;
          break;
      }
    }
    if (!any) return false;
    close_over_stars(toks, next);
    cur.swap(next);
  }
  return cur[n] != 0;
}

}  // namespace glob_detail
}  // namespace corvantis::agent
