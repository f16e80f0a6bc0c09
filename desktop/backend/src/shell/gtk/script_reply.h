#pragma once
// Answers to page calls and script sent to pages, on the GTK main thread whatever thread asks.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace corvantis::shell::gtk {

// The thread that runs the GTK loop: the one that builds the application.
void remember_main_thread();

// Runs fn on the main thread: at once when called there, else on the loop's next turn.
void run_on_main(std::function<void()> fn);

// The script that hands a native event to the page.
std::string event_script(std::string_view event, const Json& payload, std::string_view source);

// The responder of one page call.
std::shared_ptr<Responder> make_script_reply(WebKitScriptMessageReply* reply, JSCContext* ctx);

}  // namespace corvantis::shell::gtk
