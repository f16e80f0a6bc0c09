#pragma once
// The shell's platform operations ("shell:<area>.<op>"), one row each: the name, the windows whose pages
// may call it, and what answers it. The router answers a call by its row, and the grants give each window
// what the rows say; a new operation is a row and its handler.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/grants.h"
#include "shell/shell.h"

namespace corvantis::shell {

// One call of an operation, after the access check.
struct OperationCall {
  AppHandle& app;
  const Invocation& inv;
  const std::shared_ptr<Responder>& reply;
  const std::vector<std::unique_ptr<Service>>& services;

  // The window the operation aims at: the "label" argument, else the caller's own window.
  std::string target_label() const;
};

using OperationHandler = void (*)(const OperationCall& call);

struct OperationRow {
  std::string_view name;
  unsigned windows;  // config::WindowGrant bits
  // The shell's own answer, or the window backend's or a service's method named by the row. Every row has
  // one: a window is granted only what is built.
  OperationHandler handler;
};

std::span<const OperationRow> operation_rows();
// The row of the name; null when no row has it.
const OperationRow* find_operation(std::string_view name);

std::string unknown_operation(std::string_view name);

// Answers a call by its row, once it passed the access check: unknown when no row has its name.
void answer_operation(const OperationCall& call);

}  // namespace corvantis::shell
