#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Math/Vector2D.h"
#include "CollisionQueryParams.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKit.h"

struct FForestBuildOptions
{
	// Multiplies every species' density.
	double Density = 1.0;
	// Side of the default square, metres; 0 or less means 100.
	double SizeM = 0.0;
	// Remove the kit's foliage inside the zones first.
	bool bReplace = true;
	// Kit-sample mode: plain actors at the default square only, nothing removed.
	bool bSample = false;
	bool bHasCenter = false;
	// Centre of the default square; the caller gives the ground height in z.
	FVector Center = FVector::ZeroVector;
	int32 Seed = 7;
};

// One kit mesh with a nature category and how it is strewn.
struct FScatterSpecies
{
	FString Mesh;
	FString Category;
	// Pieces per 100 m².
	double Density = 0.0;
	double MinSpacingCm = 0.0;
	// Below 0.8 the species grows in clumps.
	double Cluster = 1.0;
	double ScaleMin = 1.0;
	double ScaleMax = 1.0;
	bool bRandomYaw = true;
	bool bAlign = false;
	bool bNearTrees = false;
	double NearTreesRadiusCm = 0.0;
	double NearTreesShare = 0.0;
	// "taught", "learned" or "default".
	FString Origin;
};

// A learned or taught species entry, with the label of where it came from; the kit's own object is
// never written into.
struct FScatterEntry
{
	TSharedPtr<FJsonObject> Object;
	FString Origin;
};

// The defaults by category (letter case ignored), Origin "default".
FScatterSpecies MakeDefaultSpecies(const FKitMesh& Mesh, const FString& Category);
// Reads the "species" array of one scatter object into the map by mesh path; a later entry of the
// same mesh replaces an earlier one.
void AddSpeciesEntries(TMap<FString, FScatterEntry>& Entries, const TSharedPtr<FJsonObject>& Scatter, const FString& Origin);
// One species per kit mesh with a nature category, taught over learned over the defaults, sorted by
// category rank; species of equal rank keep the kit's order.
TArray<FScatterSpecies> ReadScatterSpecies(const FKit& Kit);
// "tree" 0, "rock" 1, "bush" 2, "debris" 3, "grass" 4, anything else 5.
int32 GetNatureCategoryRank(const FString& Category);
// "trees", "bushes", "rocks", "grass" (grass and cover) or "debris".
FString GetNatureLayer(const FString& Category);
bool IsPointInAnyZone(const TArray<TArray<FVector2D>>& Zones, const FVector2D& Point);
// The statistic the forest's ground traces are counted under.
TStatId GetScatterTraceStatId();
// Strews the kit's trees, bushes, rocks and grass over the drawn zones (or a square in front of the
// camera), keeping drawn trails and streams clear, as foliage in one undo step. A failure leaves the level unchanged.
FCorvantisToolResult BuildForest(const FKit& Kit, const FForestBuildOptions& Options);
