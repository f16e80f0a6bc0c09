#include "os/desktop_entries.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "os/known_folders.h"

namespace corvantis::os {
namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

bool ends_with_desktop(const std::string& file_name) {
  constexpr std::string_view ext = ".desktop";
  if (file_name.size() < ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = file_name[file_name.size() - ext.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

// The escapes of a string value: \s \n \t \r \\.
std::string unescape_value(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    char c = v[++i];
    switch (c) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::filesystem::path> application_roots() {
  std::vector<std::filesystem::path> roots;
  std::stringstream dirs(env_or("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"));
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty()) roots.push_back(std::filesystem::path(dir) / "applications");
  roots.push_back(xdg_data_home() / "applications");
  return roots;
}

void find_desktop_entries(const std::filesystem::path& folder, int depth,
                          std::vector<std::filesystem::path>& found) {
  if (depth > 5) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) return;
  std::vector<std::filesystem::path> entries;
  for (; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    std::error_code st;
    if (std::filesystem::is_directory(entry, st))
      find_desktop_entries(entry, depth + 1, found);
    else if (ends_with_desktop(entry.filename().string()))
      found.push_back(entry);
  }
}

std::optional<DesktopEntry> read_desktop_entry(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  bool in_group = false, seen_group = false;
  DesktopEntry entry;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_group = line == "[Desktop Entry]";
      seen_group = seen_group || in_group;
      continue;
    }
    if (!in_group) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::size_t vstart = eq + 1;
    while (vstart < line.size() && line[vstart] == ' ') ++vstart;
    std::string value = unescape_value(line.substr(vstart));
    if (key == "Name")
      entry.name = value;
    else if (key == "Exec")
      entry.exec = value;
    else if (key == "Icon")
      entry.icon = value;
    else if (key == "Type")
      entry.type = value;
    else if (key == "Hidden")
      entry.hidden = value == "true";
    else if (key == "NoDisplay")
      entry.no_display = value == "true";
  }
  if (!seen_group) return std::nullopt;
  return entry;
}

std::vector<ApplicationEntry> find_applications(const std::vector<std::filesystem::path>& roots) {
  struct Found {
    std::filesystem::path file;
    std::string id;
    std::size_t rank;  // 0 wins
  };
  std::vector<Found> found;
  std::map<std::string, std::size_t> best_rank;
  for (std::size_t r = 0; r < roots.size(); ++r) {
    const std::size_t rank = r + 1 == roots.size() ? 0 : r + 1;
    std::vector<std::filesystem::path> files;
    find_desktop_entries(roots[r], 0, files);
    for (auto& file : files) {
      std::string id = file.lexically_relative(roots[r]).generic_string();
      std::replace(id.begin(), id.end(), '/', '-');
      auto [it, fresh] = best_rank.emplace(id, rank);
      if (!fresh && rank >= it->second) continue;  // a copy of higher standing, or a second one in this root
      it->second = rank;
      found.push_back({std::move(file), std::move(id), rank});
    }
  }
  std::vector<ApplicationEntry> apps;
  for (auto& f : found) {
    if (best_rank.at(f.id) != f.rank) continue;
    auto entry = read_desktop_entry(f.file);
    if (!entry || entry->type != "Application" || entry->hidden || entry->no_display) continue;
    apps.push_back({std::move(f.file), std::move(*entry)});
  }
  return apps;
}

std::vector<std::string> desktop_exec_argv(const DesktopEntry& entry, const std::filesystem::path& file) {
  // First the quoting: words separated by spaces, double-quoted words with \" \` \$ \\ escapes.
  struct Word {
    std::string text;
    bool quoted = false;
  };
  std::vector<Word> words;
  const std::string& s = entry.exec;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == s.size()) break;
    Word w;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
      if (s[i] == '"') {
        w.quoted = true;
        ++i;
        bool closed = false;
        while (i < s.size()) {
          if (s[i] == '\\' && i + 1 < s.size()) {
            w.text += s[i + 1];
            i += 2;
          } else if (s[i] == '"') {
            closed = true;
            ++i;
            break;
          } else {
            w.text += s[i++];
          }
        }
        if (!closed) return {};
      } else {
        w.text += s[i++];
      }
    }
    words.push_back(std::move(w));
  }
  // Then the field codes, outside quoted words only.
  std::vector<std::string> argv;
  for (const auto& w : words) {
    if (w.quoted) {
      argv.push_back(w.text);
      continue;
    }
    if (w.text == "%i") {
      if (!entry.icon.empty()) {
        argv.push_back("--icon");
        argv.push_back(entry.icon);
      }
      continue;
    }
    std::string out;
    bool dropped_file_code = false;
    for (std::size_t k = 0; k < w.text.size(); ++k) {
      if (w.text[k] != '%' || k + 1 == w.text.size()) {
        out += w.text[k];
        continue;
      }
      char code = w.text[++k];
      if (code == '%')
        out += '%';
      else if (code == 'c')
        out += entry.name;
      else if (code == 'k')
        out += file.string();
      else
        dropped_file_code = true;  // %f %F %u %U and the deprecated ones: nothing to pass
    }
    if (out.empty() && dropped_file_code) continue;
    argv.push_back(out);
  }
  if (argv.empty() || argv[0].empty()) return {};
  return argv;
}

}  // namespace corvantis::os
