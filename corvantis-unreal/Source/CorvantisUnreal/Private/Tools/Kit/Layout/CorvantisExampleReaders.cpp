#include "Tools/Kit/Layout/CorvantisExampleReaders.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Editor.h"
#include "Engine/Blueprint.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/Selection.h"
#include "Engine/SimpleConstructionScript.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/WorldSettings.h"
#include "LevelInstance/LevelInstanceInterface.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "PackedLevelActor/PackedLevelActor.h"
#include "Tools/CorvantisToolArgs.h"
#include "UObject/LinkerInstancingContext.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"

namespace
{
constexpr int32 MaxExampleDepth = 4;
constexpr int32 MaxPartitionedActors = 20000;

// Numbers the temporary copies for as long as the module lives, so no two copies share a name.
int32 GExampleCopyCounter = 0;
// What the reading loaded and holds until it is released: the temporary copies of partitioned maps,
// and the maps that were not in memory before.
TArray<TWeakObjectPtr<UWorld>> GHeldWorlds;

FTransform ExampleRelativeTransform(const USceneComponent* Component)
{
	return FTransform(Component->GetRelativeRotation(), Component->GetRelativeLocation(), Component->GetRelativeScale3D());
}

bool IsExampleWorldOfPackage(const UWorld* World, const FString& PackageName)
{
	const UPackage* Package = World ? World->GetPackage() : nullptr;
	return Package && Package->GetName().Equals(PackageName, ESearchCase::IgnoreCase);
}

int32 CountExampleExternalActors(const FString& PackageName)
{
	FAssetRegistryModule* Module = FModuleManager::LoadModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry"));
	if (!Module)
	{
		return 0;
	}
	TArray<FAssetData> Actors;
	Module->Get().GetAssetsByPath(FName(ULevel::GetExternalActorsPath(PackageName)), Actors, true);
	return Actors.Num();
}

UWorld* LoadExampleCopy(const FString& PackageName)
{
	++GExampleCopyCounter;
	const FString CopyName = FString::Printf(TEXT("/Temp/Norwenthal/%s_Learn%d"), *FPackageName::GetShortName(PackageName), GExampleCopyCounter);
	UPackage* Copy = CreatePackage(*CopyName);
	if (!Copy)
	{
		return nullptr;
	}
	FLinkerInstancingContext Context;
	Context.AddTag(ULevel::LoadAllExternalObjectsTag);
	Context.AddPackageMapping(FName(PackageName), FName(CopyName));
	UWorld* World = UWorld::FindWorldInPackage(LoadPackage(Copy, *PackageName, LOAD_NoWarn | LOAD_Quiet, nullptr, &Context));
	if (!World || !World->PersistentLevel)
	{
		return nullptr;
	}
	GHeldWorlds.Add(World);
	return World;
}
} // namespace

FTransform GetAttachChainTransform(const USceneComponent* Component)
{
	if (!Component)
	{
		return FTransform::Identity;
	}
	FTransform Result = ExampleRelativeTransform(Component);
	for (const USceneComponent* Parent = Component->GetAttachParent(); Parent; Parent = Parent->GetAttachParent())
	{
		Result = Result * ExampleRelativeTransform(Parent);
	}
	return Result;
}

FTransform GetScsNodeTransform(const USimpleConstructionScript& Script, USCS_Node* Node, TMap<const USCS_Node*, FTransform>& Cache)
{
	if (const FTransform* Known = Cache.Find(Node))
	{
		return *Known;
	}
	const USceneComponent* Template = Node ? Cast<USceneComponent>(Node->ComponentTemplate) : nullptr;
	FTransform Result = Template ? ExampleRelativeTransform(Template) : FTransform::Identity;
	if (USCS_Node* Parent = Node ? Script.FindParentNode(Node) : nullptr)
	{
		Result = Result * GetScsNodeTransform(Script, Parent, Cache);
	}
	Cache.Add(Node, Result);
	return Result;
}

