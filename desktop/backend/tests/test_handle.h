#pragma once
// An application handle without windows or loop, for code that only needs managed state.
#include "shell/shell.h"

namespace corvantis::testing_support {

class StateOnlyHandle : public shell::AppHandle {
 public:
  shell::Window* get_window(std::string_view) override { return nullptr; }
  std::vector<std::string> window_labels() override { return {}; }
  shell::Window* create_window(const shell::WindowConfig&) override { return nullptr; }
  void emit_all(std::string_view, const Json&, std::string_view) override {}
  void exit(int) override {}
  void request_restart() override {}
  void post(std::function<void()> fn) override { fn(); }
  shell::StateRegistry& state() override { return state_; }
  const shell::Identity& identity() const override { return identity_; }

 private:
  shell::StateRegistry state_;
  shell::Identity identity_;
};

}  // namespace corvantis::testing_support
