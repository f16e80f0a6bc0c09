#pragma once

#include "Tools/CorvantisToolResult.h"

struct FKit;

// What a city build would use right now: the set-up, the active kit (when bWithKit), the road
// layout and the procedural cities of the level, and what build_pcg_city takes. Changes nothing in
// the level; the kit part rescans the kit and rewrites its profile. bSpanishWarning: the kit's units
// warning in Spanish, for the city panel of an editor in Spanish; the tool's answer is English.
TSharedPtr<FJsonObject> BuildCitySummary(bool bWithKit, bool bSpanishWarning = false);
// The summary's "kit": the kit's manifest with its purposes, the chosen purpose and its layers, the
// analysis's own "review" where it has one, and the placement status.
TSharedPtr<FJsonObject> BuildKitPart(const FKit& Kit, const FString& Purpose, bool bSpanishWarning = false);

class AActor;

// True when the PCG module is loaded and says the actor is a PCG volume: volumes carry a spline-like
// outline the user never drew as a road.
bool IsPcgVolumeActor(const AActor* Actor);

FCorvantisToolResult HandleGetCitySetup(const TSharedPtr<FJsonObject>& Args);
