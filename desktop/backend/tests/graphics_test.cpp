// Whether the page is told that its drawing is done on the CPU: from Mesa's variables, the renderer Mesa
// gives a context, and, without one, the devices a GPU would be reached through.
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

TEST_F(DrawsInSoftware, FollowsMesasVariablesItsRendererAndTheGpuDevicesThereAre) {
  struct Case {
    const char* name;
    std::vector<std::string> devices;  // files under the scratch /dev
    std::string always_software, gallium_driver;
    std::optional<std::string> renderer;
    bool software;
  };
  const std::string gpu = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)";
  const std::string cpu = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const std::vector<Case> cases = {
      {"a GPU's renderer", {"dri/renderD128"}, "", "", gpu, false},
      {"a machine without a GPU", {}, "", "", cpu, true},
      // A virtual machine's display without 3-D offers a render node that Mesa cannot draw on.
      {"a render node Mesa falls back from", {"dri/card0", "dri/renderD128"}, "", "", cpu, true},
      {"a translation layer over the CPU rasterizer",
       {"dri/renderD128"},
       "",
       "",
       "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))",
       true},
      {"the reference rasterizer", {}, "", "", "softpipe", true},
      {"a GPU reached without a render node", {}, "", "", "D3D12 (NVIDIA GeForce RTX 3060)", false},
      {"software asked for", {"dri/renderD128"}, "1", "", gpu, true},
      {"software asked for in words", {"dri/renderD128"}, "TRUE", "", gpu, true},
      {"software declined", {"dri/renderD128"}, "0", "", gpu, false},
      {"Mesa's CPU driver named", {"dri/renderD128"}, "", "llvmpipe", gpu, true},
      {"a GPU driver named", {"dri/renderD128"}, "", "zink", gpu, false},
      // Where Mesa gives no context, the devices decide.
      {"no renderer, no GPU device", {}, "", "", std::nullopt, true},
      {"no renderer, a display node alone", {"dri/card0"}, "", "", std::nullopt, true},
      {"no renderer, a render node", {"dri/card0", "dri/renderD128"}, "", "", std::nullopt, false},
      {"no renderer, the vendor's device", {"nvidiactl", "nvidia0"}, "", "", std::nullopt, false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dev = "dev" + std::to_string(serial++);
    std::filesystem::create_directories(path(dev));
    for (const auto& device : c.devices) put(dev + "/" + device, "");
    EXPECT_EQ(os::draws_in_software(c.always_software, c.gallium_driver, c.renderer, str(dev)), c.software);
  }
}

// On this machine, as the program asks: the first answer comes from the probe's thread, later ones at once,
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
