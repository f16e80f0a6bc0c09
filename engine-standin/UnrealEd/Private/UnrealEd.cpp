#include "ActorFactories/ActorFactory.h"
#include "Editor.h"
#include "Engine/Blueprint.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "StandIn/EditorTransactions.h"
#include "StandIn/StandInEditor.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Subsystems/ImportSubsystem.h"
#include "UObject/Class.h"
#include "UObject/UObjectIterator.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Components/ActorComponent.h"

#include <cmath>

UEditorEngine* GEditor = nullptr;
FEditorDelegates::FOnMapChanged FEditorDelegates::MapChange;
FSimpleMulticastDelegate FEditorDelegates::PostUndoRedo;
UUnrealEdEngine* GUnrealEd = nullptr;

namespace
{
const int32 LevelViewportCount = 4;
const double GridSize = 10.0;

TArray<const UObject*>& RefusedPlacements()
{
	static TArray<const UObject*> Refused;
	return Refused;
}

// The label the editor gives a copy: the source's label with its trailing number counted up.
FString NextCopyLabel(const UWorld* World, const FString& Source)
{
	int32 DigitsStart = Source.Len();
	while (DigitsStart > 0 && Source[DigitsStart - 1] >= TEXT('0') && Source[DigitsStart - 1] <= TEXT('9'))
		--DigitsStart;
	const FString Base = Source.Left(DigitsStart);
	int32 Number = DigitsStart < Source.Len() ? FCString::Atoi(*Source.Mid(DigitsStart)) : 1;
	for (;;)
	{
		const FString Candidate = FString::Printf(TEXT("%s%d"), *Base, ++Number);
		bool bTaken = false;
		for (AActor* Actor : World->StandInGetActors())
			bTaken = bTaken || Actor->GetActorLabel().Equals(Candidate, ESearchCase::IgnoreCase);
		if (!bTaken)
			return Candidate;
	}
}
} // namespace

#define STANDIN_UNREALED_CLASS(Type, ShortName, Super)                                                                                                         \
	UClass* Type::StaticClass()                                                                                                                                \
	{                                                                                                                                                          \
		static UClass Class(                                                                                                                                   \
			TEXT(ShortName), TEXT("/Script/UnrealEd"), Super::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new Type(); }, {});               \
		return &Class;                                                                                                                                         \
	}

STANDIN_UNREALED_CLASS(UActorFactory, "ActorFactory", UObject)
STANDIN_UNREALED_CLASS(UActorFactoryStaticMesh, "ActorFactoryStaticMesh", UActorFactory)
STANDIN_UNREALED_CLASS(UActorFactoryBlueprint, "ActorFactoryBlueprint", UActorFactory)

UEditorEngine::UEditorEngine() : ImportSubsystem(new UImportSubsystem())
{
	WorldList.Add(new FWorldContext());
	ViewportCameras.SetNum(LevelViewportCount);
}

UEditorEngine::~UEditorEngine()
{
	delete ImportSubsystem;
	for (UActorFactory* Factory : ActorFactories)
		delete Factory;
}

void UEditorEngine::SelectActor(AActor* Actor, bool bInSelected, bool, bool bSelectEvenIfHidden, bool)
{
	if (!Actor)
		return;
	if (!bInSelected)
	{
		GetSelectedActors()->Deselect(Actor);
		return;
	}
	if (Actor->IsHiddenEd() && !bSelectEvenIfHidden)
		return;
	GetSelectedActors()->Select(Actor);
}

void UEditorEngine::SelectNone(bool, bool, bool)
{
	GetSelectedActors()->DeselectAll();
}

void UEditorEngine::MoveViewportCamerasToActor(AActor& Actor, bool bActiveViewportOnly)
{
	const FBox Box = Actor.GetComponentsBoundingBox(true);
	const FVector Center = Box.IsValid ? Box.GetCenter() : Actor.GetActorLocation();
	const FVector Extent = Box.IsValid ? Box.GetExtent() : FVector(50.0, 50.0, 50.0);
	const double Radius = FMath::Max(50.0, std::sqrt(Extent.X * Extent.X + Extent.Y * Extent.Y + Extent.Z * Extent.Z));
	// Back along -X and up, at a distance that shows the whole box.
	const FVector Eye = Center + FVector(-2.0 * Radius, 0.0, Radius);
	for (int32 Index = 0; Index < ViewportCameras.Num(); ++Index)
	{
		if (bActiveViewportOnly && Index > 0)
			break;
		ViewportCameras[Index].Location = Eye;
		ViewportCameras[Index].Rotation = StandInOrientationOf(Center - Eye);
	}
}

