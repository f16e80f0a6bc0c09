#pragma once

#include "Tools/Kit/CorvantisKit.h"
#include "Dom/JsonObject.h"
#include "Math/Transform.h"

// The four learners of a learning run. Each reads the observed pieces as two parallel lists (mesh
// object paths and transforms, all in one space) and answers the object stored in the kit's
// placement, or null when the examples hold too little of its kind. Pieces that are not the kit's,
// or whose mesh does not load, are passed over.

// Which small props stand beside which larger pieces, and how close: {"rules": [...]}, at most 40.
TSharedPtr<FJsonObject> LearnDressingRules(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit);
// The room pieces most used, the share of doors and windows among the edge pieces, the wall height
// and where each piece of furniture stands against the walls.
TSharedPtr<FJsonObject> LearnRoomGrid(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit);
// How each plant or rock species is strewn: density, spacing, clumping, scale, yaw, lean, nearness to trees.
TSharedPtr<FJsonObject> LearnScatter(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit);
// The runs of track pieces laid end to end and the items repeated along them.
TSharedPtr<FJsonObject> LearnSequences(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit);

// One item learned along the track, as the station builder reads it back.
struct FStationItem
{
	FString Mesh;
	// "end", "continuous" or "periodic".
	FString Mode;
	double SideCm = 0.0;
	double UpCm = 0.0;
	// Relative to the run's direction, a multiple of 5 degrees.
	double Yaw = 0.0;
	double PeriodCm = 0.0;
	double PhaseCm = 0.0;
	double EndCm = 0.0;
	// "start", "end" or "both" for end items.
	FString End;
	int32 Count = 0;
};
TSharedPtr<FJsonObject> WriteSequenceItems(const FStationItem& Item);

// A prop of the street, the roof or no part in particular; false for no mesh.
bool IsDressingProp(const FKitMesh* Mesh);
// A piece 150 cm or more in some size that is not a prop, excluded or unknown; false for no mesh.
bool IsDressingHost(const FKitMesh* Mesh);
bool IsTrackPiece(const FKitMesh* Mesh);
// "tree" for trees, the part of a nature piece, else empty.
FString GetNatureCategory(const FKitMesh* Mesh);
// The most counted key; the first of equal counts; empty for an empty map.
FString MostUsedMesh(const TMap<FString, int32>& Counts);
// The sorted list's element at n / 2 (the upper middle); 0 for none.
double MedianOf(const TArray<double>& Values);
// The sorted list's element at floor((n - 1) q), clamped to the list; 0 for none.
double QuantileOf(const TArray<double>& Values, double Q);
// Degrees into (-180, 180].
double NormalizeAngle180(double Degrees);
