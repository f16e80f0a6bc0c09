#pragma once

#include "Tools/Kit/CorvantisKit.h"

// Mesh object path -> role, from the placement's learned roles and then its taught roles, a taught
// role replacing a learned one for the same mesh.
TMap<FString, FString> ReadLearnedRoles(const TSharedPtr<FJsonObject>& Placement);

// One English line on how the kit's placement rules came about: learned from which examples, only
// proposed from names and shapes, or not learned yet (counting the Blueprints and maps that example
// discovery finds, through the asset registry). Changes nothing.
FString DescribePlacementStatus(const FKit& Kit);
