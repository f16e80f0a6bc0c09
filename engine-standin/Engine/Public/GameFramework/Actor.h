#pragma once

#include "Components/SceneComponent.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

#include <functional>
#include <memory>
#include <vector>

class ULevel;
class UPrimitiveComponent;
class UWorld;
struct FCollisionQueryParams;
struct FHitResult;
struct FStandInActorState;

// An actor of the stand-in editor world: components with transforms and bounds, and the editor's
// own data (label, Outliner folder, tags, editor hiding). Its object name is set when it is spawned.
class ENGINE_API AActor : public UObject
{
public:
	static UClass* StaticClass();
	AActor();
	~AActor() override;

	// Components
	USceneComponent* GetRootComponent() const { return RootComponent; }
	void SetRootComponent(USceneComponent* NewRoot)
	{
		RootComponent = NewRoot;
		StandInNoteCollisionChanged();
	}
	template <typename T>
	void GetComponents(TArray<T*>& Out) const
	{
		for (const auto& Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component.get()))
				Out.Add(Typed);
		}
	}
	// Makes a component owned by this actor; the first scene component becomes the root.
	template <typename T>
	T* StandInAddComponent(const FString& Name)
	{
		T* Component = Cast<T>(T::StaticClass()->CreateInstance());
		StandInAdoptComponent(Component, Name);
		return Component;
	}
	void StandInAdoptComponent(UActorComponent* Component, const FString& Name);
	// A component made for this actor with NewObject joins its components (the actor owns it from here).
	void AddInstanceComponent(UActorComponent* Component);
	// Takes an owned component away (UActorComponent::DestroyComponent); a class clears its pointers
	// to it in StandInForgetComponent first. It is garbage from then on, kept only while an undo step
	// may bring it back.
	void StandInDestroyOwnedComponent(UActorComponent* Component);
	virtual void StandInForgetComponent(const UActorComponent* Component) {}
	template <typename T>
	T* FindComponentByClass() const
	{
		for (const auto& Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component.get()))
				return Typed;
		}
		return nullptr;
	}
	// Called when the actor enters a level.
	void StandInRegisterComponents();

	// Transform of the root component; the origin, no rotation and scale 1 without one.
	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FVector GetActorScale3D() const;
	FTransform GetActorTransform() const;
	bool SetActorLocation(
		const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(const FVector& NewScale);
	void SetActorTransform(const FTransform& NewTransform);
	// The box around the actor's primitive components in the world.
	FBox GetComponentsBoundingBox(bool bNonColliding = false, bool bIncludeFromChildActors = false) const;

	// The first blocking hit of the segment against this actor alone.
	bool ActorLineTraceSingle(
		FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params) const;

	// Editor data
	FString GetActorLabel(bool bCreateIfNone = true) const;
	void SetActorLabel(const FString& NewActorLabel, bool bMarkDirty = true);
	FName GetFolderPath() const { return FolderPath; }
	void SetFolderPath(const FName& NewFolderPath) { FolderPath = NewFolderPath; }
	// Hidden in the editor's viewports for any reason: the saved flag or the temporary hide.
	bool IsHiddenEd() const { return bHiddenEd || bHiddenEdTemporary; }
	bool IsTemporarilyHiddenInEditor(bool bIncludeParent = false) const { return bHiddenEdTemporary; }
	void SetIsTemporarilyHiddenInEditor(bool bIsHidden) { bHiddenEdTemporary = bIsHidden; }
	bool bHiddenEd = false;
	// The temporary actor the editor shows while an asset is dragged into a viewport.
	bool bIsEditorPreviewActor = false;
	TArray<FName> Tags;

	ULevel* GetLevel() const { return Level; }
	UWorld* GetWorld() const { return World; }
	bool IsActorBeingDestroyed() const { return bBeingDestroyed; }
	// Removes the actor from its level; false when it is not in one or the world refuses.
	bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
	// Records the actor's own state and its root component's in the open transaction, once per
	// transaction; as in the engine, any other component is recorded only by its own Modify.
	virtual bool Modify(bool bAlwaysMarkDirty = true);

	// A blocking box in world space, in centimetres, that visibility traces hit, in place of the
	// actor's components.
	void StandInSetCollisionBox(const FVector& Min, const FVector& Max)
	{
		BoxMin = Min;
		BoxMax = Max;
		bHasCollision = true;
		StandInNoteCollisionChanged();
	}
	bool StandInGetCollisionBox(FVector& OutMin, FVector& OutMax) const;
	// Makes the blocking shape a plane inside the collision box's X and Y: through the box's centre,
	// rising by SlopeDeg along +X, so that ground of an exact slope can be traced.
	void StandInSetCollisionSlope(double SlopeDeg)
	{
		CollisionSlopeDeg = SlopeDeg;
		bCollisionPlane = true;
		StandInNoteCollisionChanged();
	}
	// Where the segment first meets the actor's blocking collision: the fraction along it (0 at
	// Start) and the surface's unit normal. Actors with other shapes than boxes override this, and
	// StandInGetTraceBoxes with it.
	virtual bool StandInTraceSegment(const FVector& Start, const FVector& End, double& OutFraction, FVector& OutNormal) const;
	// The world-space boxes StandInTraceSegment tries, in its order (on equal fractions the first
	// wins); false when the shape is not boxes (a slope plane, a landscape), which only
	// StandInTraceSegment itself can answer.
	virtual bool StandInGetTraceBoxes(TArray<FBox>& OutBoxes) const;
	// Tells the world's trace index that the blocking shape may have changed: every change to the
	// actor's components, their transforms, meshes, instances or collision comes through here.
	void StandInNoteCollisionChanged() const;
	// The component a trace meets at that point of the actor's surface: its first registered
	// primitive component unless a class knows better.
	virtual UPrimitiveComponent* StandInComponentAt(const FVector& WorldPoint) const;
	// Makes EditorDestroyActor refuse this actor, as the editor refuses some actors.
	void StandInSetRefuseDestroy(bool bRefuse) { bRefuseDestroy = bRefuse; }
	bool StandInRefusesDestroy() const { return bRefuseDestroy; }

	void StandInSetWorld(UWorld* InWorld) { World = InWorld; }
	void StandInSetLevel(ULevel* InLevel) { Level = InLevel; }
	// A destroyed actor and its components are garbage until collected; undo takes them back.
	void StandInSetBeingDestroyed(bool bValue);
	// Everything an undo step has to put back; without bComponentStates only the actor's own state
	// and its list of components, as the actor's Modify records them: the engine keeps a component's
	// data (an instanced component's hundreds of thousands of instances) only when it is recorded itself.
	std::shared_ptr<FStandInActorState> StandInCaptureState(bool bComponentStates = true) const;
	void StandInApplyState(const FStandInActorState& State);
	// The same without the components: what the actor's own Modify records besides its root.
	void StandInApplyOwnState(const FStandInActorState& State);
	// Puts back the actor's list of components as a state of this actor recorded it, in its order:
	// instance components the state does not hold leave the actor; those it holds come back when an
	// undo step had taken them away, and, once destroyed, only when bRecorded says the step being
	// replayed recorded them (the engine brings back no destroyed object the step did not record).
	void StandInRestoreComponents(const FStandInActorState& State, const std::function<bool(const UActorComponent*)>& bRecorded);
	// Frees the components taken away that no undo step refers to any more.
	void StandInFreeRemovedComponents();
	// Components taken away (destroyed, or removed by an undo step) and still kept.
	int32 StandInNumRemovedComponents() const { return (int32)RemovedComponents.size(); }
	bool StandInOwnsComponent(const UActorComponent* Component) const;
	// A copy with the same class, components and editor data, not yet in any level.
	AActor* StandInDuplicate() const;
	// One line listing everything the state holds, for comparing levels.
	FString StandInDescribe() const;
	// What a class keeps beyond components and editor data (a foliage actor's instances, a light's
	// settings), captured and put back by transactions with the rest of the state.
	virtual std::shared_ptr<const void> StandInCaptureExtra() const { return nullptr; }
	virtual void StandInApplyExtra(const std::shared_ptr<const void>& Extra) {}
	virtual FString StandInDescribeExtra() const { return FString(); }

private:
	bool TraceCollisionPlane(const FVector& Min, const FVector& Max, const FVector& Start, const FVector& End, double& OutFraction, FVector& OutNormal) const;

	USceneComponent* RootComponent = nullptr;
	std::vector<std::unique_ptr<UActorComponent>> OwnedComponents;
	// Taken away from the actor but possibly brought back by undo or redo; which of them were
	// destroyed, and which components were added as instance components.
	std::vector<std::unique_ptr<UActorComponent>> RemovedComponents;
	TSet<const UActorComponent*> DestroyedComponents;
	TSet<const UActorComponent*> InstanceComponents;
	FString ActorLabel;
	FName FolderPath;
	bool bHiddenEdTemporary = false;
	ULevel* Level = nullptr;
	UWorld* World = nullptr;
	bool bBeingDestroyed = false;
	bool bRefuseDestroy = false;
	FVector BoxMin;
	FVector BoxMax;
	bool bHasCollision = false;
	bool bCollisionPlane = false;
	double CollisionSlopeDeg = 0.0;
};

struct FStandInComponentState
{
	FVector Location;
	FRotator Rotation;
	FVector Scale;
	UObject* Mesh = nullptr;
	EComponentMobility::Type Mobility = EComponentMobility::Static;
	TArray<FName> Tags;
	std::shared_ptr<const void> Extra;
};

// A reflected object reference of the actor's class and the object it pointed at.
struct FStandInObjectPropertyState
{
	FName Name;
	UObject* Value = nullptr;
};

struct FStandInActorState
{
	FString Label;
	FName Folder;
	TArray<FName> Tags;
	bool bHiddenEd = false;
	bool bHiddenEdTemporary = false;
	bool bIsEditorPreviewActor = false;
	// Empty when only the actor's own state was taken.
	TArray<FStandInComponentState> Components;
	// The actor and its components the states above belong to, in the same order.
	const AActor* Source = nullptr;
	TArray<UActorComponent*> OwnedList;
	TArray<FStandInObjectPropertyState> ObjectProperties;
	std::shared_ptr<const void> Extra;
};
