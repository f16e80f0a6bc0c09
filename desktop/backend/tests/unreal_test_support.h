#pragma once
// Fake engines and projects on disk for the Unreal set-up tests, and look-ups that answer from tables.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "agent_test_support.h"
#include "os/unreal_platform.h"

namespace corvantis::testing_support {

struct FakeRecords {
  std::map<std::string, std::string> env;
  std::map<std::pair<std::string, std::string>, std::string> registry;
  std::vector<std::string> editors;
  bool editors_unknown = false;  // the running-editor question went unanswered

  os::unreal::EngineLookups lookups() const {
    os::unreal::EngineLookups l;
    l.env = [this](const std::string& n) -> std::optional<std::string> {
      auto it = env.find(n);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    l.registry = [this](const std::string& k, const std::string& n) -> std::optional<std::string> {
      auto it = registry.find({k, n});
      if (it == registry.end()) return std::nullopt;
      return it->second;
    };
    l.editor_command_lines = [this]() -> std::optional<std::vector<std::string>> {
      if (editors_unknown) return std::nullopt;
      return editors;
    };
    return l;
  }
};

// A build tool that plays a scenario file beside it: "out <printf format>" and "err <printf format>"
// print a line on that stream, "package <BuildId>" leaves built binaries in the package folder, "exit <n>"
// ends with that code, "close-out" closes the output stream, "sleep <seconds>" waits. It also reports its
// arguments and whether a leftover file survived.
inline constexpr const char* kFakeRunUat = R"sh(#!/bin/bash
here="$(dirname "$0")"
pkg=""
for a in "$@"; do case "$a" in -Package=*) pkg="${a#-Package=}" ;; esac; done
echo "args: $*"
if [ -e "$(dirname "$pkg")/leftover.txt" ]; then echo "leftover: yes"; else echo "leftover: no"; fi
code=0
while IFS= read -r line || [ -n "$line" ]; do
  kind="${line%% *}"; rest="${line#* }"
  case "$kind" in
    out) printf -- "$rest\n" ;;
    err) printf -- "$rest\n" >&2 ;;
    package)
      mkdir -p "$pkg/Binaries/Linux"
      printf '{"BuildId": "%s", "Modules": {}}' "$rest" > "$pkg/Binaries/Linux/UnrealEditor.modules"
      printf 'built' > "$pkg/Binaries/Linux/libUnrealEditor-CorvantisUnreal.so"
      printf 'symbols' > "$pkg/Binaries/Linux/libUnrealEditor-CorvantisUnreal.debug" ;;
    exit) code="$rest" ;;
    close-out) exec 1>&- ;;
    sleep) sleep "$rest" ;;
  esac
done < "$here/scenario"
exit "$code"
)sh";

class UnrealScratch : public ScratchDir {
 protected:
  // An engine root with Build.version and, as asked, a BuildId, an installed-build marker and a build tool.
  std::filesystem::path make_engine(
      const std::string& relative, const std::string& build_id = "", bool installed = false,
      bool build_tool = true, const std::string& version = R"({"MajorVersion": 5, "MinorVersion": 8})") {
    auto root = path(relative);
    put(relative + "/Engine/Build/Build.version", version);
    if (!build_id.empty())
      put(relative + "/Engine/Binaries/Linux/UnrealEditor.modules", R"({"BuildId": ")" + build_id + "\"}");
    if (installed) put(relative + "/Engine/Build/InstalledBuild.txt", "");
    if (build_tool) {
      auto tool = put(relative + "/Engine/Build/BatchFiles/RunUAT.sh", kFakeRunUat);
      ::chmod(tool.c_str(), 0755);
      put(relative + "/Engine/Build/BatchFiles/scenario", "");
    }
    return root;
  }
  std::filesystem::path make_project(const std::string& relative, const std::string& uproject) {
    return put(relative, uproject);
  }
};

}  // namespace corvantis::testing_support
