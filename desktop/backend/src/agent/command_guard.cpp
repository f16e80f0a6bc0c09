#include "agent/command_guard.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/text.h"
#include "agent/words.h"
#include "shell/json.h"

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

// rm's --recursive as GNU rm takes it: also shortened, as long as nothing else begins the same way
// ("--r", "--rec", ...).
bool rm_recursive_option(std::string_view w) {
  constexpr std::string_view recursive = "--recursive";
  return w.size() >= 3 && w.size() <= recursive.size() && recursive.substr(0, w.size()) == w;
}

// A word that switches on recursion: any abbreviation of -Recurse ("-r", "-re", ..., also with a
// ":$true" value), rm's --recursive, or a bundle of rm's one-letter flags that holds r (-r, -rf, -fr).
bool recursion_word(std::string_view w, bool rm_present) {
  std::string_view name = w.substr(0, w.find(':'));
  constexpr std::string_view recurse = "-recurse";
  if (name.size() >= 2 && recurse.substr(0, name.size()) == name) return true;
  if (!rm_present) return false;
  if (rm_recursive_option(w)) return true;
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

// ---- The shell reading -------------------------------------------------------------------------------

// One word of a simple command after quote removal; opaque when part of it is only known once the shell
// has run something (a command substitution, a variable other than HOME).
struct ShellWord {
  std::string text;
  bool opaque = false;
  bool quoted = false;  // some of it was quoted or escaped (a here-document's delimiter then stops expansion)
};

struct Redirection {
  std::string op;
  ShellWord target;
};

struct SimpleCommand {
  std::vector<ShellWord> words;
  std::vector<Redirection> redirections;
};

// An account's home folder from the password database (the guard runs on several threads at once, so
// the reentrant lookups); the effective user's own without a name. Empty when there is none.
std::string account_home(const std::string* user = nullptr) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int err = user ? ::getpwnam_r(user->c_str(), &entry, buffer.data(), buffer.size(), &found)
                         : ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
  }
}

std::string home_variable() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

// The home folder as the shell expands "~" and "$HOME": $HOME, else the account's own folder.
std::string home_folder() {
  std::string home = home_variable();
  return home.empty() ? account_home() : home;
}

bool identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifier_char(char c) { return identifier_start(c) || (c >= '0' && c <= '9'); }

// Splits a command into the simple commands bash would run, nested ones (subshells, substitutions) included.
class ShellReader {
 public:
  explicit ShellReader(std::string_view text) : s_(text), home_(home_folder()) {}

  std::vector<SimpleCommand> read() {
    list('\0');
    return std::move(commands_);
  }

 private:
  char at(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }

  // A here-document announced on the current line; its body follows the line's end.
  struct HereDocument {
    std::string delimiter;
    bool strip_tabs = false;  // <<-
    bool expands = true;      // an unquoted delimiter: $(...) and `...` in the body still run
  };

  // The bodies of the here-documents of the line just ended. Their text is data, never commands, except
  // for the substitutions of a body whose delimiter was not quoted.
  void here_document_bodies() {
    std::vector<HereDocument> documents;
    documents.swap(pending_);
    for (const HereDocument& doc : documents) {
      while (i_ < s_.size()) {
        const std::size_t line_end = std::min(s_.find('\n', i_), s_.size());
        std::string_view line = s_.substr(i_, line_end - i_);
        if (doc.strip_tabs) line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
        if (line == doc.delimiter) {
          i_ = line_end + 1;
          break;
        }
        std::size_t k = i_;
        bool nested = false;
        while (doc.expands && k < line_end && !nested) {
          if (s_[k] == '\\') {
            k += 2;
          } else if (s_[k] == '`' || (s_[k] == '$' && at(k + 1) == '(')) {
            i_ = k + (s_[k] == '`' ? 1 : 2);
            list(s_[k] == '`' ? '`' : ')');
            nested = true;  // the substitution may have ended on a later line: go on from where it did
          } else {
            ++k;
          }
        }
        if (!nested) i_ = line_end + 1;
      }
    }
  }

