#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

#include <memory>

class AActor;
struct FStandInComponentState;

// How a component came to its actor. The Details panel lets the user rename or remove only
// instance components (those its own Add Component makes); native ones belong to the actor's code.
enum class EComponentCreationMethod : uint8
{
	Native,
	SimpleConstructionScript,
	UserConstructionScript,
	Instance,
};

class ENGINE_API UActorComponent : public UObject
{
public:
	static UClass* StaticClass();
	AActor* GetOwner() const { return Owner; }
	void StandInSetOwner(AActor* InOwner) { Owner = InOwner; }
	// A component counts in the world (bounds, traces) only once registered, which happens when its
	// actor enters a level: a class default object's components never are, nor a Blueprint's templates.
	bool IsRegistered() const { return bRegistered; }
	void StandInSetRegistered(bool bInRegistered)
	{
		bRegistered = bInRegistered;
		StandInNoteShapeChanged();
	}
	// Passes a change that may move or reshape what the owner blocks on to its world's trace index.
	void StandInNoteShapeChanged() const;
	// Enters the world of its owner; a component without an owner in a level stays unregistered.
	void RegisterComponent();
	// Leaves the world and enters it again when registered; an unregistered component stays so.
	void ReregisterComponent();
	// Leaves its actor as garbage. The actor's own pointers to it are cleared, as collection clears
	// references to destroyed objects; it is freed at the next collection once no undo step refers to it.
	void DestroyComponent(bool bPromoteChildren = false);
	// Records this component's state in the open transaction; its actor and the actor's other
	// components are not recorded.
	bool Modify(bool bAlwaysMarkDirty = true) override;
	// What an undo step puts back of this component.
	FStandInComponentState StandInCaptureState() const;
	void StandInApplyState(const FStandInComponentState& State);

	void MarkRenderStateDirty() { ++RenderStateDirtyCount; }
	// Stand-in inspection: how often the render state was refreshed.
	int32 StandInGetRenderStateDirtyCount() const { return RenderStateDirtyCount; }

	bool CanEverAffectNavigation() const { return bCanEverAffectNavigation; }
	void SetCanEverAffectNavigation(bool bRelevant) { bCanEverAffectNavigation = bRelevant; }

	EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;
	TArray<FName> ComponentTags;
	bool ComponentHasTag(FName Tag) const { return Tag != NAME_None && ComponentTags.Contains(Tag); }

	// What a component class keeps beyond its transform (a spline's points), captured and put back
	// by transactions with its actor's state.
	virtual std::shared_ptr<const void> StandInCaptureExtra() const { return nullptr; }
	virtual void StandInApplyExtra(const std::shared_ptr<const void>& Extra) {}
	virtual FString StandInDescribeExtra() const { return FString(); }

private:
	AActor* Owner = nullptr;
	bool bRegistered = false;
	bool bCanEverAffectNavigation = true;
	int32 RenderStateDirtyCount = 0;
};