void AddMeshComponentObservations(
	const UStaticMeshComponent* Component, const FTransform& Transform, int32 SourceIndex, TArray<FLayoutObservation>& Observations)
{
	const UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr;
	// What the city dressing and procedural generation placed is their output, not the author's.
	if (!Mesh || Component->ComponentHasTag(FName(TEXT("NorwenthalDressing"))) || Component->ComponentHasTag(FName(TEXT("PCG Generated Component"))))
	{
		return;
	}
	const FString MeshPath = Mesh->GetPathName();
	if (const UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Component))
	{
		const int32 Count = Instanced->GetInstanceCount();
		Observations.Reserve(Observations.Num() + Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FTransform Instance;
			if (Instanced->GetInstanceTransform(Index, Instance, false))
			{
				Observations.Add({MeshPath, Instance * Transform, SourceIndex});
			}
		}
		return;
	}
	Observations.Add({MeshPath, Transform, SourceIndex});
}

void AddActorObservations(const AActor* Actor, const FTransform& Parent, int32 SourceIndex, TArray<FLayoutObservation>& Observations, bool bWorldTransforms)
{
	if (!Actor)
	{
		return;
	}
	TArray<UStaticMeshComponent*> Components;
	Actor->GetComponents(Components);
	for (const UStaticMeshComponent* Component : Components)
	{
		const FTransform Transform = bWorldTransforms ? Component->GetComponentTransform() : GetAttachChainTransform(Component) * Parent;
		AddMeshComponentObservations(Component, Transform, SourceIndex, Observations);
	}
}

void ReadBlueprintExample(const UBlueprint* Blueprint, int32 SourceIndex, TArray<FLayoutObservation>& Observations)
{
	const USimpleConstructionScript* Script = Blueprint ? Blueprint->SimpleConstructionScript : nullptr;
	if (!Script)
	{
		return;
	}
	TMap<const USCS_Node*, FTransform> Cache;
	for (USCS_Node* Node : Script->GetAllNodes())
	{
		if (const UStaticMeshComponent* Template = Node ? Cast<UStaticMeshComponent>(Node->ComponentTemplate) : nullptr)
		{
			AddMeshComponentObservations(Template, GetScsNodeTransform(*Script, Node, Cache), SourceIndex, Observations);
		}
	}
}

void ReadSelectionOrSample(bool bSample, int32 SourceIndex, TArray<FLayoutObservation>& Observations)
{
	UWorld* World = GetEditorWorld();
	if (!World)
	{
		return;
	}
	if (bSample)
	{
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			if (!It->IsActorBeingDestroyed() && It->Tags.Contains(FName(TEXT("NorwenthalSample"))))
			{
				AddActorObservations(*It, FTransform::Identity, SourceIndex, Observations, true);
			}
		}
		return;
	}
	if (!GEditor)
	{
		return;
	}
	for (FSelectionIterator It(GEditor->GetSelectedActorIterator()); It; ++It)
	{
		AddActorObservations(Cast<AActor>(*It), FTransform::Identity, SourceIndex, Observations, true);
	}
}

UWorld* LoadExampleWorld(const FString& PackageName, bool bMarked, bool& bOutPartitioned, FString& OutNote)
{
	bOutPartitioned = false;
	UWorld* EditorWorld = GetEditorWorld();
	if (IsExampleWorldOfPackage(EditorWorld, PackageName))
	{
		return EditorWorld;
	}
	const bool bInMemory = UWorld::FindWorldInPackage(FindPackage(nullptr, *PackageName)) != nullptr;
	UWorld* World = UWorld::FindWorldInPackage(LoadPackage(nullptr, *PackageName, LOAD_NoWarn | LOAD_Quiet));
	if (!World || !World->PersistentLevel)
	{
		OutNote = TEXT("could not be loaded");
		return nullptr;
	}
	// A map loaded only for this reading goes again with the copies, so memory does not grow with
	// every learning run.
	if (!bInMemory)
	{
		GHeldWorlds.Add(World);
	}
	if (!World->PersistentLevel->bIsPartitioned)
	{
		return World;
	}
	bOutPartitioned = true;
	const int32 Actors = CountExampleExternalActors(PackageName);
	if (Actors > MaxPartitionedActors && !bMarked)
	{
		OutNote = FString::Printf(TEXT("World Partition map too large to read at once (%d actors): pass it in sources to read it anyway"), Actors);
		return nullptr;
	}
	UWorld* Copy = LoadExampleCopy(PackageName);
	if (!Copy)
	{
		OutNote = TEXT("World Partition map: its actors could not be loaded");
	}
	return Copy;
}