  // Reads simple commands up to `stop` (")" of a subshell or substitution, "`", or the end).
  void list(char stop) {
    SimpleCommand cmd;
    ShellWord word;
    bool in_word = false;
    std::optional<std::string> redirect;
    auto end_word = [&] {
      if (!in_word) return;
      if (redirect && (*redirect == "<<" || *redirect == "<<-"))
        pending_.push_back({word.text, *redirect == "<<-", !word.quoted});
      if (redirect)
        cmd.redirections.push_back({*redirect, std::move(word)});
      else
        cmd.words.push_back(std::move(word));
      redirect.reset();
      word = {};
      in_word = false;
    };
    auto end_command = [&] {
      end_word();
      if (!cmd.words.empty() || !cmd.redirections.empty()) commands_.push_back(std::move(cmd));
      cmd = {};
    };
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (stop != '\0' && c == stop) {
        ++i_;
        end_command();
        return;
      }
      switch (c) {
        case ' ':
        case '\t':
        case '\r':
          end_word();
          ++i_;
          break;
        case '&':
          if (at(i_ + 1) == '>') {  // &> and &>> send both streams to a file
            end_word();
            i_ += at(i_ + 2) == '>' ? 3 : 2;
            redirect = ">";
            break;
          }
          [[fallthrough]];
        case ';':
        case '|':
        case ')':
          end_command();
          ++i_;
          break;
        case '\n':
          end_command();
          ++i_;
          if (!pending_.empty()) here_document_bodies();
          break;
        case '(':
          end_command();
          ++i_;
          list(')');
          break;
        case '<':
        case '>': {
          // A number right before the operator names a stream, not a word.
          if (in_word && !word.opaque && !word.text.empty() &&
              word.text.find_first_not_of("0123456789") == std::string::npos) {
            word = {};
            in_word = false;
          }
          end_word();
          std::size_t j = i_ + 1;
          while (j < s_.size() && (s_[j] == '<' || s_[j] == '>' || s_[j] == '&' || s_[j] == '|')) ++j;
          if (s_.substr(i_, j - i_) == "<<" && at(j) == '-') ++j;
          redirect = std::string(s_.substr(i_, j - i_));
          i_ = j;
          break;
        }
        case '#':
          if (in_word) {
            word.text += c;
            ++i_;
          } else {
            while (i_ < s_.size() && s_[i_] != '\n') ++i_;
          }
          break;
        case '\\':
          if (at(i_ + 1) != '\n' && i_ + 1 < s_.size()) {
            word.text += s_[i_ + 1];
            word.quoted = true;
            in_word = true;
          }
          i_ += 2;
          break;
        case '\'': {
          const std::size_t close = s_.find('\'', i_ + 1);
          const std::size_t end = close == std::string_view::npos ? s_.size() : close;
          word.text.append(s_.substr(i_ + 1, end - i_ - 1));
          word.quoted = true;
          in_word = true;
          i_ = end + 1;
          break;
        }
        case '"':
          ++i_;
          double_quoted(word);
          word.quoted = true;
          in_word = true;
          break;
        case '`':
          ++i_;
          list('`');
          word.opaque = true;
          in_word = true;
          break;
        case '$':
          if (dollar(word, false))
            in_word = true;
          else
            end_word();
          break;
        default:
          word.text += c;
          in_word = true;
          ++i_;
      }
    }
    end_command();
  }

  void double_quoted(ShellWord& word) {
    while (i_ < s_.size() && s_[i_] != '"') {
      const char c = s_[i_];
      if (c == '\\' && i_ + 1 < s_.size() &&
          std::string_view("$`\"\\\n").find(s_[i_ + 1]) != std::string_view::npos) {
        if (s_[i_ + 1] != '\n') word.text += s_[i_ + 1];
        i_ += 2;
      } else if (c == '`') {
        ++i_;
        list('`');
        word.opaque = true;
      } else if (c == '$') {
        dollar(word, true);
      } else {
        word.text += c;
        ++i_;
      }
    }
    ++i_;  // the closing quote
  }

  // HOME itself, or HOME through an operator that gives it unchanged while it is set and not empty:
  // ${HOME-x}, ${HOME:-x}, ${HOME=x}, ${HOME:=x}, ${HOME?x}, ${HOME:?x}, and ${HOME%/}, ${HOME%%/}
  // (a home never ends in "/" that normalising would not remove).
  static bool names_home(std::string_view name) {
    if (name.rfind("HOME", 0) != 0) return false;
    std::string_view op = name.substr(4);
    if (op.empty() || op == "%/" || op == "%%/") return true;
    if (op[0] == ':') op.remove_prefix(1);
    return !op.empty() && (op[0] == '-' || op[0] == '=' || op[0] == '?');
  }

  // An expansion at "$". False when it was an unquoted $IFS, which splits the word.
  bool dollar(ShellWord& word, bool quoted) {
    const char next = at(i_ + 1);
    if (next == '(') {
      i_ += 2;
      list(')');
      word.opaque = true;
      return true;
    }
    if (next == '\'' && !quoted) {
      i_ += 2;
      ansi_c_quoted(word);
      word.quoted = true;
      return true;
    }
    if (next == '"' && !quoted) {  // $"..." is a translated string: as "..."
      i_ += 2;
      double_quoted(word);
      word.quoted = true;
      return true;
    }
    std::string name;
    bool plain = true;
    if (next == '{') {
      const std::size_t close = s_.find('}', i_ + 2);
      const std::size_t end = close == std::string_view::npos ? s_.size() : close;
      name = std::string(s_.substr(i_ + 2, end - i_ - 2));
      i_ = end + 1;
    } else if (identifier_start(next)) {
      std::size_t j = i_ + 1;
      while (j < s_.size() && identifier_char(s_[j])) ++j;
      name = std::string(s_.substr(i_ + 1, j - i_ - 1));
      i_ = j;
    } else if (next != '\0' && std::string_view("?#@*!$-0123456789").find(next) != std::string_view::npos) {
      name = std::string(1, next);
      i_ += 2;
      plain = false;
    } else {
      word.text += '$';
      ++i_;
      return true;
    }
    if (plain && names_home(name) && !home_.empty()) {
      word.text += home_;
    } else if (plain && name == "IFS" && !quoted) {
      return false;
    } else {
      word.text += "${" + name + "}";
      word.opaque = true;
    }
    return true;
  }

  // $'...': the escapes of C strings. Bash ends the string at an escape that makes a NUL: the rest of it,
  // up to the closing quote, is dropped.
  void ansi_c_quoted(ShellWord& word) {
    const std::size_t start = word.text.size();
    auto digits = [&](int base, int most) {
      unsigned long value = 0;
      int n = 0;
      while (n < most && i_ < s_.size()) {
        const char d = s_[i_];
        int v = d >= '0' && d <= '9'   ? d - '0'
                : d >= 'a' && d <= 'f' ? d - 'a' + 10
                : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                       : 99;
        if (v >= base) break;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(v);
        ++i_;
        ++n;
      }
      return value;
    };
    while (i_ < s_.size() && s_[i_] != '\'') {
      if (s_[i_] != '\\' || i_ + 1 >= s_.size()) {
        word.text += s_[i_++];
        continue;
      }
      const char e = s_[i_ + 1];
      i_ += 2;
      switch (e) {
        case 'a':
          word.text += '\a';
          break;
        case 'b':
          word.text += '\b';
          break;
        case 'e':
        case 'E':
          word.text += '\x1b';
          break;
        case 'f':
          word.text += '\f';
          break;
        case 'n':
          word.text += '\n';
          break;
        case 'r':
          word.text += '\r';
          break;
        case 't':
          word.text += '\t';
          break;
        case 'v':
          word.text += '\v';
          break;
        case 'x':
          word.text += static_cast<char>(digits(16, 2));
          break;
        case 'u':
          text::append_utf8(word.text, static_cast<char32_t>(digits(16, 4)));
          break;
        case 'U':
          text::append_utf8(word.text, static_cast<char32_t>(digits(16, 8)));
          break;
        case 'c':
          if (i_ < s_.size()) word.text += static_cast<char>(s_[i_++] & 0x1F);
          break;
        default:
          if (e >= '0' && e <= '7') {
            --i_;
            word.text += static_cast<char>(digits(8, 3));
          } else {
            word.text += e;  // \\ \' \" \? and anything else stand for themselves
          }
      }
    }
    if (const std::size_t nul = word.text.find('\0', start); nul != std::string::npos) word.text.resize(nul);
    ++i_;  // the closing quote
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string home_;
  std::vector<SimpleCommand> commands_;
  std::vector<HereDocument> pending_;
};

