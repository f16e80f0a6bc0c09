#include "Tools/Kit/Build/CorvantisBuilderSupport.h"

#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SceneComponent.h"
#include "Components/SplineComponent.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "LevelEditorViewport.h"
#include "ScopedTransaction.h"
#include "UObject/UObjectGlobals.h"

const FName CorvantisBuildTags::DressingProps(TEXT("NorwenthalDressingProps"));
const FName CorvantisBuildTags::Station(TEXT("NorwenthalStation"));
const FName CorvantisBuildTags::Rooms(TEXT("NorwenthalRoom"));
const FName CorvantisBuildTags::Sample(TEXT("NorwenthalSample"));

bool IsKitWord(const FString& Text, const TCHAR* Word)
{
	return Text.Equals(Word, ESearchCase::IgnoreCase);
}

void FMeshPlan::Add(const FString& MeshPath, const FTransform& Transform)
{
	int32* Found = IndexByPath.Find(MeshPath);
	if (!Found)
	{
		Found = &IndexByPath.Add(MeshPath, Paths.Num());
		Paths.Add(MeshPath);
		Transforms.AddDefaulted();
	}
	Transforms[*Found].Add(Transform);
	++Count;
}

bool GetLevelViewportView(FVector& OutLocation, FRotator& OutRotation)
{
	OutLocation = FVector::ZeroVector;
	OutRotation = FRotator::ZeroRotator;
	if (!GCurrentLevelEditingViewportClient)
	{
		return false;
	}
	OutLocation = GCurrentLevelEditingViewportClient->GetViewLocation();
	OutRotation = GCurrentLevelEditingViewportClient->GetViewRotation();
	return true;
}

FVector FlattenToGround(const FVector& Direction)
{
	return FVector(Direction.X, Direction.Y, 0.0).GetSafeNormal();
}

FVector GetGroundFacing(const FRotator& ViewRotation)
{
	FVector Facing = FlattenToGround(ViewRotation.Vector());
	if (Facing.IsZero())
	{
		Facing = FlattenToGround(FQuat(ViewRotation).RotateVector(FVector(0.0, 0.0, 1.0)));
	}
	return Facing.IsZero() ? FVector(1.0, 0.0, 0.0) : Facing;
}

TArray<AActor*> FindRoadSplineActors(UWorld* World, ERoadKind Kind)
{
	TArray<AActor*> Found;
	if (!World)
	{
		return Found;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		if (GetActorRoadKind(*It) == Kind && GetActorSplineComponent(*It))
		{
			Found.Add(*It);
		}
	}
	return Found;
}

TArray<AActor*> FindActorsWithTag(UWorld* World, const FName& Tag)
{
	TArray<AActor*> Found;
	if (!World)
	{
		return Found;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		if (It->Tags.Contains(Tag))
		{
			Found.Add(*It);
		}
	}
	return Found;
}

int32 DestroyActors(UWorld* World, const TArray<AActor*>& Actors)
{
	int32 Destroyed = 0;
	for (AActor* Actor : Actors)
	{
		if (World && World->EditorDestroyActor(Actor, /*bShouldModifyLevel=*/true))
		{
			++Destroyed;
		}
	}
	return Destroyed;
}

AActor* SpawnBuildOutputActor(UWorld* World, const FString& Label, const FName& Folder, const FName& Tag)
{
	if (!World)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	Params.ObjectFlags = RF_Transactional;
	AActor* Actor = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
	if (!Actor)
	{
		return nullptr;
	}
	USceneComponent* Root = NewObject<USceneComponent>(Actor, FName(TEXT("Root")), RF_Transactional);
	Actor->SetRootComponent(Root);
	Actor->AddInstanceComponent(Root);
	Root->RegisterComponent();
	Actor->SetActorLabel(Label, true);
	Actor->SetFolderPath(Folder);
	Actor->Tags.Add(Tag);
	return Actor;
}

bool OpenBuildOutput(UWorld* World, FScopedTransaction& Transaction, const TCHAR* Name, const FName& Tag, bool bReplace, bool bSample, FBuildOutput& Out,
	FCorvantisToolResult& OutFailure)
{
	Out.Name = Name;
	const TArray<AActor*> Earlier = bReplace && !bSample ? FindActorsWithTag(World, Tag) : TArray<AActor*>();
	if (!bSample)
	{
		const FString Label = FString::Printf(TEXT("Norwenthal_%s"), Name);
		Out.Actor = SpawnBuildOutputActor(World, Label, FName(*FString::Printf(TEXT("Norwenthal/%s"), Name)), Tag);
		if (!Out.Actor)
		{
			// Refused before anything was removed: the level is as it was and no undo step is kept.
			Transaction.Cancel();
			OutFailure = MakeBuildError(FString::Printf(TEXT("The editor refused to make the %s actor."), *Label));
			return false;
		}
	}
	Out.Replaced = DestroyActors(World, Earlier);
	return true;
}

UStaticMesh* LoadBuildMesh(const FString& MeshPath)
{
	return MeshPath.IsEmpty() ? nullptr : LoadObject<UStaticMesh>(nullptr, *MeshPath, nullptr, LOAD_NoWarn | LOAD_Quiet);
}