bool ReadExampleLevel(UWorld* World, const FTransform& Parent, int32 Depth, int32 SourceIndex, TArray<FLayoutObservation>& Observations, FExampleSource& Source,
	TSet<FString>& WorldsRead)
{
	if (!World || !World->PersistentLevel || Depth > MaxExampleDepth || WorldsRead.Contains(World->GetPathName()))
	{
		return false;
	}
	WorldsRead.Add(World->GetPathName());
	// A copy of the actor list, element by element whatever pointer type the level keeps them in:
	// loading a nested map must not disturb the walk.
	TArray<AActor*> Actors;
	for (AActor* Actor : World->PersistentLevel->Actors)
	{
		Actors.Add(Actor);
	}
	for (const AActor* Actor : Actors)
	{
		AddActorObservations(Actor, Parent, SourceIndex, Observations, false);
		const ILevelInstanceInterface* Instance = Cast<ILevelInstanceInterface>(Actor);
		// A packed level's pieces are its own instanced components, read above.
		if (!Instance || Cast<APackedLevelActor>(Actor) || Depth + 1 > MaxExampleDepth)
		{
			continue;
		}
		const FString Package = Instance->GetWorldAssetPackage();
		bool bPartitioned = false;
		FString Ignored;
		UWorld* Child = Package.IsEmpty() ? nullptr : LoadExampleWorld(Package, Source.bMarked, bPartitioned, Ignored);
		if (!Child || Child == World)
		{
			continue;
		}
		const AWorldSettings* Settings = Child->GetWorldSettings();
		const FTransform Pivot = Settings ? FTransform(Settings->LevelInstancePivotOffset) : FTransform::Identity;
		const FTransform Placement = Actor->GetRootComponent() ? GetAttachChainTransform(Actor->GetRootComponent()) : FTransform::Identity;
		if (ReadExampleLevel(Child, Pivot * Placement * Parent, Depth + 1, SourceIndex, Observations, Source, WorldsRead))
		{
			++Source.LevelInstancesRead;
		}
	}
	if (Depth + 1 > MaxExampleDepth)
	{
		return true;
	}
	const TArray<ULevelStreaming*> Streaming = World->GetStreamingLevels();
	for (const ULevelStreaming* Level : Streaming)
	{
		bool bPartitioned = false;
		FString Ignored;
		UWorld* Child = Level ? LoadExampleWorld(Level->GetWorldAssetPackageName(), Source.bMarked, bPartitioned, Ignored) : nullptr;
		if (Child && Child != World && ReadExampleLevel(Child, Level->LevelTransform * Parent, Depth + 1, SourceIndex, Observations, Source, WorldsRead))
		{
			++Source.SublevelsRead;
		}
	}
	return true;
}

bool FExampleSource::ReadExampleMap(int32 SourceIndex, TArray<FLayoutObservation>& Observations)
{
	bool bPartitioned = false;
	FString LoadNote;
	UWorld* World = LoadExampleWorld(Path, bMarked, bPartitioned, LoadNote);
	if (!World)
	{
		if (Note.IsEmpty())
		{
			Note = LoadNote;
		}
		return false;
	}
	if (bPartitioned)
	{
		Kind = TEXT("world_partition");
	}
	TSet<FString> WorldsRead;
	ReadExampleLevel(World, FTransform::Identity, 0, SourceIndex, Observations, *this, WorldsRead);
	return true;
}

void ReleaseExampleWorlds()
{
	bool bAnyAlive = false;
	for (const TWeakObjectPtr<UWorld>& Held : GHeldWorlds)
	{
		if (UWorld* World = Held.Get())
		{
			World->ClearFlags(RF_Standalone);
			World->GetPackage()->ClearFlags(RF_Standalone);
			bAnyAlive = true;
		}
	}
	GHeldWorlds.Empty();
	if (bAnyAlive)
	{
		CollectGarbage(GARBAGE_COLLECTION_KEEPFLAGS);
	}
}

int32 CountHeldExampleWorlds()
{
	return GHeldWorlds.Num();
}
