#pragma once
// The page side of a frameless window's title bar: an element marked `data-drag-region` moves the window
// when the primary button is pressed on it and the pointer moves, and toggles maximize on a double click.
// Children of a marked element keep their own clicks unless they carry the mark themselves.

#include <string>

namespace corvantis::shell {

// A script for the top frame; it calls the window operations through the message handler `handler`.
std::string drag_region_script(const std::string& handler);

}  // namespace corvantis::shell
