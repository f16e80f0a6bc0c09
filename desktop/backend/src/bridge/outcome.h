#pragma once
// What a command body gives back: a JSON value, or an error whose text the page receives unchanged.

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/json.h"

namespace corvantis {

using Outcome = Result<Json>;

}  // namespace corvantis
