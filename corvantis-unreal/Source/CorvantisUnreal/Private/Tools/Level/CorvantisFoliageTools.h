#pragma once

#include "CoreMinimal.h"
#include "Math/Box.h"
#include "Templates/Function.h"
#include "Tools/CorvantisToolResult.h"

class ALandscapeProxy;
class UFoliageType_InstancedStaticMesh;
class UStaticMesh;
class UWorld;
struct FCollisionQueryParams;
struct FFoliageInstance;
struct FHitResult;

// One planned instance handed to AddFoliageInstances.
struct FFoliagePoint
{
	FVector Location = FVector::ZeroVector;
	// The ground normal; need not be unit length.
	FVector Normal = FVector(0.0, 0.0, 1.0);
	double Yaw = 0.0;
	double Scale = 1.0;
	bool bAlignToNormal = false;
};

// add_foliage: seeded scattering of up to 20 static meshes over a Landscape or a region, one undo step.
FCorvantisToolResult HandleAddFoliage(const TSharedPtr<FJsonObject>& Arguments);

// The highest hit under (X, Y) among the proxies whose box holds the point, or, without proxies, the
// first hit of a world trace from +100000 to -100000 cm.
bool TraceGroundHit(UWorld* World, const TArray<ALandscapeProxy*>& Proxies, const TArray<FBox>& ProxyBounds, const FCollisionQueryParams& QueryParams, double X,
	double Y, FHitResult& OutHit);

// The foliage type asset of Mesh under /Game/Corvantis/Foliage/ ("FT_<mesh>", then _2 .. _10 when a
// name holds another mesh's type), made unsaved when missing. Null when none can be had.
UFoliageType_InstancedStaticMesh* GetOrCreateFoliageType(UStaticMesh* Mesh, bool& bOutCreated);

// Adds the points as foliage instances of their meshes; counts by mesh object name and type errors
// go to the caller's containers. Opens no transaction: the caller's records the change.
int32 AddFoliageInstances(
	UWorld* World, const TMap<UStaticMesh*, TArray<FFoliagePoint>>& PointsByMesh, TMap<FString, int32>& CountsByMeshName, TArray<FString>& Errors);

// Removes the instances of the meshes inside the box that pass Test; opens no transaction.
int32 RemoveFoliageInstancesInBounds(UWorld* World, const TSet<UStaticMesh*>& Meshes, const FBox& Box, TFunction<bool(const FFoliageInstance&)> Test);