// A target as an absolute path with ".", "..", repeated "/" and a trailing "*" resolved lexically, "~",
// "~user" and the home expanded; nothing for a relative or partly unknown target.
std::optional<std::string> normalised_target(const ShellWord& word) {
  if (word.opaque) return std::nullopt;
  std::string t = word.text;
  if (!t.empty() && t[0] == '~') {
    const std::size_t slash = std::min(t.find('/'), t.size());
    const std::string user = t.substr(1, slash - 1);
    std::string home;
    home = user.empty() ? home_folder() : account_home(&user);
    if (home.empty()) return std::nullopt;
    t = home + t.substr(slash);
  }
  if (t.empty() || t[0] != '/') return std::nullopt;
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= t.size()) {
    const std::size_t end = std::min(t.find('/', start), t.size());
    const std::string segment = t.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  // "x/*" is everything x holds: as much as x itself.
  if (!segments.empty() && segments.back().find_first_not_of('*') == std::string::npos) segments.pop_back();
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

bool is_system_folder(const std::string& path) {
  static const std::array<std::string_view, 16> kFolders = {
      "/",      "/bin",    "/boot", "/dev",  "/etc",  "/home", "/lib", "/lib32",
      "/lib64", "/libx32", "/proc", "/root", "/sbin", "/sys",  "/usr", "/var"};
  for (auto f : kFolders)
    if (path == f) return true;
  return false;
}

// Both the home $HOME names and the account's own: either may be the one a target spells out.
bool is_home_folder(const std::string& path) {
  for (const std::string& home : {home_variable(), account_home()})
    if (auto normal = normalised_target({home}); !home.empty() && normal && *normal == path) return true;
  return false;
}

// A disk, partition or memory device, named as the kernel names block devices. Serial ports, terminals,
// the kernel log and the data sources under /dev are ordinary work (G-code to a printer, a console).
bool is_disk_device(const ShellWord& word) {
  auto path = normalised_target(word);
  if (!path || path->rfind("/dev/", 0) != 0) return false;
  const std::string_view name = std::string_view(*path).substr(5);
  for (std::string_view block :
       {"sd", "hd", "vd", "xvd", "nvme", "mmcblk", "md", "dm-", "loop", "sr", "mapper/", "disk/"})
    if (name.rfind(block, 0) == 0) return true;
  return name == "mem" || name == "kmem" || name == "port";
}

std::string base_name(const std::string& word) {
  const std::size_t slash = word.rfind('/');
  return text::to_lower(text::lossy_utf8(slash == std::string::npos ? word : word.substr(slash + 1)));
}

bool is_assignment(const std::string& word) {
  const std::size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0 || !identifier_start(word[0])) return false;
  for (std::size_t k = 1; k < eq; ++k)
    if (!identifier_char(word[k]) && !(k + 1 == eq && word[k] == '+')) return false;
  return true;
}

