#include "GameFramework/Actor.h"

#include "CollisionQueryParams.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/HitResult.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "StandIn/EditorTransactions.h"
#include "StandInTraceIndex.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

#include <algorithm>
#include <cmath>

FTransform USceneComponent::GetComponentTransform() const
{
	const FTransform Relative(RelativeRotation, RelativeLocation, RelativeScale3D);
	const AActor* Owner = GetOwner();
	const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
	if (!Root || Root == this)
		return Relative;
	const FTransform Parent = Root->GetComponentTransform();
	// Child rotations add to the root's angle by angle, which is exact for turns about Z, the
	// only ones Blueprint parts use here.
	const FRotator Rotation = bAbsoluteRotation
		? RelativeRotation
		: FRotator(Parent.Rotator().Pitch + RelativeRotation.Pitch, Parent.Rotator().Yaw + RelativeRotation.Yaw, Parent.Rotator().Roll + RelativeRotation.Roll);
	const FVector Scale = bAbsoluteScale
		? RelativeScale3D
		: FVector(Parent.GetScale3D().X * RelativeScale3D.X, Parent.GetScale3D().Y * RelativeScale3D.Y, Parent.GetScale3D().Z * RelativeScale3D.Z);
	return FTransform(Rotation, bAbsoluteLocation ? RelativeLocation : Parent.TransformPosition(RelativeLocation), Scale);
}

USceneComponent* USceneComponent::GetAttachParent() const
{
	if (AttachParent)
		return AttachParent;
	USceneComponent* Root = GetOwner() ? GetOwner()->GetRootComponent() : nullptr;
	return Root == this ? nullptr : Root;
}

FBox UPrimitiveComponent::StandInGetWorldBox() const
{
	const FBox Local = StandInGetLocalBox();
	if (!Local.IsValid)
		return FBox();
	const FTransform World = GetComponentTransform();
	FBox Out;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector P((Corner & 1) ? Local.Max.X : Local.Min.X, (Corner & 2) ? Local.Max.Y : Local.Min.Y, (Corner & 4) ? Local.Max.Z : Local.Min.Z);
		Out += World.TransformPosition(P);
	}
	return Out;
}

FBox UStaticMeshComponent::StandInGetLocalBox() const
{
	return StaticMesh ? StaticMesh->GetBoundingBox() : UPrimitiveComponent::StandInGetLocalBox();
}

void UActorComponent::RegisterComponent()
{
	bRegistered = Owner && Owner->GetLevel();
	StandInNoteShapeChanged();
}

void UActorComponent::StandInNoteShapeChanged() const
{
	if (Owner)
		Owner->StandInNoteCollisionChanged();
}

void AActor::StandInNoteCollisionChanged() const
{
	if (World)
		World->StandInNoteCollisionChanged(this);
}

void UActorComponent::ReregisterComponent()
{
	if (bRegistered)
	{
		bRegistered = false;
		RegisterComponent();
		MarkRenderStateDirty();
	}
}

void UActorComponent::DestroyComponent(bool)
{
	if (Owner)
		Owner->StandInDestroyOwnedComponent(this);
}

void AActor::StandInDestroyOwnedComponent(UActorComponent* Component)
{
	for (auto It = OwnedComponents.begin(); It != OwnedComponents.end(); ++It)
	{
		if (It->get() != Component)
			continue;
		StandInForgetComponent(Component);
		if (RootComponent == Component)
			RootComponent = nullptr;
		Component->StandInSetRegistered(false);
		Component->MarkAsGarbage();
		// Collection runs right away for what no undo step can bring back.
		if (UE::StandIn::TransactionsReferToComponent(Component))
		{
			DestroyedComponents.Add(Component);
			// A step that only lists the component (the redo of the step that added it) never brings
			// it back and keeps it for its address alone; the engine collects it whole. Its data goes
			// now, memory and all (an empty state, not a clear that keeps the room), so that a city
			// dressed over and over does not hold every earlier dress.
			if (!UE::StandIn::TransactionsRecordComponent(Component))
				Component->StandInApplyExtra(std::shared_ptr<const void>());
			RemovedComponents.push_back(std::move(*It));
		}
		else
		{
			InstanceComponents.Remove(Component);
		}
		OwnedComponents.erase(It);
		StandInNoteCollisionChanged();
		return;
	}
}

