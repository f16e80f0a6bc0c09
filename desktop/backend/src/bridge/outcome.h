#pragma once
// What a command body gives back: a JSON value, or the error text the page receives unchanged.

#include <string>
#include <utility>

#include "shell/json.h"

namespace corvantis {

class Outcome {
 public:
  static Outcome ok(Json value = nullptr) { return Outcome(true, std::move(value), {}); }
  static Outcome fail(std::string error) { return Outcome(false, nullptr, std::move(error)); }
  // The answer of a command whose body comes with a later part of the program.
  static Outcome unavailable(std::string_view command) {
    return fail(std::string(command) + " is not available in this build");
  }

  bool is_ok() const { return ok_; }
  const Json& value() const { return value_; }
  const std::string& error() const { return error_; }

 private:
  Outcome(bool ok, Json value, std::string error) : ok_(ok), value_(std::move(value)), error_(std::move(error)) {}
  bool ok_;
  Json value_;
  std::string error_;
};

}  // namespace corvantis