// The reasons, one for each kind of harm, whichever reading or spelling found it: rm's recursive deletion
// of the root, a system folder or the home is the whole system (as "rm -rf ~" always was); the Windows
// verbs' deletion of a drive or the profile is the drive or profile; a write to a disk device is the
// work of a disk tool.
constexpr const char* kFormat = "formatting a drive";
constexpr const char* kDiskTool = "a disk or boot tool";
constexpr const char* kShutdown = "shutting down or restarting the computer";
constexpr const char* kWholeSystem = "deleting the whole system";
constexpr const char* kWholeDrive = "deleting a whole drive or the user profile";
constexpr const char* kRegistry = "deleting system registry keys";

std::optional<std::string> judge_rm(const std::vector<ShellWord>& words, std::size_t k) {
  bool recursive_flag = false, options_done = false;
  std::optional<std::string> reason;
  for (; k < words.size(); ++k) {
    const std::string& w = words[k].text;
    if (!options_done && w == "--") {
      options_done = true;
      continue;
    }
    if (!options_done && w.size() > 1 && w[0] == '-' && !words[k].opaque) {
      if (rm_recursive_option(w))
        recursive_flag = true;
      else if (w[1] != '-' && w.find_first_of("rR") != std::string::npos)
        recursive_flag = true;
      continue;
    }
    if (reason) continue;
    if (auto path = normalised_target(words[k]); path && (is_system_folder(*path) || is_home_folder(*path)))
      reason = kWholeSystem;
  }
  return recursive_flag ? reason : std::nullopt;
}

