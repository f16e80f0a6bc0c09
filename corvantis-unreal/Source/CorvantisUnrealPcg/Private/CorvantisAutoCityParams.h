#pragma once

#include "CoreMinimal.h"
#include "Kit/CorvantisKitMeasures.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

class UPCGGraphInstance;

// Raises the instance's lot, block, sidewalk, lane and street sizes that are too small for the kit
// (never lowering one, never one CallerParams names, at most four times its value), keeps each
// minimum's maximum above it, and writes the values with ApplyGraphParams into OutApplied and
// OutRejected. The report has one member per parameter set: {"from", "to", "unit", "for"} ("unit"
// left out for a maximum kept above its minimum). OutNotes gets what the graph cannot follow.
TSharedPtr<FJsonObject> ComputeAutoCityParams(UPCGGraphInstance* Instance, const FKitMeasures& Kit, const TSharedPtr<FJsonObject>& CallerParams,
	TArray<TSharedPtr<FJsonValue>>& OutApplied, TArray<TSharedPtr<FJsonValue>>& OutRejected, TArray<TSharedPtr<FJsonValue>>& OutNotes);
