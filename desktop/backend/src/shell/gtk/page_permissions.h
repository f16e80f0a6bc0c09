#pragma once
// The web view's permission requests, answered by the shell's permission policy: nothing is ever left
// to a prompt (there is none), so what the policy does not allow is denied. WebKitGTK does not say which
// frame asks; how the asker is told is explained beside the handler. Under the test hooks each
// decision is logged ("permission"), the key "mock_capture_devices": true gives the page WebKit's mock
// microphone and camera, and "position": {"latitude", "longitude", "accuracy"} is the position WebKit's
// geolocation provider reports (there is no location service on a test machine).

#include <webkit2/webkit2.h>

namespace corvantis::shell::gtk {

// Turns on capture for the view's pages and answers its permission requests.
void install_page_permissions(WebKitWebView* view);

// Under the test hooks with a "position", the context's position comes from the hooks file.
void install_hook_position(WebKitWebContext* context);

}  // namespace corvantis::shell::gtk