void AddPlanAsInstances(AActor* Owner, const FMeshPlan& Plan, TFunctionRef<void(const FString& MeshPath, const UStaticMesh& Mesh, int32 Count)> OnMesh)
{
	USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
	if (!Root)
	{
		return;
	}
	for (int32 MeshIndex = 0; MeshIndex < Plan.NumMeshes(); ++MeshIndex)
	{
		UStaticMesh* Mesh = LoadBuildMesh(Plan.GetPath(MeshIndex));
		if (!Mesh)
		{
			continue;
		}
		const FName Name = MakeUniqueObjectName(Owner, UInstancedStaticMeshComponent::StaticClass(), Mesh->GetFName());
		UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Owner, Name, RF_Transactional);
		Component->SetStaticMesh(Mesh);
		Component->SetMobility(EComponentMobility::Static);
		Component->SetupAttachment(Root);
		Owner->AddInstanceComponent(Component);
		Component->RegisterComponent();
		const TArray<FTransform>& Transforms = Plan.GetTransforms(MeshIndex);
		Component->AddInstances(Transforms, /*bShouldReturnIndices=*/false, /*bWorldSpace=*/true, /*bUpdateNavigation=*/true);
		OnMesh(Plan.GetPath(MeshIndex), *Mesh, Transforms.Num());
	}
}

AActor* SpawnSampleActor(UWorld* World, UStaticMesh* Mesh, const FTransform& Transform, int32 Number, const FName& Folder)
{
	if (!World || !Mesh)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	Params.ObjectFlags = RF_Transactional;
	AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(AStaticMeshActor::StaticClass(), Transform, Params);
	if (!Actor)
	{
		return nullptr;
	}
	Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
	Actor->SetActorLabel(FString::Printf(TEXT("Sample_%s_%d"), *Mesh->GetName(), Number), true);
	Actor->SetFolderPath(Folder);
	Actor->Tags.Add(CorvantisBuildTags::Sample);
	return Actor;
}

void SpawnPlanAsSampleActors(
	UWorld* World, const FMeshPlan& Plan, const FName& Folder, TFunctionRef<void(const FString& MeshPath, const UStaticMesh& Mesh, int32 Count)> OnMesh)
{
	int32 Number = 0;
	for (int32 MeshIndex = 0; MeshIndex < Plan.NumMeshes(); ++MeshIndex)
	{
		UStaticMesh* Mesh = LoadBuildMesh(Plan.GetPath(MeshIndex));
		if (!Mesh)
		{
			continue;
		}
		const TArray<FTransform>& Transforms = Plan.GetTransforms(MeshIndex);
		for (const FTransform& Transform : Transforms)
		{
			SpawnSampleActor(World, Mesh, Transform, ++Number, Folder);
		}
		OnMesh(Plan.GetPath(MeshIndex), *Mesh, Transforms.Num());
	}
}

void NotifyBuildOutput()
{
	if (GEngine)
	{
		GEngine->BroadcastLevelActorListChanged();
	}
}

FBuildCounts PlaceBuildPlan(
	UWorld* World, const FBuildOutput& Output, const FMeshPlan& Plan, const FName& SampleFolder, TFunctionRef<FString(const FString& MeshPath)> LayerOf)
{
	FBuildCounts Counts;
	auto Count = [&Counts, &LayerOf](const FString& MeshPath, const UStaticMesh& Mesh, int32 Placed)
	{
		Counts.ByMesh->SetNumberField(Mesh.GetName(), Placed);
		Counts.ByLayer.FindOrAdd(LayerOf(MeshPath)) += Placed;
	};
	if (Output.Actor)
	{
		AddPlanAsInstances(Output.Actor, Plan, Count);
	}
	else
	{
		SpawnPlanAsSampleActors(World, Plan, SampleFolder, Count);
	}
	NotifyBuildOutput();
	return Counts;
}

void SetBuildCounts(FJsonObject& Result, const TArray<const TCHAR*>& Layers, const TMap<FString, int32>& ByLayer, const TSharedRef<FJsonObject>& ByMesh)
{
	TSharedPtr<FJsonObject> LayerObject = MakeShared<FJsonObject>();
	for (const TCHAR* Layer : Layers)
	{
		if (const int32* Placed = ByLayer.Find(Layer); Placed && *Placed > 0)
		{
			LayerObject->SetNumberField(Layer, *Placed);
		}
	}
	Result.SetObjectField(TEXT("kit_instances_by_layer"), LayerObject);
	Result.SetObjectField(TEXT("by_mesh"), ByMesh);
}

FCorvantisToolResult MarkBuildOk(const TSharedRef<FJsonObject>& Result, const FString& From, const FBuildOutput& Output)
{
	Result->SetStringField(TEXT("from"), From);
	Result->SetNumberField(TEXT("replaced"), Output.Replaced);
	Result->SetStringField(TEXT("placed_as"),
		Output.Actor ? FString::Printf(TEXT("Norwenthal_%s (Outliner Norwenthal/%s)"), Output.Name, Output.Name) : FString(TEXT("actors (kit sample)")));
	return MarkToolOk(Result);
}

FCorvantisToolResult MakeBuildError(const FString& Message)
{
	return MakeToolError(CorvantisToolCode::Failed, Message);
}
