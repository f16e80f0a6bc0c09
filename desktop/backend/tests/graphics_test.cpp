// Whether the page is told that its drawing is done on the CPU: from Mesa's variables and the devices a
// GPU would be reached through.
#include <gtest/gtest.h>

#include "agent_test_support.h"
#include "os/graphics.h"

using namespace corvantis;
using corvantis::testing_support::ScratchDir;

namespace {

class DrawsInSoftware : public ScratchDir {};

TEST_F(DrawsInSoftware, FollowsMesasVariablesAndTheGpuDevicesThereAre) {
  struct Case {
    const char* name;
    std::vector<std::string> devices;  // files under the scratch /dev
    std::string always_software, gallium_driver;
    bool software;
  };
  const std::vector<Case> cases = {
      {"a machine without a GPU", {}, "", "", true},
      {"a display node alone draws nothing", {"dri/card0"}, "", "", true},
      {"a render node", {"dri/card0", "dri/renderD128"}, "", "", false},
      {"the vendor driver without render nodes", {"nvidiactl", "nvidia0"}, "", "", false},
      {"software asked for", {"dri/renderD128"}, "1", "", true},
      {"software asked for in words", {"dri/renderD128"}, "TRUE", "", true},
      {"software declined", {"dri/renderD128"}, "0", "", false},
      {"Mesa's CPU driver named", {"dri/renderD128"}, "", "llvmpipe", true},
      {"its reference driver named", {"dri/renderD128"}, "", "Softpipe", true},
      {"a GPU driver named", {"dri/renderD128"}, "", "zink", false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dev = "dev" + std::to_string(serial++);
    std::filesystem::create_directories(path(dev));
    for (const auto& device : c.devices) put(dev + "/" + device, "");
    EXPECT_EQ(os::draws_in_software(str(dev), c.always_software, c.gallium_driver), c.software);
  }
}

}  // namespace
