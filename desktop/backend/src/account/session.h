#pragma once
// The back end's copy of the sign-in session, and task reports saved for the user.
#include <map>
#include <string>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::account {

Outcome read_auth_session(shell::AppHandle& app);
Outcome write_auth_session(shell::AppHandle& app, const std::map<std::string, std::string>& entries);
Outcome clear_auth_session(shell::AppHandle& app);
Outcome save_local_report(shell::AppHandle& app, const std::string& file_name,
                          const std::string& contents_base64);

}  // namespace corvantis::account