void AActor::StandInRestoreComponents(const FStandInActorState& State, const std::function<bool(const UActorComponent*)>& bRecorded)
{
	if (State.Source != this)
		return;
	auto Take = [](std::vector<std::unique_ptr<UActorComponent>>& From, const UActorComponent* Component)
	{
		for (auto It = From.begin(); It != From.end(); ++It)
		{
			if (It->get() == Component)
			{
				std::unique_ptr<UActorComponent> Taken = std::move(*It);
				From.erase(It);
				return Taken;
			}
		}
		return std::unique_ptr<UActorComponent>();
	};
	std::vector<std::unique_ptr<UActorComponent>> Next;
	for (UActorComponent* Wanted : State.OwnedList)
	{
		if (std::unique_ptr<UActorComponent> Owned = Take(OwnedComponents, Wanted))
		{
			Next.push_back(std::move(Owned));
			continue;
		}
		if (DestroyedComponents.Contains(Wanted) && !bRecorded(Wanted))
			continue;
		if (std::unique_ptr<UActorComponent> Back = Take(RemovedComponents, Wanted))
		{
			DestroyedComponents.Remove(Wanted);
			if (!bBeingDestroyed)
				Back->ClearGarbage();
			Back->StandInSetRegistered(Level != nullptr);
			Next.push_back(std::move(Back));
		}
	}
	// What the state does not hold: instance components leave (an undo step may bring them back),
	// the actor's own ones stay.
	for (std::unique_ptr<UActorComponent>& Left : OwnedComponents)
	{
		if (InstanceComponents.Contains(Left.get()))
		{
			StandInForgetComponent(Left.get());
			if (RootComponent == Left.get())
				RootComponent = nullptr;
			Left->StandInSetRegistered(false);
			Left->MarkAsGarbage();
			RemovedComponents.push_back(std::move(Left));
		}
		else
		{
			Next.push_back(std::move(Left));
		}
	}
	OwnedComponents = std::move(Next);
	StandInNoteCollisionChanged();
}

void AActor::StandInFreeRemovedComponents()
{
	auto Unreferenced = [this](const std::unique_ptr<UActorComponent>& Component)
	{
		if (UE::StandIn::TransactionsReferToComponent(Component.get()))
			return false;
		DestroyedComponents.Remove(Component.get());
		InstanceComponents.Remove(Component.get());
		return true;
	};
	RemovedComponents.erase(std::remove_if(RemovedComponents.begin(), RemovedComponents.end(), Unreferenced), RemovedComponents.end());
}

bool UActorComponent::Modify(bool)
{
	UE::StandIn::RecordComponentState(this);
	return true;
}

FStandInComponentState UActorComponent::StandInCaptureState() const
{
	FStandInComponentState C;
	if (const USceneComponent* Scene = Cast<USceneComponent>(this))
	{
		C.Location = Scene->GetRelativeLocation();
		C.Rotation = Scene->GetRelativeRotation();
		C.Scale = Scene->GetRelativeScale3D();
		C.Mobility = Scene->Mobility;
	}
	if (const UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(this))
		C.Mesh = Mesh->GetStaticMesh();
	C.Tags = ComponentTags;
	C.Extra = StandInCaptureExtra();
	return C;
}

void UActorComponent::StandInApplyState(const FStandInComponentState& C)
{
	if (USceneComponent* Scene = Cast<USceneComponent>(this))
	{
		Scene->SetRelativeLocation(C.Location);
		Scene->SetRelativeRotation(C.Rotation);
		Scene->SetRelativeScale3D(C.Scale);
		Scene->SetMobility(C.Mobility);
	}
	if (UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(this))
		Mesh->SetStaticMesh(Cast<UStaticMesh>(C.Mesh));
	ComponentTags = C.Tags;
	StandInApplyExtra(C.Extra);
	StandInNoteShapeChanged();
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation, bool, FHitResult*, ETeleportType)
{
	const AActor* Owner = GetOwner();
	const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
	if (!Root || Root == this || bAbsoluteLocation)
		RelativeLocation = NewLocation;
	else
		RelativeLocation = Root->GetComponentTransform().InverseTransformPosition(NewLocation);
	StandInNoteShapeChanged();
	StandInOnMoved();
}

AActor::AActor() = default;

void AActor::StandInSetBeingDestroyed(bool bValue)
{
	bBeingDestroyed = bValue;
	auto Mark = [bValue](UObject* Object) { bValue ? Object->MarkAsGarbage() : Object->ClearGarbage(); };
	Mark(this);
	for (const std::unique_ptr<UActorComponent>& Component : OwnedComponents)
		Mark(Component.get());
}
AActor::~AActor() = default;