// What the reading passes over before the program: words it skips, and the wrappers that run a later
// word as a program. The page classifies shell commands by the same table, so it is data both read.
struct Wrapper {
  std::vector<std::string> valued;  // options that take the next word as their value
  std::size_t operands = 0;         // operands before the program (a duration, lock file, new root...)
  bool assignments = false;         // NAME=value words may stand before the program
  // Its option whose value is a command line it splits and runs (env -S): the short and the long name.
  std::string line_short, line_long;
};

struct ReadingTable {
  std::vector<std::string> passed_over;
  std::vector<std::pair<std::string, Wrapper>> wrappers;
};

const ReadingTable& reading_table() {
  static const ReadingTable table = [] {
    static constexpr std::string_view kText =
#include "agent/shell_reading.inc"
        ;
    const Json data = Json::parse(kText);
    ReadingTable t;
    t.passed_over = data.at("passedOver").get<std::vector<std::string>>();
    for (const Json& row : data.at("wrappers")) {
      Wrapper w;
      w.valued = row.at("valued").get<std::vector<std::string>>();
      w.operands = row.value("operands", std::size_t{0});
      w.assignments = row.value("assignments", false);
      if (row.contains("commandLine")) {
        w.line_short = row.at("commandLine").at(0).get<std::string>();
        w.line_long = row.at("commandLine").at(1).get<std::string>();
      }
      for (const Json& name : row.at("names")) t.wrappers.emplace_back(name.get<std::string>(), w);
    }
    return t;
  }();
  return table;
}

// Skips a wrapper's options; `valued` lists its options that take the next word as their value.
std::size_t skip_options(const std::vector<ShellWord>& words, std::size_t k,
                         const std::vector<std::string>& valued) {
  while (k < words.size() && words[k].text.size() > 1 && words[k].text[0] == '-') {
    const std::string& w = words[k].text;
    ++k;
    if (w == "--") break;
    if (std::find(valued.begin(), valued.end(), w) != valued.end()) ++k;
  }
  return k;
}

// The command line a wrapper's option gives as its value (env -S 'rm -rf ~', -S'…', -iS …,
// --split-string=…, a shortened --split …), and where the words after it start.
struct CommandLine {
  ShellWord value;
  std::size_t next = 0;
};

