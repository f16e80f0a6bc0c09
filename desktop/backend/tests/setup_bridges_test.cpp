// The bridge set-up scripts and the shipped runtimes, with fixture scripts run the way the real ones are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agent_test_support.h"
#include "integrations/setup_bridges.h"
#include "os/opener.h"
#include "test_handle.h"

namespace corvantis {
namespace {
namespace fs = std::filesystem;
using integrations::BridgeFolders;

class SetupBridges : public testing_support::ScratchDir {
 protected:
  BridgeFolders folders(bool development = false) {
    BridgeFolders f;
    f.shipped = {path("app"), path("local"), path("logs")};
    if (development) f.dev_source_dir = path("src");
    return f;
  }
  void script(const std::string& where, const std::string& name, const std::string& body) {
    put(where + "/resources/bridges/" + name,
        "#!/bin/bash\necho \"$*\" > \"$(dirname \"$0\")/ran\"\n" + body);
  }
};

TEST_F(SetupBridges, TheScriptsAnswerDecidesTheResult) {
  struct Case {
    const char* name;
    std::string body;
    std::string error;  // empty: success with `value`
    Json value;
  };
  for (const auto& c : std::vector<Case>{
           {"json and exit 0", "echo '  {\"pythonReady\": true}  '", "", Json{{"pythonReady", true}}},
           {"progress before the json, exit 0", "echo working; echo '{\"ok\": 1}'", "setup_failed", nullptr},
           {"exit 3 with a code", "echo '{\"code\":\"revit_running\"}'; exit 3", "revit_running", nullptr},
           {"exit 2 with other json", "echo '[1]'; exit 2", "setup_failed", nullptr},
           {"exit 1 without json", "echo oops >&2; exit 1", "setup_failed", nullptr},
       }) {
    SCOPED_TRACE(c.name);
    script("app", "setup-revit.sh", c.body);
    auto r = integrations::run_setup_script(folders(), "setup-revit.ps1", {"-Action", "status"});
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.value);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.error);
    }
    EXPECT_EQ(slurp(path("app/resources/bridges/ran")), "-Action status\n");
  }
}

TEST_F(SetupBridges, BlenderNeedsItsArchiveAndReleasesNeverUseTheSourceTree) {
  script("src", "setup-blender.sh", "echo '{\"done\": true}'");
  EXPECT_EQ(integrations::setup_blender(folders()).error().text, "setup_failed");
  EXPECT_EQ(integrations::setup_blender(folders(true)).error().text, "addon_missing");
  EXPECT_FALSE(fs::exists(path("src/resources/bridges/ran")));

  put("src/resources/blender-addon/mcp-1.0.0.zip", "zip");
  EXPECT_EQ(integrations::setup_blender(folders()).error().text, "setup_failed");
  auto r = integrations::setup_blender(folders(true));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(slurp(path("src/resources/bridges/ran")),
            "-Action install -AddonZip " + path("src/resources/blender-addon/mcp-1.0.0.zip").string() + "\n");
}

TEST_F(SetupBridges, ShippedLinuxScriptsSayTheBridgesAreWindowsOnly) {
  BridgeFolders shipped;
  // The program's build folder, where the build links the shipped resources (the tests run one below it).
  shipped.shipped.resource_dir = integrations::default_mcp_host_folders().resource_dir.parent_path();
  ASSERT_TRUE(fs::exists(shipped.shipped.resource_dir / "resources/bridges/setup-revit.sh"));
  EXPECT_EQ(integrations::run_setup_script(shipped, "setup-revit.ps1", {"-Action", "install"}).error().text,
            "revit_windows_only");
  EXPECT_EQ(
      integrations::run_setup_script(shipped, "setup-revit-autodesk.ps1", {"-Action", "status"}).error().text,
      "revit_windows_only");
  put("addon.zip", "");
  EXPECT_EQ(integrations::run_setup_script(shipped, "setup-blender.ps1",
                                           {"-Action", "install", "-AddonZip", str("addon.zip")})
                .error()
                .text,
            "blender_windows_only");
}

TEST_F(SetupBridges, BundledRuntimeListsWhatIsShipped) {
  auto f = folders().shipped;
  fs::create_directories(path("app/resources/mcp-servers/blender-mcp"));
  EXPECT_EQ(*integrations::bundled_mcp_runtime(f),
            (Json{{"uv_command", nullptr},
                  {"server_dirs", {{"blender", str("app/resources/mcp-servers/blender-mcp")}}}}));

  put("app/resources/uv/uv", "runner v1");
  auto r = integrations::bundled_mcp_runtime(f);
  EXPECT_EQ((*r)["uv_command"], str("local/mcp-host/corvantis-uv"));
  put("app/resources/uv/uv", "runner v2");
  integrations::bundled_mcp_runtime(f);
  EXPECT_EQ(slurp(path("local/mcp-host/corvantis-uv")), "runner v2");
}

TEST(InstalledAppsSettings, OpensTheSettingsPageOrGivesTheOpenersError) {
  auto opener = std::make_shared<os::RecordingOpener>();
  os::set_opener(opener);
  testing_support::StateOnlyHandle app;
  EXPECT_EQ(*integrations::open_installed_apps_settings(app), nullptr);
  opener->fail_with("no handler for ms-settings");
  EXPECT_EQ(integrations::open_installed_apps_settings(app).error().text, "no handler for ms-settings");
  ASSERT_EQ(opener->requests().size(), 2u);
  EXPECT_EQ(opener->requests()[0].target, "ms-settings:appsfeatures");
  os::set_opener(nullptr);
}

}  // namespace
}  // namespace corvantis
