#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Templates/Function.h"

class AActor;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// How the city summary reads the level's procedural city volumes. The code that knows the PCG
// classes lives in a module of its own, which installs its reader when it starts and removes it
// when it shuts down; without it the summary lists no cities. The reader answers whether the actor
// is a PCG volume at all, and fills OutCity when that volume is a city.
using FCorvantisPcgVolumeReader = TFunction<bool(const AActor* Actor, TSharedPtr<FJsonObject>& OutCity)>;

CORVANTISUNREAL_API void SetPcgVolumeReader(FCorvantisPcgVolumeReader Reader);
CORVANTISUNREAL_API void ClearPcgVolumeReader();
// The tag that makes a PCG volume a city, shared with the road tags of the core module.
CORVANTISUNREAL_API FName GetPcgCityTag();

// Where city graph copies live: one folder per city label under "/Game/Norwenthal/Cities", named by
// the label made a content name ("City" when it holds no usable character).
CORVANTISUNREAL_API FString GetCityFolder(const FString& Label);