bool UEditorEngine::UndoTransaction(bool)
{
	return UE::StandIn::UndoTransaction();
}
bool UEditorEngine::RedoTransaction()
{
	return UE::StandIn::RedoTransaction();
}

int32 UEditorEngine::BeginTransaction(const TCHAR*, const FText& Description, UObject*)
{
	return UE::StandIn::BeginTransaction(Description);
}

int32 UEditorEngine::EndTransaction()
{
	UE::StandIn::EndTransaction();
	return UE::StandIn::IsTransactionOpen() ? 1 : 0;
}

bool UEditorEngine::IsTransactionActive() const
{
	return UE::StandIn::IsTransactionOpen();
}

void UUnrealEdEngine::edactDuplicateSelected(ULevel* InLevel, bool bOffsetLocations)
{
	UWorld* World = InLevel ? InLevel->GetWorld() : nullptr;
	if (!World)
		return;
	TArray<AActor*> Sources;
	for (UObject* Object : *GetSelectedActors())
	{
		if (AActor* Actor = Cast<AActor>(Object))
			Sources.Add(Actor);
	}
	TArray<AActor*> Copies;
	for (AActor* Source : Sources)
	{
		AActor* Copy = Source->StandInDuplicate();
		if (!Copy)
			continue;
		if (bOffsetLocations)
			Copy->SetActorLocation(Source->GetActorLocation() + FVector(GridSize, GridSize, 0.0));
		Copy->SetActorLabel(NextCopyLabel(World, Source->GetActorLabel()), false);
		World->StandInAddActor(Copy, InLevel);
		Copies.Add(Copy);
	}
	SelectNone(true, true);
	for (AActor* Copy : Copies)
		SelectActor(Copy, true, true, true);
}

AActor* UActorFactory::CreateActor(UObject* Asset, ULevel* InLevel, const FTransform& SpawnTransform, const FActorSpawnParameters& InSpawnParams)
{
	if (!Asset || !InLevel || RefusedPlacements().Contains(Asset))
		return nullptr;
	AActor* Actor = SpawnFor(Asset, InLevel, SpawnTransform, InSpawnParams);
	if (Actor)
		Actor->SetActorLabel(Asset->GetName(), false);
	return Actor;
}

bool UActorFactoryStaticMesh::CanCreateActorFrom(const FAssetData& AssetData, FText&)
{
	return Cast<UStaticMesh>(AssetData.GetAsset()) != nullptr;
}

AActor* UActorFactoryStaticMesh::SpawnFor(UObject* Asset, ULevel* InLevel, const FTransform& SpawnTransform, const FActorSpawnParameters& InSpawnParams)
{
	UStaticMesh* Mesh = Cast<UStaticMesh>(Asset);
	if (!Mesh)
		return nullptr;
	FActorSpawnParameters Params = InSpawnParams;
	Params.OverrideLevel = InLevel;
	AStaticMeshActor* Actor = Cast<AStaticMeshActor>(InLevel->GetWorld()->SpawnActor(AStaticMeshActor::StaticClass(), &SpawnTransform, Params));
	if (Actor)
		Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
	return Actor;
}

bool UActorFactoryBlueprint::CanCreateActorFrom(const FAssetData& AssetData, FText&)
{
	const UBlueprint* Blueprint = Cast<UBlueprint>(AssetData.GetAsset());
	return Blueprint && Blueprint->GeneratedClass && Blueprint->GeneratedClass->IsChildOf(AActor::StaticClass());
}

AActor* UActorFactoryBlueprint::SpawnFor(UObject* Asset, ULevel* InLevel, const FTransform& SpawnTransform, const FActorSpawnParameters& InSpawnParams)
{
	const UBlueprint* Blueprint = Cast<UBlueprint>(Asset);
	if (!Blueprint || !Blueprint->GeneratedClass)
		return nullptr;
	FActorSpawnParameters Params = InSpawnParams;
	Params.OverrideLevel = InLevel;
	return InLevel->GetWorld()->SpawnActor(Blueprint->GeneratedClass, &SpawnTransform, Params);
}

