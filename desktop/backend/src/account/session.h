#pragma once
// The back end's copy of the sign-in session, and task reports saved for the user.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "bridge/outcome.h"
#include "shell/shell.h"

namespace corvantis::account {

using AuthEntries = std::map<std::string, std::string>;

// "auth-session.json" in the application data folder, which every call makes (private to the user).
Result<std::filesystem::path> auth_session_path();
// The entries that belong to the sign-in library and fit the file's limits; the others are dropped.
AuthEntries sanitize_auth_entries(const AuthEntries& entries);

// The folder reports are saved in: Documents (else the home folder) and the product's name.
Result<std::filesystem::path> reports_dir();
// Control characters and < > : " / \ | ? * become blanks; everything else is kept.
std::string sanitize_report_file_name(std::string_view stem);

Outcome read_auth_session(shell::AppHandle& app);
Outcome write_auth_session(shell::AppHandle& app, const std::map<std::string, std::string>& entries);
Outcome clear_auth_session(shell::AppHandle& app);
Outcome save_local_report(shell::AppHandle& app, const std::string& file_name,
                          const std::string& contents_base64);

}  // namespace corvantis::account
