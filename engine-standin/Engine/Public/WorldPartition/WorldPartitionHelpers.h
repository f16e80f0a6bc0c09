#pragma once

#include "Engine/EngineTypes.h"
#include "Templates/Function.h"
#include "Templates/SubclassOf.h"
#include "WorldPartition/WorldPartitionActorDescInstance.h"

class AActor;
class UWorldPartition;

class ENGINE_API FWorldPartitionHelpers
{
public:
	// Every actor of the map whose native class is ActorClass or derives from it, loaded or not, as its
	// descriptor has it; Func returns false to stop.
	static void ForEachActorDescInstance(
		UWorldPartition* WorldPartition, TSubclassOf<AActor> ActorClass, TFunctionRef<bool(const FWorldPartitionActorDescInstance*)> Func);

	template <class ActorClass>
	static void ForEachActorDescInstance(UWorldPartition* WorldPartition, TFunctionRef<bool(const FWorldPartitionActorDescInstance*)> Func)
	{
		ForEachActorDescInstance(WorldPartition, ActorClass::StaticClass(), Func);
	}
};
