#pragma once
// The fixed guard of the agent's shell: commands that format drives, run disk or boot tools (a write to a
// disk device among them), shut the computer down, or delete the system, a whole drive, the user profile
// or system registry keys are never run from the agent. It is a last line behind the permission prompts,
// not the gate. Each kind of harm has one reason, whichever reading finds it and however it is spelt.
//
// Its contract. A command is refused when either of two readings finds a refused shape:
//  - the text reading: the lower-cased text, every white space a plain space, is searched for the known
//    shapes (PowerShell's and cmd's forms among them);
//  - the shell reading: the text is read as the agent's shell (bash) reads it. It is split into simple
//    commands at every separator the shell knows (";", "&", "&&", "||", "|", line breaks, "(" ")",
//    "{" "}", "$(" ")", backquotes); quotes ('…', "…", $'…' with its escapes, ended at an escape that
//    makes a NUL as bash ends it) and backslashes are removed from each word as the shell removes them; an
//    unquoted $IFS is white space; a here-document's body is data, searched only for the "$(…)" and
//    backquotes it runs when its delimiter is unquoted; leading assignments, reserved words, "function
//    NAME", "coproc [NAME]" and wrappers that run a later word as a program (sudo, doas, pkexec, runuser,
//    env, command, builtin, exec, nohup, nice, ionice, time, timeout, stdbuf, setsid, busybox, flock,
//    chroot, strace, unshare, taskset, chrt) are passed over, and the command line env's -S
//    (--split-string, its shortened forms, joined to -S or to other flags) gives is read as the words it
//    splits into by env's own rules ("\_" parts words, only ${NAME} expands), in its place; the program
//    is named by its base name
//    ("/bin/rm", "\rm" and "rm" are one program). Every target of a recursive rm (-r, -R, --recursive
//    and its shortened forms) is judged after normalising it: "~", "~user", "$HOME", "${HOME}", HOME
//    through an operator that gives it unchanged ("${HOME:?}", "${HOME-}", "${HOME%/}", ...) and the
//    home folder's own path name the home; ".", "..", "//" and a trailing "/*" are resolved lexically;
//    the root, the top-level system folders and the home are refused. Machine-stopping programs
//    (shutdown, reboot, poweroff, halt, systemctl/loginctl poweroff|reboot|halt|kexec, systemctl
//    isolate|start of their targets, init/telinit 0|6, a write to /proc/sysrq-trigger), file-system
//    makers and wipers, partition editors given a device, and any write (dd of=, a redirection, ">&"
//    included) to a disk device (the block devices sd*, hd*, vd*, xvd*, nvme*, mmcblk*, md*, dm-*,
//    loop*, sr*, mapper/*, disk/*, and mem, kmem, port) are refused. Serial ports, terminals and the
//    kernel log are not disks.
// What the guard cannot see is allowed, by contract: text run by another interpreter (eval, bash -c,
// sh -c, python -c, su -c, a script file, source), what a variable other than HOME or a command
// substitution expands to, aliases and functions called by name, globs other than a trailing "*", brace
// expansion, relative targets (whatever the working folder is), links to the root or the home, targets
// read from input (xargs, find -delete, rsync --delete), wrappers other than the ones named here, and
// destructive programs other than the ones named here (mv, chmod -R, chown -R, shred, truncate of a
// folder's files...).

#include <optional>
#include <string>
#include <string_view>

namespace corvantis::agent {

// The reason a command is refused ("formatting a drive", ...), or none.
std::optional<std::string> blocked_command_reason(std::string_view command);

// A command, folder or environment value that holds a NUL (os::holds_nul) would run as less than what was
// judged: such text is refused before the guard, with "{what} holds a NUL character, ..." ("The command",
// "cwd", ...).
std::string nul_refusal(std::string_view what);

// Whether an occurrence of verb in the normalised text (lower case, every white space a plain space,
// one space added at each end) is followed by a drive, the root, or the user's home as its first
// non-option word.
bool is_drive_or_profile_target(std::string_view normalised, std::string_view verb);

}  // namespace corvantis::agent
