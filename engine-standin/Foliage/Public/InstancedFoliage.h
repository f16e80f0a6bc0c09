#pragma once

#include "CoreMinimal.h"
#include "Math/Box.h"

#ifndef FOLIAGE_API
#define FOLIAGE_API DLLEXPORT
#endif

class UActorComponent;
class UFoliageType;

enum EFoliageInstanceFlags
{
	FOLIAGE_AlignToNormal = 0x00000001,
	FOLIAGE_NoRandomYaw = 0x00000002,
	FOLIAGE_Readjusted = 0x00000004,
	FOLIAGE_InstanceDeleted = 0x00000008,
};

// One placed instance.
struct FFoliageInstance
{
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	// The rotation before it was aligned to the ground.
	FRotator PreAlignRotation = FRotator::ZeroRotator;
	FVector3f DrawScale3D = FVector3f(1.0f);
	float ZOffset = 0.0f;
	uint32 Flags = 0;
	UActorComponent* BaseComponent = nullptr;
};

// The instances of one foliage type in one foliage actor.
struct FOLIAGE_API FFoliageInfo
{
	TArray<FFoliageInstance> Instances;

	// Appends copies of the instances. The type must be the one this info belongs to.
	void AddInstances(const UFoliageType* InSettings, const TArray<const FFoliageInstance*>& InNewInstances);
	// Indices of the instances whose location lies inside or on the box, as the info's spatial hash
	// gives them: an index may be stale (point past the array) after a change the hash missed.
	void GetInstancesInsideBounds(const FBox& Box, TArray<int32>& OutInstances) const;
	// Removes the instances at the indices. An index outside the array is a fatal error, as in the engine.
	void RemoveInstances(const TArray<int32>& InInstancesToRemove, bool RebuildFoliageTree);

	// Test hook: an index the spatial hash still holds after the instance went.
	void StandInAddStaleIndex(int32 Index) { StaleIndices.Add(Index); }

	const UFoliageType* StandInType = nullptr;
	TArray<int32> StaleIndices;
	// How often the instances were removed in one call, for tests of batching.
	int32 StandInRemoveCalls = 0;
};
