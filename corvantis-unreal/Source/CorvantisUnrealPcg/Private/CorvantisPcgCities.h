#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

class AActor;

// True for a PCG volume. A volume is a city when it carries the city tag or its label begins with
// "PCG_City_" (any case) and it has a PCG component; OutCity then holds its label, graph,
// generating state and width in metres.
bool ReadPcgCityVolume(const AActor* Actor, TSharedPtr<FJsonObject>& OutCity);
