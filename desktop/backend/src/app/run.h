#pragma once
// The program's spine: assembling the shell, building the generated context on a start-up thread,
// the set-up step and the run events.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/builder.h"

namespace corvantis::app {

// The steps start-up calls out to, replaceable so that tests can observe the order and force failures.
struct StartupSteps {
  std::function<shell::Context()> build_context;
  std::function<std::unique_ptr<shell::App>(shell::Builder::Parts, shell::Context)> build_app;
  std::function<void(shell::AppHandle&)> start_mcp_host;  // arranges the host's start at its first need
  // Readies, on threads of their own, what the main page's first calls would otherwise wait for while its
  // first screen waits on them; run once the windows' pages have started loading.
  std::function<void(shell::AppHandle&)> prepare_page_calls;
  std::function<void(shell::Window&)> apply_backdrop;
  std::function<void()> stop_all_jobs;
  // Called with the builder after registration, before anything is built.
  std::function<void(const shell::Builder&)> on_assembled;
};

StartupSteps default_steps();

// Assembles and runs the application; returns the process exit code.
int run_with(const StartupSteps& steps);

// What the program main calls.
int run();

// Builds the context on a thread with an 8 MiB stack while the caller waits. Returns false when
// building threw.
bool build_on_startup_thread(const std::function<shell::Context()>& build, shell::Context& out);

}  // namespace corvantis::app
