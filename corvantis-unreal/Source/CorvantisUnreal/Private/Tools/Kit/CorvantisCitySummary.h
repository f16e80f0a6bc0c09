#pragma once

#include "Tools/CorvantisToolResult.h"

// What a city build would use right now: the set-up, the active kit (when bWithKit), the road
// layout and the procedural cities of the level, and what build_pcg_city takes. Changes nothing in
// the level; the kit part rescans the kit and rewrites its profile.
TSharedPtr<FJsonObject> BuildCitySummary(bool bWithKit);

FCorvantisToolResult HandleGetCitySetup(const TSharedPtr<FJsonObject>& Args);
