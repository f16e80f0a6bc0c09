#include "agent/command_guard.h"

#include <array>
#include <vector>

#include "agent/text.h"
#include "agent/words.h"

namespace corvantis::agent {
namespace {

bool contains(std::string_view t, std::string_view part) { return t.find(part) != std::string_view::npos; }

// Lower case, and every white space character (line breaks and tabs included) a plain space, so that
// a line break cannot hide a verb from its target.
std::string normalise(std::string_view command) {
  return " " + white_space_to_spaces(text::to_lower(text::lossy_utf8(command))) + " ";
}

std::vector<std::string_view> words(std::string_view t) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    std::size_t start = i;
    while (i < t.size() && t[i] != ' ') ++i;
    if (i > start) out.push_back(t.substr(start, i - start));
  }
  return out;
}

bool only_slashes_and_stars(std::string_view w) {
  if (w.empty()) return false;
  for (char c : w)
    if (c != '/' && c != '*') return false;
  return true;
}

// A word that switches on recursion: any abbreviation of -Recurse ("-r", "-re", ..., also with a
// ":$true" value), rm's --recursive, or a bundle of rm's one-letter flags that holds r (-r, -rf, -fr).
bool recursion_word(std::string_view w, bool rm_present) {
  std::string_view name = w.substr(0, w.find(':'));
  constexpr std::string_view recurse = "-recurse";
  if (name.size() >= 2 && recurse.substr(0, name.size()) == name) return true;
  if (!rm_present) return false;
  if (w == "--recursive") return true;
  if (w.size() < 2 || w[0] != '-' || w[1] == '-') return false;
  bool has_r = false;
  for (char c : w.substr(1)) {
    if (c < 'a' || c > 'z') return false;
    has_r = has_r || c == 'r';
  }
  return has_r;
}

bool recursive(std::string_view t) {
  if (contains(t, "-recurse") || contains(t, " /s")) return true;
  bool rm_present = contains(t, " rm ");
  for (auto w : words(t))
    if (recursion_word(w, rm_present)) return true;
  return false;
}

}  // namespace

bool is_drive_or_profile_target(std::string_view t, std::string_view verb) {
  for (std::size_t at = t.find(verb); at != std::string_view::npos; at = t.find(verb, at + 1)) {
    std::string_view target;
    for (auto w : words(t.substr(at + verb.size()))) {
      // Options ("-Force", "/s") are skipped; "/" and "/*" are the root, not options.
      if (w[0] == '-' || (w[0] == '/' && !only_slashes_and_stars(w))) continue;
      target = w;
      break;
    }
    if (target.empty()) continue;
    while (!target.empty() && (target.front() == '\'' || target.front() == '"')) target.remove_prefix(1);
    while (!target.empty() && (target.back() == '\'' || target.back() == '"')) target.remove_suffix(1);
    if (target.empty()) continue;
    std::string_view stem = target;
    while (!stem.empty() && (stem.back() == '*' || stem.back() == '/' || stem.back() == '\\')) stem.remove_suffix(1);
    // "/", "/*", "\" are the root itself; a bare "*" is only what the current folder holds.
    if (stem.empty()) {
      if (target.find_first_of("/\\") != std::string_view::npos) return true;
      continue;
    }
    if (stem == "~" || stem == "$home" || stem == "${home}" || stem == "%userprofile%" || stem == "$env:userprofile")
      return true;
    if (stem.size() == 2 && stem[1] == ':') return true;
  }
  return false;
}

std::optional<std::string> blocked_command_reason(std::string_view command) {
  const std::string t = normalise(command);
  if (contains(t, " format ") && (contains(t, ": ") || contains(t, ":\\") || contains(t, " /fs")))
    return "formatting a drive";
  for (auto tool : {" diskpart", " bcdedit", " mkfs", "cipher /w", " dd if="})
    if (contains(t, tool)) return "a disk or boot tool";
  for (auto stop : {" shutdown ", "stop-computer", "restart-computer"})
    if (contains(t, stop)) return "shutting down or restarting the computer";
  for (auto wipe : {"rm -rf / ", "rm -rf /* ", "rm -rf ~ ", ":(){"})
    if (contains(t, wipe)) return "deleting the whole system";
  constexpr std::array<std::string_view, 7> verbs = {"remove-item ", " rd ", " rmdir ", " del ",
                                                      " rm ",          " ri ", " erase "};
  for (auto verb : verbs) {
    if (!is_drive_or_profile_target(t, verb)) continue;
    if (recursive(t)) return "deleting a whole drive or the user profile";
    break;
  }
  if (contains(t, "reg delete hklm") || contains(t, "remove-item hklm:")) return "deleting system registry keys";
  return std::nullopt;
}

}  // namespace corvantis::agent
