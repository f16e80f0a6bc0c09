#pragma once
#include <nlohmann/json.hpp>

namespace corvantis {
// Results keep the member order their producers give them.
using Json = nlohmann::ordered_json;
}  // namespace corvantis
