#pragma once

#include "CoreMinimal.h"
#include "Kit/CorvantisKitMeasures.h"
#include "Dom/JsonObject.h"

class UWorld;
struct FKit;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// What the city build of the PCG module takes from the core: the project's city set-up, the level's
// road layout and the kit. The kit stays the core's type; the build holds it without looking inside.

// The set-up's choices and the level's road splines by kind, read afresh at every call.
struct FCityBuildSetup
{
	FString Kit;
	FString Style;
	double SizeM = 0.0;
	int32 Avenues = 0;
	int32 Streets = 0;
	int32 Areas = 0;
};
CORVANTISUNREAL_API FCityBuildSetup ReadCityBuildSetup(UWorld* World);

// The kit of the build: the folders scanned (the profile saved under KitName, or a name made from
// them), or without folders the saved kit KitName. Null with the scan's or the load's message.
CORVANTISUNREAL_API TSharedPtr<FKit> LoadCityBuildKit(const TArray<FString>& Folders, const FString& KitName, FString& OutMessage);

// Whether any city layer takes pieces of the kit.
CORVANTISUNREAL_API bool KitFillsACityLayer(const FKit& Kit);

// Whether the kit's kind asks for a building grammar ("modular" or "mixed", any case).
CORVANTISUNREAL_API bool KitWantsBuildingGrammar(const FKit& Kit);

// The building grammar made from the kit's facade pieces, named after the kit: its definition's path
// and what was made. False with the message when it could not be made.
CORVANTISUNREAL_API bool BuildCityKitGrammar(const FKit& Kit, FString& OutPath, TSharedPtr<FJsonObject>& OutInfo, FString& OutMessage);

CORVANTISUNREAL_API FKitMeasures MeasureCityKit(const FKit& Kit);

// Adds to the layer report of a kit build, in this order: "kit" (the kit's kind), "buildings_scale",
// "placement" (how the kit's placement rules came about), "grammar" (the grammar made, when one
// was) and "grammar_error" (when the grammar failed: its message and what the buildings use instead).
CORVANTISUNREAL_API void CompleteCityLayerReport(
	const FKit& Kit, bool bFit, const TSharedPtr<FJsonObject>& Grammar, const FString& GrammarError, const TSharedPtr<FJsonObject>& Report);
