#pragma once

#include "Engine/EngineTypes.h"
#include "Math/Box.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class UClass;

// What a World Partition map knows of one of its actors, loaded or not: its label, its native class
// and its bounds, read from the actor's descriptor without loading it. A loaded actor's descriptor
// also reaches the actor.
class ENGINE_API FWorldPartitionActorDescInstance
{
public:
	FWorldPartitionActorDescInstance(const FName& InLabel, UClass* InNativeClass, const FBox& InBounds, AActor* InActor = nullptr)
		: Label(InLabel), NativeClass(InNativeClass), Bounds(InBounds), Actor(InActor)
	{
	}

	FName GetActorLabel() const { return Label; }
	UClass* GetActorNativeClass() const { return NativeClass; }
	FBox GetEditorBounds() const { return Bounds; }
	bool IsLoaded(bool bEvenIfPendingKill = false) const { return Actor.Get() != nullptr; }
	AActor* GetActor(bool bEvenIfPendingKill = true, bool bEvenIfUnreachable = false) const { return Actor.Get(); }

private:
	FName Label;
	UClass* NativeClass = nullptr;
	FBox Bounds;
	TWeakObjectPtr<AActor> Actor;
};
