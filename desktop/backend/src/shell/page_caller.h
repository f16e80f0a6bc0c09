#pragma once
// Which frame of a page sent a call. A web view hands every frame the same message channel, and the
// backends cannot say which frame a message came from; so the top frame alone receives, before any page
// script runs, a channel wrapper that marks its messages with a secret of the window. A message without
// that mark comes from a sub-frame (an embedded design preview, an iframe) and is refused like a page of
// another origin.

#include <string>
#include <string_view>

namespace corvantis::shell {

// A fresh random secret for one window: 32 hexadecimal characters.
std::string new_frame_secret();

// The script the top frame gets at document start: it makes the frame's own message handler `handler`
// prefix every text message with the secret.
std::string top_frame_script(std::string_view handler, std::string_view secret);

// True when `message` carries the secret; the mark is then taken off, leaving the call's own text.
bool take_top_frame_mark(std::string& message, std::string_view secret);

}  // namespace corvantis::shell
