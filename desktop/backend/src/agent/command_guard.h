#pragma once
// The fixed guard of the agent's shell: commands that format drives, run disk or boot tools, shut the
// computer down, or delete the system, a whole drive, the user profile or system registry keys are
// never run from the agent. It is a last line behind the permission prompts, not the gate: it looks for
// known shapes in the text and does not try to understand the shell's language.

#include <optional>
#include <string>
#include <string_view>

namespace corvantis::agent {

// The reason a command is refused ("formatting a drive", ...), or none.
std::optional<std::string> blocked_command_reason(std::string_view command);

// Whether an occurrence of verb in the normalised text (lower case, every white space a plain space,
// one space added at each end) is followed by a drive, the root, or the user's home as its first
// non-option word.
bool is_drive_or_profile_target(std::string_view normalised, std::string_view verb);

}  // namespace corvantis::agent
