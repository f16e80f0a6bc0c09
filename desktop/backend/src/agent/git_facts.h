#pragma once
// What git itself finds in a folder before the agent runs a git read there: whether the folder lies in a
// repository, and that repository's own settings (its config and worktree config, what they include,
// and the same for each checked-out submodule, since a read may look into those). Git is asked in the
// folder where the read will run, with the switches the read gets, so that discovery, links, includes
// and "gitdir:" files are followed exactly as the read will follow them; neither question runs a
// filter, hook or monitor. The page judges which of the settings start programs.
#include <chrono>
#include <optional>
#include <string>

#include "bridge/outcome.h"

namespace corvantis::agent {

// How long all of git's answers together may take; past it the command fails and nothing keeps running.
inline constexpr std::chrono::milliseconds kGitFactsTime{5000};

// {"repository": false} outside any repository; else {"repository": true, "git_dir": …, "settings":
// [{"scope", "origin", "key", "value"}, …]} with the settings of scope local or worktree only.
// Fails when git cannot be started, answers something it does not know, or takes longer than `limit`.
Outcome git_read_facts(const std::optional<std::string>& cwd,
                       std::chrono::milliseconds limit = kGitFactsTime);

}  // namespace corvantis::agent
