#pragma once
// What a command body gives back: a JSON value, or an error whose text the page receives unchanged.

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/json.h"

namespace corvantis {

using Outcome = Result<Json>;

// The answer of a command whose body comes with a later part of the program.
inline Failure unavailable(std::string_view command) {
  return fail(std::string(command) + " is not available in this build", "unavailable");
}

}  // namespace corvantis
