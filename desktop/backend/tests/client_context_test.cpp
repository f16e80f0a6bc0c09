#include <gtest/gtest.h>

#include <fstream>

#include "chat/client_context.h"

using namespace corvantis;

namespace {
chat::FolderProvider provider(std::optional<std::string> home, std::optional<std::string> desktop,
                              std::optional<std::string> downloads, std::map<std::string, std::string> env) {
  auto p = [](std::optional<std::string> v) {
    return [v]() -> std::optional<std::filesystem::path> {
      return v ? std::optional<std::filesystem::path>(*v) : std::nullopt;
    };
  };
  return {p(home), p(desktop), p(downloads), [env](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
          }};
}
}  // namespace

TEST(ClientContext, FiveKeysInOrderWithTheFallbacks) {
  struct Case {
    const char* name;
    chat::FolderProvider folders;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"redirected desktop, both names",
       provider("/home/ana", "/data/Escritorio", "/home/ana/Descargas", {{"USERNAME", "ana"}, {"USER", "u"}}),
       R"({"os":"linux","home_dir":"/home/ana","desktop_dir":"/data/Escritorio","downloads_dir":"/home/ana/Descargas","username":"ana"})"},
      {"no user folders, USER only", provider("/home/bo", std::nullopt, std::nullopt, {{"USER", "bo"}}),
       R"({"os":"linux","home_dir":"/home/bo","desktop_dir":"/home/bo","downloads_dir":"/home/bo/Downloads","username":"bo"})"},
      {"no name at all", provider("/root", std::nullopt, std::nullopt, {}),
       R"({"os":"linux","home_dir":"/root","desktop_dir":"/root","downloads_dir":"/root/Downloads","username":""})"},
      {"USERNAME not valid UTF-8 falls to USER",
       provider("/h", std::nullopt, std::nullopt, {{"USERNAME", "\xff"}, {"USER", "ok"}}),
       R"({"os":"linux","home_dir":"/h","desktop_dir":"/h","downloads_dir":"/h/Downloads","username":"ok"})"},
      {"undecodable path bytes", provider("/home/\xe9t\xe9", std::nullopt, std::nullopt, {}),
       "{\"os\":\"linux\",\"home_dir\":\"/home/\xef\xbf\xbdt\xef\xbf\xbd\",\"desktop_dir\":\"/home/"
       "\xef\xbf\xbdt\xef\xbf\xbd\","
       "\"downloads_dir\":\"/home/\xef\xbf\xbdt\xef\xbf\xbd/Downloads\",\"username\":\"\"}"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = chat::get_client_context(c.folders);
    ASSERT_TRUE(out.is_ok()) << out.error();
    EXPECT_EQ(out.value().dump(), c.expected);
  }
  auto none = chat::get_client_context(provider(std::nullopt, "/d", "/d", {}));
  EXPECT_EQ(none.error(), "Cannot resolve home directory");
}

TEST(ClientContext, LinuxUserFoldersComeFromUserDirsFile) {
  auto dir = std::filesystem::temp_directory_path() / ("corvantis-xdg-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "config");
  std::ofstream(dir / "config" / "user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                                                      "XDG_DOWNLOAD_DIR=\"$HOME/\"\n";
  setenv("HOME", "/home/ana", 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  auto p = chat::system_folders();
  EXPECT_EQ(p.desktop(), std::filesystem::path("/home/ana/Escritorio"));
  EXPECT_FALSE(p.downloads()) << "a user folder set to home itself is disabled";
  std::filesystem::remove_all(dir);
}