std::optional<CommandLine> command_line_value(const std::vector<ShellWord>& words, std::size_t j,
                                              const Wrapper& wrapper) {
  if (wrapper.line_short.size() != 2) return std::nullopt;
  const ShellWord& word = words[j];
  const std::string& t = word.text;
  auto next_word = [&]() -> std::optional<CommandLine> {
    if (j + 1 >= words.size()) return std::nullopt;
    return CommandLine{words[j + 1], j + 2};
  };
  auto attached = [&](std::size_t from) {
    return CommandLine{{t.substr(from), word.opaque, word.quoted}, j + 1};
  };
  if (t.rfind("--", 0) == 0) {
    const std::size_t eq = t.find('=');
    const std::string name = t.substr(0, eq);
    if (name.size() < 3 || wrapper.line_long.rfind(name, 0) != 0) return std::nullopt;
    return eq == std::string::npos ? next_word() : std::optional<CommandLine>(attached(eq + 1));
  }
  for (std::size_t c = 1; c < t.size(); ++c) {
    if (t[c] == wrapper.line_short[1])
      return c + 1 < t.size() ? std::optional<CommandLine>(attached(c + 1)) : next_word();
    const std::string option = std::string("-") + t[c];
    if (std::find(wrapper.valued.begin(), wrapper.valued.end(), option) != wrapper.valued.end())
      return std::nullopt;
  }
  return std::nullopt;
}

constexpr int kMostCommandLines = 8;

bool is_identifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// env splits -S's value by rules of its own, not the shell's: only ${NAME} expands, "\_" ends a word
// outside quotes and is a space inside double quotes, "\c" ends the line, a word that begins with "#"
// begins a comment, and within single quotes only "\\" and "\'" are escapes. The value is written
// here as shell text of the same words, so that the one reader of words judges them.
std::string env_split_as_shell(std::string_view s) {
  std::string out;
  bool word = false;  // a word has begun
  bool open = false;  // the text written stands inside '...'
  char quote = 0;     // the quote env stands inside
  auto begin = [&] {
    if (word) return;
    if (!out.empty()) out += ' ';
    out += "''";
    word = true;
  };
  auto close = [&] {
    if (open) out += '\'';
    open = false;
  };
  auto literal = [&](char c) {
    begin();
    if (!open) out += '\'';
    open = true;
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  };
  auto end = [&] {
    close();
    word = false;
  };
  static constexpr std::string_view kControls = "f\fn\nr\rt\tv\v";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote == '\'') {
      if (c == '\'')
        quote = 0;
      else if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '\''))
        literal(s[++i]);
      else
        literal(c);
      continue;
    }
    if (c == '\\') {
      const char n = i + 1 < s.size() ? s[++i] : '\0';
      if (n == 'c') break;
      if (n == '_' && !quote)
        end();
      else if (n == '_')
        literal(' ');
      else if (const std::size_t k = kControls.find(n); n && k != std::string_view::npos && k % 2 == 0)
        literal(kControls[k + 1]);
      else if (n)
        literal(n);
      continue;
    }
    if (c == '$' && i + 1 < s.size() && s[i + 1] == '{') {
      const std::size_t shut = s.find('}', i + 2);
      const std::string_view name = s.substr(i + 2, shut == std::string_view::npos ? 0 : shut - i - 2);
      begin();
      close();
      // env refuses any other form; a name it would not take is still a value known only when it runs.
      out += "\"${" + std::string(is_identifier(name) ? name : "_") + "}\"";
      if (shut == std::string_view::npos) break;
      i = shut;
      continue;
    }
    if (quote == '"') {
      if (c == '"')
        quote = 0;
      else
        literal(c);
    } else if (c == '\'' || c == '"') {
      begin();
      quote = c;
    } else if (std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos) {
      end();
    } else if (c == '#' && !word) {
      break;
    } else {
      literal(c);
    }
  }
  close();
  return out;
}

std::optional<std::string> judge_words(const std::vector<ShellWord>& words, std::size_t k, int lines = 0);

