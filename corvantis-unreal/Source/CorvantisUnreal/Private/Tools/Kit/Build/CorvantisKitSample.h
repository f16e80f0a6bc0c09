#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Math/Box.h"
#include "Math/RandomStream.h"
#include "Math/Vector2D.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKit.h"

// The kit sample: a small piece of a kit built in the open level as plain actors (Outliner folder
// Norwenthal/KitSample, tagged NorwenthalSample), to check by eye where the kit's rules put its
// pieces, correct it by hand and learn from it.

struct FKitSampleOptions
{
	// Storeys of the facade, 1 to 12.
	int32 Floors = 4;
	// Modules along the facade, 1 to 16.
	int32 Modules = 5;
	bool bHasCenter = false;
	FVector Center = FVector::ZeroVector;
	bool bPicture = false;
	// The purpose whose row names the sample variant; a word without a row builds the facade.
	FString Purpose;
};

// Builds the sample of the purpose in one undo step, replacing the previous one. A non-empty error
// text is the failure; the previous sample then stands as it was and no undo step is left.
TSharedPtr<FJsonObject> BuildKitSample(TSharedPtr<FJsonObject>& OutResult, const FKit& Kit, const FKitSampleOptions& Options, FString& OutError);
// Removes every actor tagged NorwenthalSample in one undo step (none when there is nothing to
// remove); how many went.
int32 ClearKitSample();

FCorvantisToolResult HandleBuildKitSample(const TSharedPtr<FJsonObject>& Args);
FCorvantisToolResult HandleClearKitSample(const TSharedPtr<FJsonObject>& Args);

// The pieces one module wide (0.9 to 2.1 modules across their wider side), at most 1.6 storeys
// high, whose meshes load.
TArray<const FKitMesh*> FilterWholeModulePieces(double ModuleCm, double StoreyCm, const TArray<const FKitMesh*>& Pieces);
// One draw: each candidate weighs its count in the storey's tier counts (by short name) plus one;
// null for no candidates.
const FKitMesh* PickWeightedCandidate(const TArray<const FKitMesh*>& Candidates, const TMap<FString, int32>& TierCounts, FRandomStream& Stream);
// The side a mesh leans to from its pivot, as a flat unit vector; zero when its bounds are invalid
// or their centre lies within 20 cm, or within a quarter of the larger half size, of the pivot.
FVector2D GetPivotOffsetDirection(const FBox& Bounds);
// The yaw in degrees that turns a street item (its mesh's own box Bounds) to the street: the side
// its bounds lean to from the pivot faces TowardRoad; a mesh centred on its pivot runs its longer
// horizontal side along Along instead.
double GetStreetItemYaw(const FBox& Bounds, const FVector2D& Along, const FVector2D& TowardRoad);
