#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Math/Transform.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKit.h"
#include "Tools/Kit/Layout/CorvantisLayoutLearners.h"

class USplineComponent;

struct FStationBuildOptions
{
	// Length of the default straight track, metres; 0 or less means 120, more than 2000 counts as 2000.
	double LengthM = 0.0;
	// Destroy the earlier station output (actors tagged NorwenthalStation) first.
	bool bReplace = true;
	// Kit-sample mode: one plain actor per piece along the default line, no root actor, no replacement.
	bool bSample = false;
	bool bHasCenter = false;
	// Centre of the default straight track; the caller gives the ground height in z.
	FVector Center = FVector::ZeroVector;
};

struct FStationLayout
{
	FString Track;
	double TrackStepCm = 0.0;
	double TrackYaw = 0.0;
	TArray<FStationItem> Items;
	// "taught", "learned" or "default"; empty when nothing could be read.
	FString Origin;
};

// A track to build along: world points every 50 cm from its start, then its end point.
struct FTrackLine
{
	TArray<FVector> Points;
	double LengthCm = 0.0;
};

// What one build records before any actor exists.
struct FStationPlacer
{
	int32 Count = 0;
	FMeshPlan Pieces;
};

// The taught sequences, else the learned ones, else a layout made from the kit's roles.
FStationLayout ReadStationLayout(const FKit& Kit);
FStationItem ReadStationItem(const TSharedPtr<FJsonObject>& Object);
// Adds the item, then its mirror on the other side of the track, turned around.
void AddMirroredStationItem(TArray<FStationItem>& Items, const FStationItem& Item);
// "tracks", "platforms", "structure", "stairs" or "station_props".
FString GetStationLayer(const FKitMesh* Mesh);
FTrackLine SampleSplineLine(const USplineComponent* Spline);
// The point at Distance along the line and the line's unit direction there (+X where it has none).
void SampleTrackLine(const FTrackLine& Line, double Distance, FVector& OutPosition, FVector& OutDirection);
// Records one piece at Distance, SideCm to the right of the track and UpCm above its mid-height,
// turned by Yaw in the track's frame. Nothing is recorded past 50,000 pieces, off the line, or for a
// mesh without bounds.
void PlaceOnTrackLine(FStationPlacer& Placer, const FStationLayout& Layout, const FString& MeshPath, const FTrackLine& Line, double Distance, double SideCm,
	double UpCm, double Yaw);
// Lays the kit's track along every drawn track (or a straight one in front of the camera) with what
// repeats along it, as one undo step. A failure leaves the level unchanged.
FCorvantisToolResult BuildStation(const FKit& Kit, const FStationBuildOptions& Options);