// A wrapper's command line read as the words it splits into and put in place of the option that gives
// it; what a variable gives is left to the page, by contract.
std::optional<std::optional<std::string>> judge_command_line(const std::vector<ShellWord>& words,
                                                             std::size_t k, const Wrapper& wrapper,
                                                             int lines) {
  for (std::size_t j = k + 1; j < words.size() && words[j].text.size() > 1 && words[j].text[0] == '-';) {
    if (auto line = command_line_value(words, j, wrapper)) {
      if (line->value.opaque || lines >= kMostCommandLines) return std::optional<std::string>{};
      std::vector<ShellWord> spliced(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(j));
      for (SimpleCommand& c : ShellReader(env_split_as_shell(line->value.text)).read())
        spliced.insert(spliced.end(), c.words.begin(), c.words.end());
      spliced.insert(spliced.end(), words.begin() + static_cast<std::ptrdiff_t>(line->next), words.end());
      return judge_words(spliced, k, lines + 1);
    }
    const std::string& w = words[j].text;
    ++j;
    if (w == "--") break;
    if (std::find(wrapper.valued.begin(), wrapper.valued.end(), w) != wrapper.valued.end()) ++j;
  }
  return std::nullopt;
}

std::optional<std::string> judge_words(const std::vector<ShellWord>& words, std::size_t k, int lines) {
  const ReadingTable& table = reading_table();
  while (k < words.size()) {
    const std::string& w = words[k].text;
    if (w == "function") {  // function NAME { ...; }: the body follows the name
      k += 2;
      continue;
    }
    if (w == "coproc") {  // coproc NAME { ...; } names the coprocess; coproc COMMAND runs it
      k += k + 2 < words.size() && words[k + 2].text == "{" ? 2 : 1;
      continue;
    }
    if (is_assignment(w) ||
        std::find(table.passed_over.begin(), table.passed_over.end(), w) != table.passed_over.end()) {
      ++k;
      continue;
    }
    break;
  }
  if (k >= words.size() || words[k].opaque) return std::nullopt;
  const std::string program = base_name(words[k].text);
  const std::size_t next = k + 1;
  auto any_arg = [&](auto&& pred) {
    for (std::size_t j = next; j < words.size(); ++j)
      if (pred(words[j])) return true;
    return false;
  };
  auto has_arg = [&](std::initializer_list<std::string_view> texts) {
    return any_arg(
        [&](const ShellWord& a) { return std::find(texts.begin(), texts.end(), a.text) != texts.end(); });
  };

  for (const auto& [name, wrapper] : table.wrappers) {
    if (program != name) continue;
    if (auto judged = judge_command_line(words, k, wrapper, lines)) return *judged;
    std::size_t j = skip_options(words, next, wrapper.valued);
    if (wrapper.assignments)
      while (j < words.size() && is_assignment(words[j].text)) ++j;
    return judge_words(words, j + wrapper.operands, lines);
  }

  if (program == "rm") return judge_rm(words, next);
  if (program == "shutdown" || program == "reboot" || program == "poweroff" || program == "halt")
    return kShutdown;
  if ((program == "systemctl" || program == "loginctl") &&
      has_arg({"poweroff", "reboot", "halt", "kexec", "soft-reboot"}))
    return kShutdown;
  if (program == "systemctl" && has_arg({"isolate", "start", "restart"}) &&
      has_arg({"poweroff.target", "reboot.target", "halt.target", "kexec.target", "soft-reboot.target",
               "runlevel0.target", "runlevel6.target"}))
    return kShutdown;
  if ((program == "init" || program == "telinit") && has_arg({"0", "6"})) return kShutdown;
  if (program.rfind("mkfs", 0) == 0 || program == "mke2fs" || program == "mkswap" || program == "wipefs" ||
      program == "blkdiscard" || program == "diskpart" || program == "bcdedit")
    return kDiskTool;
  if ((program == "fdisk" || program == "sfdisk" || program == "cfdisk" || program == "parted" ||
       program == "gdisk" || program == "sgdisk") &&
      !has_arg({"-l", "--list"}) && any_arg(is_disk_device))
    return kDiskTool;
  if (program == "dd" && any_arg([](const ShellWord& a) {
        return a.text.rfind("of=", 0) == 0 && is_disk_device({a.text.substr(3), a.opaque});
      }))
    return kDiskTool;
  return std::nullopt;
}

