#pragma once

#include "UObject/Object.h"
#include "WorldPartition/WorldPartitionActorDescInstance.h"

class AActor;
class UWorld;

// The World Partition of a world partitioned map (UWorld::GetWorldPartition). Its actors are loaded
// region by region: an actor of a region that is not loaded is not in any level of the world, and
// only its descriptor says it is there (FWorldPartitionHelpers::ForEachActorDescInstance).
class ENGINE_API UWorldPartition : public UObject
{
public:
	explicit UWorldPartition(UWorld* InWorld) : World(InWorld) {}

	UWorld* GetWorld() const { return World; }

	// Stand-in: unloads the actor's region (the actor leaves its level, recording nothing, and its
	// descriptor stays), as a region the user has not loaded.
	void StandInUnloadActor(AActor* Actor);
	const TArray<FWorldPartitionActorDescInstance>& StandInGetUnloaded() const { return Unloaded; }

private:
	UWorld* World = nullptr;
	TArray<FWorldPartitionActorDescInstance> Unloaded;
};