void AActor::StandInAdoptComponent(UActorComponent* Component, const FString& Name)
{
	if (!Component)
		return;
	Component->StandInSetOwner(this);
	Component->StandInSetName(Name);
	Component->StandInSetRegistered(Level != nullptr);
	OwnedComponents.emplace_back(Component);
	if (!RootComponent)
	{
		if (USceneComponent* Scene = Cast<USceneComponent>(Component))
			RootComponent = Scene;
	}
	StandInNoteCollisionChanged();
}

void AActor::AddInstanceComponent(UActorComponent* Component)
{
	if (!Component)
		return;
	for (const auto& Owned : OwnedComponents)
	{
		if (Owned.get() == Component)
			return;
	}
	Component->StandInSetOwner(this);
	Component->StandInSetRegistered(false);
	OwnedComponents.emplace_back(Component);
	InstanceComponents.Add(Component);
	StandInNoteCollisionChanged();
}

void AActor::StandInRegisterComponents()
{
	for (const auto& Component : OwnedComponents)
		Component->StandInSetRegistered(true);
}

FVector AActor::GetActorLocation() const
{
	return RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}
FRotator AActor::GetActorRotation() const
{
	return RootComponent ? RootComponent->GetComponentRotation() : FRotator::ZeroRotator;
}
FVector AActor::GetActorScale3D() const
{
	return RootComponent ? RootComponent->GetComponentScale() : FVector(1.0, 1.0, 1.0);
}
FTransform AActor::GetActorTransform() const
{
	return RootComponent ? RootComponent->GetComponentTransform() : FTransform();
}

bool AActor::SetActorLocation(const FVector& NewLocation, bool, FHitResult*, ETeleportType)
{
	if (!RootComponent)
		return false;
	RootComponent->SetRelativeLocation(NewLocation);
	return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType)
{
	if (!RootComponent)
		return false;
	RootComponent->SetRelativeRotation(NewRotation);
	return true;
}

void AActor::SetActorScale3D(const FVector& NewScale)
{
	if (RootComponent)
		RootComponent->SetRelativeScale3D(NewScale);
}

void AActor::SetActorTransform(const FTransform& NewTransform)
{
	if (!RootComponent)
		return;
	RootComponent->SetRelativeLocation(NewTransform.GetLocation());
	RootComponent->SetRelativeRotation(NewTransform.Rotator());
	RootComponent->SetRelativeScale3D(NewTransform.GetScale3D());
}

bool AActor::Destroy(bool bNetForce, bool bShouldModifyLevel)
{
	return World && World->DestroyActor(this, bNetForce, bShouldModifyLevel);
}

FBox AActor::GetComponentsBoundingBox(bool bNonColliding, bool) const
{
	FBox Box;
	for (const auto& Component : OwnedComponents)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component.get());
		if (Primitive && Primitive->IsRegistered() && (bNonColliding || Primitive->IsCollisionEnabled()))
			Box += Primitive->StandInGetWorldBox();
	}
	return Box;
}

bool AActor::StandInGetCollisionBox(FVector& OutMin, FVector& OutMax) const
{
	if (bHasCollision)
	{
		OutMin = BoxMin;
		OutMax = BoxMax;
		return true;
	}
	const FBox Box = GetComponentsBoundingBox(false);
	if (!Box.IsValid)
		return false;
	OutMin = Box.Min;
	OutMax = Box.Max;
	return true;
}

FString AActor::GetActorLabel(bool) const
{
	if (!ActorLabel.IsEmpty())
		return ActorLabel;
	// The editor's default label comes from the class, without the compiled Blueprint suffix.
	FString Default = GetClass() ? GetClass()->GetName() : FString(TEXT("Actor"));
	if (Default.EndsWith(TEXT("_C"), ESearchCase::CaseSensitive))
		Default = Default.LeftChop(2);
	return Default;
}

void AActor::SetActorLabel(const FString& NewActorLabel, bool bMarkDirty)
{
	// As the editor does: the text is trimmed, and a blank, "None" or over-long one leaves the label
	// as it was.
	const FString Trimmed = NewActorLabel.TrimStartAndEnd();
	if (Trimmed.IsEmpty() || Trimmed.Equals(TEXT("None"), ESearchCase::IgnoreCase) || Trimmed.Len() > FName::MaxLength)
		return;
	ActorLabel = Trimmed;
	if (bMarkDirty && Level)
		Level->Modify();
}

bool AActor::Modify(bool)
{
	UE::StandIn::RecordActorState(this);
	if (Level)
		Level->Modify();
	return true;
}