std::optional<std::string> shell_reading_reason(std::string_view command) {
  for (const SimpleCommand& cmd : ShellReader(command).read()) {
    for (const Redirection& r : cmd.redirections) {
      if (r.op.find('>') == std::string::npos) continue;
      // ">&" with a file is a redirection of both streams; with "1" or "-" it names no device.
      if (is_disk_device(r.target)) return kDiskTool;
      // A letter written to the kernel's SysRq trigger can reboot or power off at once.
      if (normalised_target(r.target) == "/proc/sysrq-trigger") return kShutdown;
    }
    if (auto reason = judge_words(cmd.words, 0)) return reason;
  }
  return std::nullopt;
}

}  // namespace

std::string nul_refusal(std::string_view what) {
  return std::string(what) +
         " holds a NUL character, which would cut it short where the system reads it. Remove it and try "
         "again.";
}

namespace {

enum class TargetKind { None, Drive, RootOrHome };

// What the first matching occurrence of verb names: a drive or the profile as Windows spells them, or the
// root or the home as a shell spells them.
TargetKind drive_or_profile_target(std::string_view t, std::string_view verb) {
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
    while (!stem.empty() && (stem.back() == '*' || stem.back() == '/' || stem.back() == '\\'))
      stem.remove_suffix(1);
    // "/", "/*", "\" are the root itself; a bare "*" is only what the current folder holds.
    if (stem.empty()) {
      if (target.find_first_of("/\\") != std::string_view::npos) return TargetKind::RootOrHome;
      continue;
    }
    if (stem == "~" || stem == "$home" || stem == "${home}") return TargetKind::RootOrHome;
    if (stem == "%userprofile%" || stem == "$env:userprofile") return TargetKind::Drive;
    if (stem.size() == 2 && stem[1] == ':') return TargetKind::Drive;
  }
  return TargetKind::None;
}

}  // namespace

bool is_drive_or_profile_target(std::string_view t, std::string_view verb) {
  return drive_or_profile_target(t, verb) != TargetKind::None;
}

std::optional<std::string> blocked_command_reason(std::string_view command) {
  const std::string t = normalise(command);
  if (contains(t, " format ") && (contains(t, ": ") || contains(t, ":\\") || contains(t, " /fs")))
    return kFormat;
  for (auto tool : {" diskpart", " bcdedit", " mkfs", "cipher /w", " dd if="})
    if (contains(t, tool)) return kDiskTool;
  for (auto stop : {" shutdown ", "stop-computer", "restart-computer"})
    if (contains(t, stop)) return kShutdown;
  for (auto wipe : {"rm -rf / ", "rm -rf /* ", "rm -rf ~ ", ":(){"})
    if (contains(t, wipe)) return kWholeSystem;
  constexpr std::array<std::string_view, 7> verbs = {"remove-item ", " rd ", " rmdir ", " del ",
                                                     " rm ",         " ri ", " erase "};
  for (auto verb : verbs) {
    const TargetKind kind = drive_or_profile_target(t, verb);
    if (kind == TargetKind::None) continue;
    if (!recursive(t)) break;
    // rm of the root or the home reads as "rm -rf /" and "rm -rf ~" do, however its flags are spelt.
    return verb == " rm " && kind == TargetKind::RootOrHome ? kWholeSystem : kWholeDrive;
  }
  if (contains(t, "reg delete hklm") || contains(t, "remove-item hklm:")) return kRegistry;
  return shell_reading_reason(command);
}

}  // namespace corvantis::agent
