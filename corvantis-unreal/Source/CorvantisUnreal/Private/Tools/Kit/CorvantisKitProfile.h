#pragma once

#include "Tools/Kit/CorvantisKit.h"

// Where a kit's profile lives: Norwenthal/Kits/<file name>.json in the project folder.
FString GetKitProfilePath(const FString& KitName);
// Where older builds kept it: the same under the project's content folder.
FString GetLegacyKitProfilePath(const FString& KitName);

// Reads the kit's profile into the outputs (folders unique ignoring case, hand roles, and the
// placement when OutPlacement is given); true when the file held a JSON object. A profile found only
// at the old place is moved to the project folder first. Example levels kept at the placement's old
// place ("overrides" "examples") join "examples", so the next save writes them only there.
bool LoadKitProfile(const FString& KitName, TArray<FString>& OutFolders, TMap<FString, FString>& OutHandRoles, TSharedPtr<FJsonObject>* OutPlacement);

// The most example levels a kit's placement keeps ("examples"): a call that would store more keeps the
// first this many and says how many it left out, and a profile that holds more (edited by hand, or
// written before the bound) is read with its first this many, so every answer that echoes them stays small.
constexpr int32 MaxKitExamples = 100;
// Cuts the placement's "examples" to its first MaxKitExamples entries; returns how many it cut.
int32 BoundKitExamples(const TSharedPtr<FJsonObject>& Placement);

// Writes the kit's profile file; true when it was written. Nothing is written while the asset
// registry is still discovering assets. A profile there that is not a JSON object
// is kept aside as "<file>.unreadable" first; when that fails, nothing is written.
bool SaveKitProfile(const FKit& Kit);