std::shared_ptr<FStandInActorState> AActor::StandInCaptureState(bool bComponentStates) const
{
	auto State = std::make_shared<FStandInActorState>();
	State->Label = ActorLabel;
	State->Folder = FolderPath;
	State->Tags = Tags;
	State->bHiddenEd = bHiddenEd;
	State->bHiddenEdTemporary = bHiddenEdTemporary;
	State->bIsEditorPreviewActor = bIsEditorPreviewActor;
	State->Source = this;
	for (const auto& Component : OwnedComponents)
	{
		if (bComponentStates)
			State->Components.Add(Component->StandInCaptureState());
		State->OwnedList.Add(Component.get());
	}
	for (TFieldIterator<FObjectPropertyBase> It(GetClass()); It; ++It)
	{
		State->ObjectProperties.Add(FStandInObjectPropertyState{It->Name, It->GetObjectPropertyValue_InContainer(this)});
	}
	State->Extra = StandInCaptureExtra();
	return State;
}

void AActor::StandInApplyState(const FStandInActorState& State)
{
	StandInApplyOwnState(State);
	if (State.Source != this)
	{
		// Another actor's state (a duplicate's source): its components in the same order.
		for (int32 Index = 0; Index < State.Components.Num() && Index < (int32)OwnedComponents.size(); ++Index)
			OwnedComponents[(size_t)Index]->StandInApplyState(State.Components[Index]);
		return;
	}
	for (int32 Index = 0; Index < State.Components.Num() && Index < State.OwnedList.Num(); ++Index)
	{
		if (StandInOwnsComponent(State.OwnedList[Index]))
			State.OwnedList[Index]->StandInApplyState(State.Components[Index]);
	}
}

bool AActor::StandInOwnsComponent(const UActorComponent* Component) const
{
	for (const auto& Owned : OwnedComponents)
	{
		if (Owned.get() == Component)
			return true;
	}
	return false;
}

void AActor::StandInApplyOwnState(const FStandInActorState& State)
{
	ActorLabel = State.Label;
	FolderPath = State.Folder;
	Tags = State.Tags;
	bHiddenEd = State.bHiddenEd;
	bHiddenEdTemporary = State.bHiddenEdTemporary;
	bIsEditorPreviewActor = State.bIsEditorPreviewActor;
	for (const FStandInObjectPropertyState& Property : State.ObjectProperties)
	{
		if (FObjectPropertyBase* Reflected =
				CastField<FObjectPropertyBase>(GetClass() ? const_cast<FProperty*>(GetClass()->FindPropertyByName(Property.Name)) : nullptr))
		{
			Reflected->SetObjectPropertyValue_InContainer(this, Property.Value);
		}
	}
	StandInApplyExtra(State.Extra);
	StandInNoteCollisionChanged();
}

AActor* AActor::StandInDuplicate() const
{
	AActor* Copy = GetClass() ? Cast<AActor>(GetClass()->CreateInstance()) : nullptr;
	if (!Copy)
		return nullptr;
	// Components the class's constructor did not make (added after spawning) are copied too.
	for (size_t Index = Copy->OwnedComponents.size(); Index < OwnedComponents.size(); ++Index)
	{
		const UActorComponent* Source = OwnedComponents[Index].get();
		UActorComponent* Component = Source->GetClass() ? Cast<UActorComponent>(Source->GetClass()->CreateInstance()) : nullptr;
		if (Component)
			Copy->StandInAdoptComponent(Component, Source->GetName());
	}
	Copy->StandInApplyState(*StandInCaptureState());
	Copy->bHasCollision = bHasCollision;
	Copy->BoxMin = BoxMin;
	Copy->BoxMax = BoxMax;
	Copy->bCollisionPlane = bCollisionPlane;
	Copy->CollisionSlopeDeg = CollisionSlopeDeg;
	return Copy;
}

FString AActor::StandInDescribe() const
{
	const auto State = StandInCaptureState();
	FString Line = FString::Printf(TEXT("%s class=%s label=%s folder=%s hidden=%d/%d preview=%d tags="),
		*GetName(),
		GetClass() ? *GetClass()->GetName() : TEXT("?"),
		*State->Label,
		*State->Folder.ToString(),
		State->bHiddenEd ? 1 : 0,
		State->bHiddenEdTemporary ? 1 : 0,
		State->bIsEditorPreviewActor ? 1 : 0);
	for (const FName& Tag : State->Tags)
		Line += Tag.ToString() + TEXT(",");
	for (const FStandInObjectPropertyState& Property : State->ObjectProperties)
	{
		Line += FString::Printf(TEXT(" %s=%s"), *Property.Name.ToString(), Property.Value ? *Property.Value->GetPathName() : TEXT("-"));
	}
	for (const FStandInComponentState& C : State->Components)
	{
		Line += FString::Printf(TEXT(" [%.17g %.17g %.17g | %.17g %.17g %.17g | %.17g %.17g %.17g | %s | m%d]"),
			C.Location.X,
			C.Location.Y,
			C.Location.Z,
			C.Rotation.Pitch,
			C.Rotation.Yaw,
			C.Rotation.Roll,
			C.Scale.X,
			C.Scale.Y,
			C.Scale.Z,
			C.Mesh ? *C.Mesh->GetPathName() : TEXT("-"),
			(int32)C.Mobility);
		if (C.Tags.Num() > 0)
		{
			Line += TEXT(" {tags=");
			for (const FName& Tag : C.Tags)
				Line += Tag.ToString() + TEXT(",");
			Line += TEXT("}");
		}
	}
	for (const auto& Component : OwnedComponents)
		Line += Component->StandInDescribeExtra();
	return Line + StandInDescribeExtra();
}