void UE::StandIn::SetPlacementRefused(const UObject* Asset, bool bRefused)
{
	if (bRefused)
		RefusedPlacements().AddUnique(Asset);
	else
		RefusedPlacements().Remove(Asset);
}

void UE::StandIn::StartEditor()
{
	if (GEditor)
		return;
	GUnrealEd = new UUnrealEdEngine();
	GEditor = GUnrealEd;
	GEngine = GEditor;
	GEditor->ActorFactories.Add(new UActorFactoryStaticMesh());
	GEditor->ActorFactories.Add(new UActorFactoryBlueprint());
	GEditor->GetEditorWorldContext().SetCurrentWorld(new UWorld());
}

void UE::StandIn::StopEditor()
{
	if (!GEditor)
		return;
	GEditor->SelectNone(false, true);
	UE::StandIn::ResetTransactions();
	delete GEditor->GetEditorWorldContext().World();
	delete GEditor;
	GEditor = nullptr;
	GEngine = nullptr;
	GUnrealEd = nullptr;
	RefusedPlacements().Reset();
}

void UE::StandIn::ReimportRegistryAsset(UObject* Object)
{
	if (!UE::StandIn::RefreshRegistryAsset(Object))
		return;
	if (GEditor)
		GEditor->GetEditorSubsystem<UImportSubsystem>()->BroadcastAssetReimport(Object);
}

namespace
{
bool IsRegisteredAsset(const UObject* Object)
{
	return Object && UE::StandIn::FindAsset(Object->GetPathName()) == Object;
}

// What live objects outside the deleted set refer to: other assets, and the components of actors
// (a component running a graph). Sub-objects speak through the asset that owns them.
TSet<const UObject*> CollectReferencedInMemory(const TSet<const UObject*>& Deleting)
{
	TSet<const UObject*> Referenced;
	for (TObjectIterator<UObject> It; It; ++It)
	{
		const UObject* Holder = *It;
		if (Holder->IsTemplate() || Deleting.Contains(Holder) || !(IsRegisteredAsset(Holder) || Cast<UActorComponent>(Holder)))
			continue;
		TArray<const UObject*> Held;
		Holder->StandInGetReferencedObjects(Held);
		for (const UObject* Object : Held)
			Referenced.Add(Object);
	}
	return Referenced;
}

bool IsReferencedOnDisk(const UObject* Object, const TSet<FString>& DeletingPackages)
{
	TArray<FName> Referencers;
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry")))
		.Get()
		.GetReferencers(FName(Object->StandInGetPackageName()), Referencers);
	for (const FName& Referencer : Referencers)
	{
		if (!DeletingPackages.Contains(Referencer.ToString()))
			return true;
	}
	return false;
}
} // namespace

int32 ObjectTools::DeleteObjects(const TArray<UObject*>& ObjectsToDelete, bool)
{
	TSet<const UObject*> Deleting;
	TSet<FString> DeletingPackages;
	for (const UObject* Object : ObjectsToDelete)
	{
		if (IsRegisteredAsset(Object))
		{
			Deleting.Add(Object);
			DeletingPackages.Add(Object->StandInGetPackageName());
		}
	}
	// The engine keeps an asset something still refers to unless the delete is forced; references
	// from inside the set being deleted do not count.
	const TSet<const UObject*> ReferencedInMemory = CollectReferencedInMemory(Deleting);
	int32 Deleted = 0;
	for (UObject* Object : ObjectsToDelete)
	{
		if (IsRegisteredAsset(Object) && !ReferencedInMemory.Contains(Object) && !IsReferencedOnDisk(Object, DeletingPackages))
		{
			UE::StandIn::RemoveRegistryAsset(Object);
			UE::StandIn::UnregisterAsset(Object);
			++Deleted;
		}
	}
	// Undo steps may hold the deleted objects: the editor forgets its whole undo history after a
	// delete, and stops when a transaction is still open then.
	if (Deleted > 0)
	{
		checkf(!UE::StandIn::IsTransactionOpen(), TEXT("Assets deleted inside an open transaction"));
		UE::StandIn::ResetTransactions();
	}
	return Deleted;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, UnrealEd)
