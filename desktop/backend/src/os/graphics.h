#pragma once
// Whether the web view's drawing is done without a GPU. Mesa then rasterizes on the CPU, where work a GPU
// does for nothing (anisotropic texture filtering above all) makes one frame take minutes, so the page
// keeps its effects to what a CPU draws in time.
#include <functional>
#include <optional>
#include <string>

namespace corvantis::os {

// Calls `answer` with whether this system draws in software: later and on another thread the first time,
// since asking Mesa loads its driver (a tenth of a second or more); at once after that.
void ask_draws_in_software(std::function<void(bool)> answer);

#ifndef _WIN32
// The answer from what the system shows: Mesa's variables (empty: not set); then whether a GPU device
// under `dev` (normally /dev) can be opened, without which Mesa has only its CPU rasterizer; and where
// one can, the renderer Mesa gives a context (`renderer`, asked only then, since it loads the driver;
// none: it gave none, and the device decides).
bool draws_in_software(const std::string& always_software, const std::string& gallium_driver,
                       const std::string& dev, const std::function<std::optional<std::string>()>& renderer);
#endif

}  // namespace corvantis::os