bool AActor::ActorLineTraceSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel, const FCollisionQueryParams&) const
{
	OutHit = FHitResult();
	double T = 0.0;
	FVector Normal;
	if (!StandInTraceSegment(Start, End, T, Normal))
		return false;
	OutHit = FHitResult::StandInBlockingHit(Start, End, T, Normal, this);
	OutHit.Component = StandInComponentAt(OutHit.ImpactPoint);
	return true;
}

UPrimitiveComponent* AActor::StandInComponentAt(const FVector&) const
{
	for (const auto& Component : OwnedComponents)
	{
		UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component.get());
		if (Primitive && Primitive->IsRegistered())
			return Primitive;
	}
	return nullptr;
}

bool AActor::TraceCollisionPlane(
	const FVector& Min, const FVector& Max, const FVector& Start, const FVector& End, double& OutFraction, FVector& OutNormal) const
{
	// The plane n . p = n . c through the box's centre c, n = (-sin a, 0, cos a).
	const double Radians = CollisionSlopeDeg * 3.14159265358979323846 / 180.0;
	const FVector Normal(-std::sin(Radians), 0.0, std::cos(Radians));
	const FVector Centre = (Min + Max) * 0.5;
	auto Dot = [](const FVector& A, const FVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; };
	const FVector Dir = End - Start;
	const double Denominator = Dot(Normal, Dir);
	if (Denominator == 0.0)
		return false;
	const double T = (Dot(Normal, Centre) - Dot(Normal, Start)) / Denominator;
	if (T < 0.0 || T > 1.0)
		return false;
	const FVector Hit = Start + Dir * T;
	if (Hit.X < Min.X || Hit.X > Max.X || Hit.Y < Min.Y || Hit.Y > Max.Y)
		return false;
	OutFraction = T;
	OutNormal = Denominator < 0.0 ? Normal : Normal * -1.0;
	return true;
}

bool AActor::StandInGetTraceBoxes(TArray<FBox>& OutBoxes) const
{
	if (bCollisionPlane)
		return false;
	if (!bHasCollision && FindComponentByClass<UInstancedStaticMeshComponent>())
	{
		// Instances collide one by one, so the gaps between them stay open; the actor's other
		// primitives keep their own boxes.
		for (const auto& Component : OwnedComponents)
		{
			const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component.get());
			if (!Primitive || !Primitive->IsRegistered() || !Primitive->IsCollisionEnabled())
				continue;
			if (const UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Primitive))
				Instanced->StandInGetInstanceWorldBoxes(OutBoxes);
			else if (const FBox Box = Primitive->StandInGetWorldBox(); Box.IsValid)
				OutBoxes.Add(Box);
		}
		return true;
	}
	FVector Min, Max;
	if (StandInGetCollisionBox(Min, Max))
		OutBoxes.Add(FBox(Min, Max));
	return true;
}

bool AActor::StandInTraceSegment(const FVector& Start, const FVector& End, double& OutFraction, FVector& OutNormal) const
{
	if (bCollisionPlane)
	{
		FVector Min, Max;
		return StandInGetCollisionBox(Min, Max) && TraceCollisionPlane(Min, Max, Start, End, OutFraction, OutNormal);
	}
	TArray<FBox> Boxes;
	StandInGetTraceBoxes(Boxes);
	bool bHit = false;
	for (const FBox& Box : Boxes)
	{
		double T = 0.0;
		FVector Normal;
		if (UE::StandIn::TraceAxisAlignedBox(Box.Min, Box.Max, Start, End, T, Normal) && (!bHit || T < OutFraction))
		{
			bHit = true;
			OutFraction = T;
			OutNormal = Normal;
		}
	}
	return bHit;
}
