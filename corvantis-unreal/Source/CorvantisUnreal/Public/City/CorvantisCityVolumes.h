#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Templates/Function.h"

class AActor;
class UObject;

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
// the label made a content name ("City" when it holds no usable character; "My City" -> My_City).
// Labels that differ only in what a content name drops (past 64 characters, punctuation, emoji)
// share that name: the folder whose record ("__label") names another label is held, and the label
// takes the name numbered as the editor numbers a label (My_City2, My_City3...), so that two cities
// never share a folder or a record. Game thread: reads the records in the Saved folder.
CORVANTISUNREAL_API FString GetCityFolder(const FString& Label);
// Writes the record of the folder Graph was copied into as Label's, when the folder has none yet:
// the folder is the label's from its first copy on. False when no record could be written.
CORVANTISUNREAL_API bool ClaimCityFolder(const UObject* Graph, const FString& Label);
