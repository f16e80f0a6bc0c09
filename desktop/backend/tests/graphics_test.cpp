// Whether the page is told that its drawing is done on the CPU: from Mesa's variables, the devices a GPU
// would be reached through, and the renderer Mesa gives a context where there is one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "agent_test_support.h"
#include "os/graphics.h"

using namespace corvantis;
using corvantis::testing_support::ScratchDir;

namespace {

class DrawsInSoftware : public ScratchDir {};

TEST_F(DrawsInSoftware, FollowsMesasVariablesTheGpuDevicesThereAreAndMesasRenderer) {
  struct Case {
    const char* name;
    std::vector<std::string> devices;  // files under the scratch /dev
    std::string always_software, gallium_driver;
    std::optional<std::string> renderer;
    bool software;
    bool asked;  // whether Mesa was asked for its renderer, which loads its driver
  };
  const std::string gpu = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)";
  const std::string cpu = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const std::vector<Case> cases = {
      {"a GPU's renderer", {"dri/card0", "dri/renderD128"}, "", "", gpu, false, true},
      {"a machine without a GPU device", {}, "", "", cpu, true, false},
      {"a display node alone", {"dri/card0"}, "", "", cpu, true, false},
      // A virtual machine's display without 3-D offers a render node that Mesa cannot draw on.
      {"a render node Mesa falls back from", {"dri/card0", "dri/renderD128"}, "", "", cpu, true, true},
      {"a translation layer over the CPU rasterizer",
       {"dri/renderD128"},
       "",
       "",
       "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))",
       true,
       true},
      {"the reference rasterizer", {"dri/renderD128"}, "", "", "softpipe", true, true},
      {"a GPU behind a translation layer's device",
       {"dxg"},
       "",
       "",
       "D3D12 (NVIDIA GeForce RTX 3060)",
       false,
       true},
      {"the vendor's driver without render nodes",
       {"nvidiactl", "nvidia0"},
       "",
       "",
       "NVIDIA GeForce RTX 3060/PCIe/SSE2",
       false,
       true},
      {"a render node, and Mesa gives no context", {"dri/renderD128"}, "", "", std::nullopt, false, true},
      {"software asked for", {"dri/renderD128"}, "1", "", gpu, true, false},
      {"software asked for in words", {"dri/renderD128"}, "TRUE", "", gpu, true, false},
      {"software declined", {"dri/renderD128"}, "0", "", gpu, false, true},
      {"Mesa's CPU driver named", {"dri/renderD128"}, "", "llvmpipe", gpu, true, false},
      {"a GPU driver named", {"dri/renderD128"}, "", "zink", gpu, false, true},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dev = "dev" + std::to_string(serial++);
    std::filesystem::create_directories(path(dev));
    for (const auto& device : c.devices) put(dev + "/" + device, "");
    bool asked = false;
    auto renderer = [&] {
      asked = true;
      return c.renderer;
    };
    EXPECT_EQ(os::draws_in_software(c.always_software, c.gallium_driver, str(dev), renderer), c.software);
    EXPECT_EQ(asked, c.asked);
  }
}

// On this machine, as the program asks: the first answers may wait for the probe, a later one comes at once,
// and every asker gets the same.
TEST(DrawsInSoftwareProbe, AnswersEveryAskerOnceWithOneAnswer) {
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<bool> answers;
  auto ask = [&] {
    os::ask_draws_in_software([&](bool software) {
      std::lock_guard held(mutex);
      answers.push_back(software);
      answered.notify_all();
    });
  };
  ask();
  ask();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(60), [&] { return answers.size() == 2; }));
  lock.unlock();
  ask();
  lock.lock();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(answers[0], answers[2]);
}

}  // namespace
