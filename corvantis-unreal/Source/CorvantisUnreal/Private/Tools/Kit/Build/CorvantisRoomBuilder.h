#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Math/Transform.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKit.h"

struct FRoomBuildOptions
{
	// Width of the default room, metres; 0 or less means 10, more than 60 means 60. Its depth is 0.6 of it.
	double RoomM = 0.0;
	// Destroy the earlier room output (actors tagged NorwenthalRoom) first.
	bool bReplace = true;
	// Kit-sample mode: plain actors in the default room only, no root actor, no replacement.
	bool bSample = false;
	bool bHasCenter = false;
	// Centre of the default room; the caller gives the ground height in z.
	FVector Center = FVector::ZeroVector;
	int32 Seed = 11;
};

struct FRoomFurniture
{
	FString Mesh;
	bool bAgainstWall = true;
	// Distance of the piece's centre from the wall.
	double OffsetCm = 0.0;
	// Added to the wall's or the room's yaw.
	double Yaw = 0.0;
	// Pieces per 100 m² of floor.
	double Density = 3.0;
};

struct FRoomLayout
{
	FString Floor;
	FString Wall;
	FString Door;
	FString Window;
	FString Ceiling;
	double DoorShare = 0.1;
	double WindowShare = 0.2;
	// Height of the ceiling above the floor.
	double WallHeightCm = 300.0;
	TArray<FRoomFurniture> Furniture;
	// "taught", "learned" or "default".
	FString Source;
};

// What one build records before any actor exists; nothing is recorded past 30,000 pieces.
struct FRoomPlacer
{
	int32 Count = 0;
	FMeshPlan Pieces;

	// Records the piece so that the centre of its bounds, scaled, lands on Target. Nothing for an
	// empty path, a mesh without bounds, or a full placer.
	void AddPiece(const FString& MeshPath, const FVector& Target, const FRotator& Rotation, const FVector& Scale);
	bool IsFull() const;
};

// The taught grid, else the learned one, with the roles still empty filled from the kit.
FRoomLayout ReadRoomLayout(const FKit& Kit);
// The kit mesh of that category and part (letter case ignored) with the largest size in any axis;
// the first of equal size; empty when there is none.
FString FindLargestKitMesh(const FKit& Kit, const FString& Category, const FString& Part);
// "floors", "ceilings", "doors", "walls", "furniture" or "room_props".
FString ClassifyRoomLayer(const FRoomLayout& Layout, const FString& MeshPath, const FKit& Kit);
// Floors, walls with doors and windows, ceilings and furniture in every drawn room (or one in front
// of the camera), as one undo step on one actor that replaces earlier rooms. A failure leaves the level unchanged.
FCorvantisToolResult BuildRooms(const FKit& Kit, const FRoomBuildOptions& Options);
