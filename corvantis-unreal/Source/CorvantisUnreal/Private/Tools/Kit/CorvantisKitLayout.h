#pragma once

#include "Tools/Kit/CorvantisKit.h"

// Mesh object path -> role, from the placement's learned roles and then its taught roles, a taught
// role replacing a learned one for the same mesh.
TMap<FString, FString> ReadLearnedRoles(const TSharedPtr<FJsonObject>& Placement);
