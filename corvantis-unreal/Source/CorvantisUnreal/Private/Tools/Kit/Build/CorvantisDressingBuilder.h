#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "CollisionQueryParams.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKit.h"

struct FDressingBuildOptions
{
	// Multiplies every rule's share.
	double Density = 1.0;
	// Side of the square in front of the camera, metres; 0 or less means 100.
	double SizeM = 0.0;
	bool bReplace = true;
	int32 Seed = 13;
};

// Which prop goes beside which host, how far beyond the host's edge at most, and how often.
struct FDressingRule
{
	FString Prop;
	// A host mesh's object path, or "*" for any host.
	FString Host;
	double RadiusCm = 200.0;
	// The chance per host, 0..1.
	double Share = 0.05;
	// "taught", "learned" or "default".
	FString From;
};

// The taught rules, else the learned ones, else one default rule per plain prop of the kit (16 at most).
TArray<FDressingRule> ReadDressingRules(const FKit& Kit);
// The statistic the dressing's ground traces are counted under.
TStatId GetDressingTraceStatId();
// Puts the kit's props beside the kit pieces standing in the drawn zones (or a square in front of the
// camera), as one undo step on one actor that replaces earlier dressing. A failure
// leaves the level unchanged.
FCorvantisToolResult BuildDressing(const FKit& Kit, const FDressingBuildOptions& Options);
