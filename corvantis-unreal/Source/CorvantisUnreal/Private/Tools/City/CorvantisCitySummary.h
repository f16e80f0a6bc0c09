#pragma once

#include "Tools/CorvantisToolResult.h"

struct FKit;

// What a city build would use right now: the set-up, the active kit (when bWithKit), the road
// layout and the procedural cities of the level, and what build_pcg_city takes. Changes nothing in
// the level; the kit part rescans the kit and rewrites its profile.
TSharedPtr<FJsonObject> BuildCitySummary(bool bWithKit);
// The summary's "kit": the kit's manifest with its purposes, the chosen purpose and its layers, the
// analysis's own "review" where it has one, and the placement status.
TSharedPtr<FJsonObject> BuildKitPart(const FKit& Kit, const FString& Purpose);

class AActor;

// True when the PCG module is loaded and says the actor is a PCG volume: volumes carry a spline-like
// outline the user never drew as a road.
bool IsPcgVolumeActor(const AActor* Actor);

FCorvantisToolResult HandleGetCitySetup(const TSharedPtr<FJsonObject>& Args);
