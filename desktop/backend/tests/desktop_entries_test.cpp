#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "os/desktop_entries.h"

using namespace corvantis;

TEST(DesktopEntries, ExecLinesBecomeArgumentListsWithoutFieldCodes) {
  struct Case {
    const char* exec;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"firefox %u", {"firefox"}},
      {"/usr/bin/blender %F", {"/usr/bin/blender"}},
      {"env GDK_BACKEND=x11 app --new-window %U", {"env", "GDK_BACKEND=x11", "app", "--new-window"}},
      {"\"/opt/My App/run\" --flag", {"/opt/My App/run", "--flag"}},
      {"sh -c \"echo \\\"quoted\\\" \\$HOME\"", {"sh", "-c", "echo \"quoted\" $HOME"}},
      {"app --title=%c --icon-here %i", {"app", "--title=My App", "--icon-here", "--icon", "app-icon"}},
      {"app --file=%f", {"app", "--file="}},
      {"app 100%%", {"app", "100%"}},
      {"app --desktop-file %k", {"app", "--desktop-file", "/apps/my.desktop"}},
      {"  spaced   out  ", {"spaced", "out"}},
      {"\"unclosed", {}},
      {"%U", {}},
      {"", {}},
  };
  os::DesktopEntry entry;
  entry.name = "My App";
  entry.icon = "app-icon";
  for (const auto& c : cases) {
    entry.exec = c.exec;
    EXPECT_EQ(os::desktop_exec_argv(entry, "/apps/my.desktop"), c.argv) << c.exec;
  }
}

TEST(DesktopEntries, ReadsTheDesktopEntryGroupOnly) {
  auto file =
      std::filesystem::temp_directory_path() / ("corvantis-entry-" + std::to_string(getpid()) + ".desktop");
  std::ofstream(file)
      << "# comment\n[Desktop Entry]\nName=Text Editor\nName[es]=Editor de texto\n"
         "Exec=gedit\\s--new %U\r\nIcon=gedit\n[Desktop Action new]\nName=New Window\nExec=other\n";
  auto entry = os::read_desktop_entry(file);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->name, "Text Editor");
  EXPECT_EQ(entry->exec, "gedit --new %U");
  EXPECT_EQ(entry->icon, "gedit");
  std::ofstream(file) << "[Other]\nName=x\n";
  EXPECT_FALSE(os::read_desktop_entry(file).has_value());
  std::filesystem::remove(file);
  EXPECT_FALSE(os::read_desktop_entry(file).has_value());
}

TEST(DesktopEntries, SearchGoesFiveLevelsDeepInNameOrderAndIgnoresCaseOfTheExtension) {
  auto root = std::filesystem::temp_directory_path() / ("corvantis-roots-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  auto put = [&](const std::string& rel) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << "[Desktop Entry]\n";
  };
  put("b.desktop");
  put("a/z.DESKTOP");
  put("a/readme.txt");
  put("1/2/3/4/5/five.desktop");
  put("1/2/3/4/5/6/six.desktop");
  std::vector<std::filesystem::path> found;
  os::find_desktop_entries(root, 0, found);
  os::find_desktop_entries(root / "missing", 0, found);  // silently nothing
  const std::vector<std::filesystem::path> expected = {root / "1/2/3/4/5/five.desktop", root / "a/z.DESKTOP",
                                                       root / "b.desktop"};
  EXPECT_EQ(found, expected);
  std::filesystem::remove_all(root);
}

TEST(DesktopEntries, RootsAreTheMachineFoldersThenTheUsersOwn) {
  const char* old_dirs = std::getenv("XDG_DATA_DIRS");
  const char* old_home = std::getenv("XDG_DATA_HOME");
  std::string saved_dirs = old_dirs ? old_dirs : "", saved_home = old_home ? old_home : "";
  setenv("XDG_DATA_DIRS", "/opt/share::/usr/share/", 1);
  setenv("XDG_DATA_HOME", "/home/u/.local/share", 1);
  const std::vector<std::filesystem::path> expected = {"/opt/share/applications", "/usr/share/applications",
                                                       "/home/u/.local/share/applications"};
  EXPECT_EQ(os::application_roots(), expected);
  old_dirs ? setenv("XDG_DATA_DIRS", saved_dirs.c_str(), 1) : unsetenv("XDG_DATA_DIRS");
  old_home ? setenv("XDG_DATA_HOME", saved_home.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST(DesktopEntries, ApplicationsAreTheShownOnesWithTheUsersCopyOfAnIdWinning) {
  auto base = std::filesystem::temp_directory_path() / ("corvantis-apps-ids-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  auto put = [&](const std::string& rel, const std::string& body) {
    std::filesystem::create_directories((base / rel).parent_path());
    std::ofstream(base / rel) << "[Desktop Entry]\n" << body;
  };
  const std::string app = "Type=Application\nExec=x\n";
  put("m1/alpha.desktop", app + "Name=Alpha\n");
  put("m1/shared.desktop", app + "Name=Shared machine one\n");
  put("m1/kde/tool.desktop", app + "Name=Tool machine\n");  // id "kde-tool.desktop"
  put("m1/gone.desktop", app + "Name=Gone\n");
  put("m1/quiet.desktop", app + "Name=Quiet\nNoDisplay=true\n");
  put("m1/deleted.desktop", app + "Name=Deleted\nHidden=true\n");
  put("m1/link.desktop", "Type=Link\nName=Link\nURL=https://example.invalid\n");
  put("m1/untyped.desktop", "Name=Untyped\nExec=x\n");
  put("m1/shown.desktop", app + "Name=Shown\nHidden=false\nNoDisplay=false\n");
  put("m2/beta.desktop", app + "Name=Beta\n");
  put("m2/kde-only.desktop", app + "Name=Only in the second machine root\n");
  put("m2/shared.desktop", app + "Name=Shared machine two\n");
  put("user/gone.desktop", app + "Name=Gone\nHidden=true\n");  // the user deleted the machine's entry
  put("user/kde-tool.desktop", app + "Name=Tool mine\n");
  put("user/shared.desktop", app + "Name=Shared mine\n");
  put("user/zeta.desktop", app + "Name=Zeta\n");

  std::vector<std::string> names;
  for (const auto& found : os::find_applications({base / "m1", base / "m2", base / "user"}))
    names.push_back(found.entry.name + " @ " + found.file.lexically_relative(base).string());
  const std::vector<std::string> expected = {"Alpha @ m1/alpha.desktop",
                                             "Shown @ m1/shown.desktop",
                                             "Beta @ m2/beta.desktop",
                                             "Only in the second machine root @ m2/kde-only.desktop",
                                             "Tool mine @ user/kde-tool.desktop",
                                             "Shared mine @ user/shared.desktop",
                                             "Zeta @ user/zeta.desktop"};
  EXPECT_EQ(names, expected);

  // Without the user's copy, the first machine root that holds the id wins.
  std::filesystem::remove(base / "user/shared.desktop");
  names.clear();
  for (const auto& found : os::find_applications({base / "m2", base / "m1", base / "user"}))
    if (found.file.filename() == "shared.desktop") names.push_back(found.entry.name);
  EXPECT_EQ(names, std::vector<std::string>{"Shared machine two"});
  std::filesystem::remove_all(base);
}
