#pragma once
// The fixed guard of the agent's shell: commands that format drives, run disk or boot tools, write to a
// disk device, shut the computer down, or delete the system, a whole drive, the user profile or system
// registry keys are never run from the agent. It is a last line behind the permission prompts, not the
// gate.
//
// Its contract. A command is refused when either of two readings finds a refused shape:
//  - the text reading: the lower-cased text, every white space a plain space, is searched for the known
//    shapes (PowerShell's and cmd's forms among them);
//  - the shell reading: the text is read as the agent's shell (bash) reads it. It is split into simple
//    commands at every separator the shell knows (";", "&", "&&", "||", "|", line breaks, "(" ")",
//    "{" "}", "$(" ")", backquotes); quotes ('…', "…", $'…' with its escapes) and backslashes are removed
//    from each word as the shell removes them; an unquoted $IFS is white space; leading assignments,
//    reserved words and wrappers that run the next word as a program (sudo, doas, env, command, builtin,
//    exec, nohup, nice, ionice, time, timeout, stdbuf, setsid, busybox) are passed over; the program is
//    named by its base name ("/bin/rm", "\rm" and "rm" are one program). Every target of a recursive
//    rm is judged after normalising it: "~", "~user", "$HOME", "${HOME}" and the home folder's own path
//    name the home; ".", "..", "//" and a trailing "/*" are resolved lexically; the root, the top-level
//    system folders and the home are refused. Machine-stopping programs (shutdown, reboot, poweroff,
//    halt, systemctl/loginctl poweroff|reboot|halt|kexec, init/telinit 0|6), file-system makers and
//    wipers, partition editors given a device, and any write to a disk device (dd of=, a redirection)
//    are refused.
// What the guard cannot see is allowed, by contract: text run by another interpreter (eval, bash -c,
// sh -c, python -c, a script file, source), what a variable other than HOME or a command substitution
// expands to, aliases and functions defined in the command, globs other than a trailing "*", brace
// expansion, relative targets (whatever the working folder is), links to the root or the home, targets
// read from input (xargs, find -delete, rsync --delete), and destructive programs other than the ones
// named here (mv, chmod -R, chown -R, shred, truncate of a folder's files...).

#include <optional>
#include <string>
#include <string_view>

namespace corvantis::agent {

// The reason a command is refused ("formatting a drive", ...), or none.
std::optional<std::string> blocked_command_reason(std::string_view command);

// A NUL ends a text where the system reads it, so a command, argument, folder or environment value that
// holds one would run as less than what was judged: such text is refused before the guard.
bool holds_nul(std::string_view text);
// "{what} holds a NUL character, ..." for the refusal of such a text ("The command", "cwd", ...).
std::string nul_refusal(std::string_view what);

// Whether an occurrence of verb in the normalised text (lower case, every white space a plain space,
// one space added at each end) is followed by a drive, the root, or the user's home as its first
// non-option word.
bool is_drive_or_profile_target(std::string_view normalised, std::string_view verb);

}  // namespace corvantis::agent
