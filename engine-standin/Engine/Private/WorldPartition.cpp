#include "WorldPartition/WorldPartition.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "WorldPartition/WorldPartitionHelpers.h"

namespace
{
// The editor bounds a descriptor keeps: the actor's components' box, or its location alone.
FBox ActorDescBounds(const AActor* Actor)
{
	const FBox Box = Actor->GetComponentsBoundingBox(true);
	return Box.IsValid ? Box : FBox(Actor->GetActorLocation(), Actor->GetActorLocation());
}
} // namespace

void UWorldPartition::StandInUnloadActor(AActor* Actor)
{
	if (!Actor || !World)
	{
		return;
	}
	Unloaded.Add(FWorldPartitionActorDescInstance(FName(*Actor->GetActorLabel()), Actor->GetClass(), ActorDescBounds(Actor)));
	World->StandInRemoveFromLevel(Actor);
}

void FWorldPartitionHelpers::ForEachActorDescInstance(
	UWorldPartition* WorldPartition, TSubclassOf<AActor> ActorClass, TFunctionRef<bool(const FWorldPartitionActorDescInstance*)> Func)
{
	UWorld* World = WorldPartition ? WorldPartition->GetWorld() : nullptr;
	UClass* Class = ActorClass.Get() ? ActorClass.Get() : AActor::StaticClass();
	if (!World)
	{
		return;
	}
	for (AActor* Actor : World->StandInGetActors())
	{
		if (!Actor->GetClass()->IsChildOf(Class))
		{
			continue;
		}
		const FWorldPartitionActorDescInstance Loaded(FName(*Actor->GetActorLabel()), Actor->GetClass(), ActorDescBounds(Actor), Actor);
		if (!Func(&Loaded))
		{
			return;
		}
	}
	for (const FWorldPartitionActorDescInstance& Desc : WorldPartition->StandInGetUnloaded())
	{
		if (Desc.GetActorNativeClass() && Desc.GetActorNativeClass()->IsChildOf(Class) && !Func(&Desc))
		{
			return;
		}
	}
}
