#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"
#include "Tools/CorvantisToolResult.h"

class UWorld;

// Sun and sky values of a time of day.
struct FLightingPreset
{
	double SunPitch = -55.0;
	double SunIntensityLux = 10.0;
	double SunTemperatureK = 6200.0;
	double SkyIntensity = 1.0;
};

// morning, sunset or night (ignoring case); noon for anything else.
FLightingPreset GetLightingPreset(const FString& TimeOfDay);

// The first actor of class T in the world's levels, or a new one at the origin labelled Label (in
// Folder when not empty); appends {"label", "class", "created"}. Null when neither can be had.
template <typename T>
T* FindOrSpawnLightActor(UWorld* World, const FString& Label, const FString& Folder, TArray<TSharedPtr<FJsonValue>>& Actors);

// setup_lighting: sun, sky atmosphere, sky light, fog, clouds and post process in one undo step.
FCorvantisToolResult HandleSetupLighting(const TSharedPtr<FJsonObject>& Arguments);
