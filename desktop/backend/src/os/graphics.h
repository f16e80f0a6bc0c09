#pragma once
// Whether the web view's drawing is done without a GPU. Mesa then rasterizes on the CPU, where work a GPU
// does for nothing (anisotropic texture filtering above all) costs seconds a frame, so the page keeps its
// effects to what a CPU draws in time. Told from what the system shows Mesa, without loading a driver:
// a probe through EGL loads the software rasterizer into the process and takes a quarter of a second.
#include <string>

namespace corvantis::os {

bool draws_in_software();

#ifndef _WIN32
// The same for a system whose devices are under `dev` (normally /dev), with Mesa's variables as given
// (empty: not set).
bool draws_in_software(const std::string& dev, const std::string& always_software,
                       const std::string& gallium_driver);
#endif

}  // namespace corvantis::os
