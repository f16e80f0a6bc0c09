// describe_district and build_district: a block-out district of streets, buildings, lights and props
// from plain assets, in one undo step.
#include "Tools/City/CorvantisDistrictTools.h"

#include "ActorFactories/ActorFactory.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Editor.h"
#include "Engine/PointLight.h"
#include "Engine/StaticMesh.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInterface.h"
#include "Math/RandomStream.h"
#include "ScopedTransaction.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/City/CorvantisDistrictPlan.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Tools/Level/CorvantisAssetTools.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
// What both district tools settle before counting: the world, the plan and its building and road assets.
struct FDistrictRequest
{
	UWorld* World = nullptr;
	FDistrictPlan Plan;
	TArray<FPlaceableAsset> Buildings;
	FPlaceableAsset Road;
};

bool ResolveDistrictAsset(FAssetCache& Cache, const FString& Path, FPlaceableAsset& OutAsset, FCorvantisToolResult& OutRefusal)
{
	OutAsset = Cache.FindOrLoad(Path);
	if (!OutAsset.Error.IsEmpty())
	{
		OutRefusal = MakeToolError(CorvantisToolCode::NotFound, OutAsset.Error);
		return false;
	}
	if (!OutAsset.Factory)
	{
		OutRefusal = MakeToolError(CorvantisToolCode::BadRequest, FString::Printf(TEXT("%s cannot be placed in a level"), *OutAsset.Path));
		return false;
	}
	return true;
}

bool OpenDistrictRequest(const TSharedPtr<FJsonObject>& Arguments, FAssetCache& Cache, FDistrictRequest& Out, FCorvantisToolResult& OutRefusal)
{
	Out.World = GetEditorWorld();
	if (!Out.World || !GEditor)
	{
		OutRefusal = MakeNoEditorResult();
		return false;
	}
	Out.Plan = ReadDistrictPlan(Arguments);
	if (!Out.Plan.Error.IsEmpty())
	{
		OutRefusal = MakeToolError(CorvantisToolCode::BadRequest, Out.Plan.Error);
		return false;
	}
	for (const FString& Path : Out.Plan.Buildings)
	{
		FPlaceableAsset Asset;
		if (!ResolveDistrictAsset(Cache, Path, Asset, OutRefusal))
		{
			return false;
		}
		Out.Buildings.Add(Asset);
	}
	return ResolveDistrictAsset(Cache, Out.Plan.Road, Out.Road, OutRefusal);
}

// A size the bounds do not give, or one of a flat side, is taken as the engine cube's.
FVector DistrictAssetSize(const FPlaceableAsset& Asset)
{
	const auto Side = [&Asset](double Value) { return Asset.bSizeKnown && Value > 1.0 ? Value : 100.0; };
	return FVector(Side(Asset.SizeCm.X), Side(Asset.SizeCm.Y), Side(Asset.SizeCm.Z));
}

// One build in progress: where it goes, what it ignores and what it has counted so far.
struct FDistrictBuild
{
	UWorld* World = nullptr;
	const FDistrictPlan* Plan = nullptr;
	// The district being replaced: still standing while the new one is made, so never ground.
	TArray<AActor*> Ignored;
	FLabelAllocator Labels;
	FString Folder;
	int32 Created = 0;
	int32 Buildings = 0;
	int32 Streets = 0;
	int32 Lights = 0;
	int32 Instances = 0;
	int32 Failed = 0;

	double GroundZ(double X, double Y) const
	{
		double Z = 0.0;
		return Plan->bGround && TraceGroundZ(World, X, Y, Ignored, Z) ? Z : 0.0;
	}
	FString SubFolder(const TCHAR* Name) const { return Folder + TEXT("/") + Name; }
	// A holder counts once as an actor and its transforms as instances; Placed also counts them there.
	void CountHolder(const AActor* Holder, int32 Transforms, int32* Placed)
	{
		if (Holder)
		{
			++Created;
			Instances += Transforms;
			if (Placed)
			{
				*Placed += Transforms;
			}
		}
		else if (Transforms > 0)
		{
			++Failed;
		}
	}
};

void BuildDistrictStreets(FDistrictBuild& Build, const FPlaceableAsset& Road, UMaterialInterface* Material)
{
	const FDistrictPlan& Plan = *Build.Plan;
	const FVector Size = DistrictAssetSize(Road);
	const double ZScale = 20.0 / Size.Z;
	const FString Folder = Build.SubFolder(TEXT("Roads"));
	ULevel* Level = Build.World->GetCurrentLevel();
	struct FStreet
	{
		double X, Y, LengthX, LengthY;
		double Z; // the raise over the ground until the ground is known
	};
	TArray<FStreet> Streets;
	for (int32 Column = 0; Column <= Plan.BlocksX; ++Column)
	{
		Streets.Add({Plan.X + Plan.StreetCm / 2.0 + Column * Plan.Pitch(), Plan.Y + Plan.ExtentY() / 2.0, Plan.StreetCm, Plan.ExtentY(), 0.0});
	}
	// Where two streets cross, the ones along X lie on top rather than flickering through.
	for (int32 Row = 0; Row <= Plan.BlocksY; ++Row)
	{
		Streets.Add({Plan.X + Plan.ExtentX() / 2.0, Plan.Y + Plan.StreetCm / 2.0 + Row * Plan.Pitch(), Plan.ExtentX(), Plan.StreetCm, 1.0});
	}
	// Every street finds the ground before the first one stands: a street's middle can lie on a crossing
	// street, which would otherwise lift it off the terrain.
	for (FStreet& Street : Streets)
	{
		Street.Z += Build.GroundZ(Street.X, Street.Y) + ZScale * Road.PivotToBottomCm;
	}
	for (const FStreet& Street : Streets)
	{
		const FTransform Transform(
			FRotator::ZeroRotator, FVector(Street.X, Street.Y, Street.Z), FVector(Street.LengthX / Size.X, Street.LengthY / Size.Y, ZScale));
		if (SpawnDistrictActor(Level, Road, Transform, MakeUniqueDistrictLabel(Build.Labels, TEXT("Road")), Folder, Material))
		{
			++Build.Streets;
			++Build.Created;
		}
		else
		{
			++Build.Failed;
		}
	}
}

void BuildDistrictBuildings(FDistrictBuild& Build, const TArray<FPlaceableAsset>& Assets, const FDistrictCounts& Counts, UMaterialInterface* Material)
{
	const FDistrictPlan& Plan = *Build.Plan;
	const FString Folder = Build.SubFolder(TEXT("Buildings"));
	ULevel* Level = Build.World->GetCurrentLevel();
	FRandomStream Stream(Plan.Seed == 0 ? 1 : Plan.Seed);
	TArray<TArray<FTransform>> Held;
	Held.SetNum(Assets.Num());
	const int32 FloorChoices = Plan.FloorsMax - Plan.FloorsMin + 1;
	for (int32 Row = 0; Row < Plan.BlocksY; ++Row)
	{
		for (int32 Column = 0; Column < Plan.BlocksX; ++Column)
		{
			int32 Pick = 0;
			if (Assets.Num() > 1)
			{
				Pick = FMath::Min((int32)(Stream.GetFraction() * Assets.Num()), Assets.Num() - 1);
			}
			const FPlaceableAsset& Asset = Assets[Pick];
			const int32 Floors = Plan.FloorsMin + (int32)(Stream.GetFraction() * FloorChoices);
			const float Footprint = (float)Plan.LotCm * (0.55f + 0.3f * Stream.GetFraction());
			const double Yaw = (int32)(Stream.GetFraction() * 4.0f) * 90.0;
			const double X = Plan.X + Plan.StreetCm + Column * Plan.Pitch() + Plan.LotCm / 2.0;
			const double Y = Plan.Y + Plan.StreetCm + Row * Plan.Pitch() + Plan.LotCm / 2.0;
			const FVector Size = DistrictAssetSize(Asset);
			const FVector Scale(Footprint / Size.X, Footprint / Size.Y, Floors * Plan.FloorCm / Size.Z);
			const FTransform Transform(FRotator(0.0, Yaw, 0.0), FVector(X, Y, Build.GroundZ(X, Y) + 20.0 + Scale.Z * Asset.PivotToBottomCm), Scale);
			if (Counts.bBuildingsAsInstances)
			{
				Held[Pick].Add(Transform);
			}
			else if (SpawnDistrictActor(Level, Asset, Transform, MakeUniqueDistrictLabel(Build.Labels, TEXT("Building")), Folder, Material))
			{
				++Build.Buildings;
				++Build.Created;
			}
			else
			{
				++Build.Failed;
			}
		}
	}
	for (int32 Index = 0; Index < Assets.Num(); ++Index)
	{
		if (Held[Index].Num() > 0)
		{
			AActor* Holder = SpawnInstanceHolder(
				Build.World, Cast<UStaticMesh>(Assets[Index].Object), Material, Held[Index], MakeUniqueDistrictLabel(Build.Labels, TEXT("Buildings")), Folder);
			Build.CountHolder(Holder, Held[Index].Num(), &Build.Buildings);
		}
	}
}

void BuildDistrictLights(FDistrictBuild& Build)
{
	const FDistrictPlan& Plan = *Build.Plan;
	const FName Folder(*Build.SubFolder(TEXT("Lights")));
	for (int32 Row = 0; Row <= Plan.BlocksY; ++Row)
	{
		for (int32 Column = 0; Column <= Plan.BlocksX; ++Column)
		{
			const double X = Plan.X + Plan.StreetCm / 2.0 + Column * Plan.Pitch();
			const double Y = Plan.Y + Plan.StreetCm / 2.0 + Row * Plan.Pitch();
			FActorSpawnParameters Params;
			Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
			Params.ObjectFlags = RF_Transactional;
			const FTransform Transform(FVector(X, Y, Build.GroundZ(X, Y) + Plan.LightHeightCm));
			APointLight* Light = Build.World->SpawnActor<APointLight>(APointLight::StaticClass(), Transform, Params);
			if (!Light)
			{
				++Build.Failed;
				continue;
			}
			Light->SetActorLabel(MakeUniqueDistrictLabel(Build.Labels, TEXT("StreetLight")), /*bMarkDirty=*/true);
			Light->SetFolderPath(Folder);
			if (UPointLightComponent* Component = Light->PointLightComponent)
			{
				Component->SetMobility(EComponentMobility::Movable);
				Component->SetIntensity(5000.0f);
				Component->SetAttenuationRadius((float)FMath::Max(2.0 * Plan.StreetCm, 1000.0));
				// Hundreds of shadowed lights would stall the editor's viewport.
				Component->SetCastShadows(false);
				Component->SetLightColor(FLinearColor(1.0f, 0.95f, 0.8f, 1.0f), /*bSRGB=*/true);
			}
			++Build.Lights;
			++Build.Created;
		}
	}
}

void BuildDistrictProps(FDistrictBuild& Build, const TArray<FDistrictProp>& Props, const TArray<FPlaceableAsset>& Assets, UMaterialInterface* Material)
{
	const FDistrictPlan& Plan = *Build.Plan;
	const FString Folder = Build.SubFolder(TEXT("Props"));
	const double Lot = Plan.LotCm;
	const double Walk = Plan.SidewalkCm;
	for (int32 PropIndex = 0; PropIndex < Props.Num(); ++PropIndex)
	{
		const FDistrictProp& Prop = Props[PropIndex];
		const FPlaceableAsset& Asset = Assets[PropIndex];
		FRandomStream Stream((int32)((uint32)Plan.Seed + 1000u + (uint32)PropIndex));
		const int32 PerEdge = CountDistrictPropsPerEdge(Lot, Prop.SpacingCm);
		TArray<FTransform> Transforms;
		Transforms.Reserve(PerEdge * 4 * Plan.BlocksX * Plan.BlocksY);
		for (int32 Row = 0; Row < Plan.BlocksY; ++Row)
		{
			for (int32 Column = 0; Column < Plan.BlocksX; ++Column)
			{
				const double MinX = Plan.X + Plan.StreetCm + Column * Plan.Pitch();
				const double MinY = Plan.Y + Plan.StreetCm + Row * Plan.Pitch();
				// West, east, south, north: each edge as its start and its direction of travel.
				const FVector2D Starts[4] = {{MinX - Walk, MinY}, {MinX + Lot + Walk, MinY}, {MinX, MinY - Walk}, {MinX, MinY + Lot + Walk}};
				const FVector2D Directions[4] = {{0.0, 1.0}, {0.0, 1.0}, {1.0, 0.0}, {1.0, 0.0}};
				for (int32 Edge = 0; Edge < 4; ++Edge)
				{
					for (int32 Piece = 1; Piece <= PerEdge; ++Piece)
					{
						const double Along = Piece * Prop.SpacingCm;
						const double X = Starts[Edge].X + Directions[Edge].X * Along;
						const double Y = Starts[Edge].Y + Directions[Edge].Y * Along;
						const float Scale = (float)Prop.ScaleMin + (float)(Prop.ScaleMax - Prop.ScaleMin) * Stream.GetFraction();
						const double Yaw = Stream.GetFraction() * 360.0f;
						Transforms.Add(FTransform(
							FRotator(0.0, Yaw, 0.0), FVector(X, Y, Build.GroundZ(X, Y) + Scale * Asset.PivotToBottomCm), FVector(Scale, Scale, Scale)));
					}
				}
			}
		}
		AActor* Holder =
			SpawnInstanceHolder(Build.World, Cast<UStaticMesh>(Asset.Object), Material, Transforms, MakeUniqueDistrictLabel(Build.Labels, Asset.Name), Folder);
		Build.CountHolder(Holder, Transforms.Num(), nullptr);
	}
}

TSharedPtr<FJsonObject> DistrictCountsToJson(const FDistrictRequest& Request, const FDistrictCounts& Counts)
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetBoolField(TEXT("plan"), true);
	Result->SetNumberField(TEXT("buildings"), Counts.Buildings);
	Result->SetNumberField(TEXT("streets"), Counts.Roads);
	Result->SetNumberField(TEXT("lights"), Counts.Lights);
	Result->SetNumberField(TEXT("instances"), (double)((Counts.bBuildingsAsInstances ? Counts.Buildings : 0) + Counts.PropInstances));
	Result->SetStringField(TEXT("folder"), Request.Plan.Folder);
	Result->SetNumberField(TEXT("seed"), Request.Plan.Seed);
	Result->SetNumberField(TEXT("extent_x_m"), Counts.ExtentXCm / 100.0);
	Result->SetNumberField(TEXT("extent_y_m"), Counts.ExtentYCm / 100.0);
	Result->SetBoolField(TEXT("buildings_as_instances"), Counts.bBuildingsAsInstances);
	Result->SetBoolField(TEXT("lights_omitted"), Counts.bLightsOmitted);
	return Result;
}
} // namespace

FString MakeUniqueDistrictLabel(FLabelAllocator& UsedLabels, const FString& Base)
{
	return UsedLabels.Allocate(Base, /*bTryExact=*/false);
}

AActor* SpawnDistrictActor(
	ULevel* Level, const FPlaceableAsset& Asset, const FTransform& Transform, const FString& Label, const FString& Folder, UMaterialInterface* Material)
{
	if (!Level || !Asset.Factory || !Asset.Object)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.ObjectFlags = RF_Transactional;
	AActor* Actor = Asset.Factory->CreateActor(Asset.Object, Level, Transform, Params);
	if (!Actor)
	{
		return nullptr;
	}
	Actor->SetActorLabel(Label, /*bMarkDirty=*/true);
	Actor->SetFolderPath(FName(*Folder));
	if (Material)
	{
		TArray<UStaticMeshComponent*> Meshes;
		Actor->GetComponents(Meshes);
		for (UStaticMeshComponent* Mesh : Meshes)
		{
			Mesh->SetMaterial(0, Material);
		}
	}
	return Actor;
}

AActor* SpawnInstanceHolder(
	UWorld* World, UStaticMesh* Mesh, UMaterialInterface* Material, const TArray<FTransform>& Transforms, const FString& Label, const FString& Folder)
{
	if (!World || !Mesh || Transforms.Num() == 0)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	Params.ObjectFlags = RF_Transactional;
	AActor* Holder = World->SpawnActor<AActor>(AActor::StaticClass(), FTransform::Identity, Params);
	if (!Holder)
	{
		return nullptr;
	}
	Holder->SetActorLabel(Label, /*bMarkDirty=*/true);
	Holder->SetFolderPath(FName(*Folder));
	UHierarchicalInstancedStaticMeshComponent* Component =
		NewObject<UHierarchicalInstancedStaticMeshComponent>(Holder, FName(TEXT("Instances")), RF_Transactional);
	Component->SetStaticMesh(Mesh);
	Component->SetMobility(EComponentMobility::Static);
	// A fixed seed: the same arguments give the same district, down to each instance's variation.
	Component->InstancingRandomSeed = 1;
	if (Material)
	{
		Component->SetMaterial(0, Material);
	}
	Holder->SetRootComponent(Component);
	Holder->AddInstanceComponent(Component);
	Component->RegisterComponent();
	Component->AddInstances(Transforms, /*bShouldReturnIndices=*/false, /*bWorldSpace=*/true);
	Component->MarkRenderStateDirty();
	return Holder;
}

UMaterialInterface* LoadDistrictMaterial(const FString& Path, int32& InOutFailed)
{
	if (Path.IsEmpty())
	{
		return nullptr;
	}
	UMaterialInterface* Material = LoadObject<UMaterialInterface>(nullptr, *NormalizeAssetPath(Path), nullptr, LOAD_NoWarn | LOAD_Quiet);
	if (!Material)
	{
		++InOutFailed;
	}
	return Material;
}

FCorvantisToolResult HandleDescribeDistrict(const TSharedPtr<FJsonObject>& Arguments)
{
	FAssetCache Cache;
	FDistrictRequest Request;
	FCorvantisToolResult Refusal;
	if (!OpenDistrictRequest(Arguments, Cache, Request, Refusal))
	{
		return Refusal;
	}
	const FDistrictCounts Counts = CheckDistrictLimits(Request.Plan);
	if (!Counts.Error.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, Counts.Error);
	}
	return MarkToolOk(DistrictCountsToJson(Request, Counts));
}

FCorvantisToolResult HandleBuildDistrict(const TSharedPtr<FJsonObject>& Arguments)
{
	FAssetCache Cache;
	FDistrictRequest Request;
	FCorvantisToolResult Refusal;
	if (!OpenDistrictRequest(Arguments, Cache, Request, Refusal))
	{
		return Refusal;
	}
	const FDistrictPlan& Plan = Request.Plan;
	const int32 MaxBatch = GetMaxBatchItems();
	// Each prop is one holder actor, so a list longer than the limit can never fit: it is refused
	// before any of its assets is loaded.
	if (Plan.Props.Num() > MaxBatch)
	{
		const int32 Roads = Plan.BlocksX + Plan.BlocksY + 2;
		return MakeToolError(CorvantisToolCode::TooMany, DistrictActorLimitError(Roads + Plan.Props.Num() + FMath::Max(1, Plan.Buildings.Num()), MaxBatch));
	}

	int32 Failed = 0;
	FDistrictPlan Kept = Plan;
	Kept.Props.Reset();
	TArray<FPlaceableAsset> PropAssets;
	for (const FDistrictProp& Prop : Plan.Props)
	{
		const FPlaceableAsset Asset = Cache.FindOrLoad(Prop.Asset);
		if (!Asset.Error.IsEmpty() || !Cast<UStaticMesh>(Asset.Object))
		{
			++Failed;
			continue;
		}
		Kept.Props.Add(Prop);
		PropAssets.Add(Asset);
	}
	const FDistrictCounts Counts = CheckDistrictLimits(Kept);
	if (!Counts.Error.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, Counts.Error);
	}
	if (Counts.bBuildingsAsInstances)
	{
		for (const FPlaceableAsset& Asset : Request.Buildings)
		{
			if (!Cast<UStaticMesh>(Asset.Object))
			{
				return MakeToolError(CorvantisToolCode::TooMany,
					TEXT("A district this large places buildings as instances, which need a static mesh. Use fewer blocks or a static mesh."));
			}
		}
	}
	UMaterialInterface* BuildingMaterial = LoadDistrictMaterial(Plan.MaterialBuilding, Failed);
	UMaterialInterface* RoadMaterial = LoadDistrictMaterial(Plan.MaterialRoad, Failed);
	UMaterialInterface* PropMaterial = LoadDistrictMaterial(Plan.MaterialProp, Failed);

	FDistrictBuild Build;
	Build.World = Request.World;
	Build.Plan = &Kept;
	Build.Folder = Plan.Folder;
	Build.Failed = Failed;
	for (TActorIterator<AActor> It(Request.World); It; ++It)
	{
		if (Plan.bReplace && IsActorInFolder(*It, Plan.Folder))
		{
			Build.Ignored.Add(*It);
		}
		Build.Labels.UsedLabels.Add(It->GetActorLabel().ToLower());
	}
	if (Build.Ignored.Num() > MaxBatch)
	{
		return MakeToolError(
			CorvantisToolCode::TooMany, FString::Printf(TEXT("The folder already has %d actors; the limit is %d per call."), Build.Ignored.Num(), MaxBatch));
	}

	FScopedTransaction Transaction(LOCTEXT("BuildDistrict", "Corvantis Build District"));
	BuildDistrictStreets(Build, Request.Road, RoadMaterial);
	BuildDistrictBuildings(Build, Request.Buildings, Counts, BuildingMaterial);
	if (Counts.Lights > 0)
	{
		BuildDistrictLights(Build);
	}
	BuildDistrictProps(Build, Kept.Props, PropAssets, PropMaterial);
	if (Build.Created == 0)
	{
		// Nothing new stands, so the old district stays and no undo step is kept.
		Transaction.Cancel();
		return MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("The district could not be placed."));
	}
	// The old district goes only now that the new one stands, in the same undo step.
	int32 Replaced = 0;
	for (AActor* Actor : Build.Ignored)
	{
		if (Actor && Request.World->EditorDestroyActor(Actor, /*bShouldModifyLevel=*/true))
		{
			++Replaced;
		}
	}
	GEditor->RedrawLevelEditingViewports(true);

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("created"), Build.Created);
	Result->SetNumberField(TEXT("buildings"), Build.Buildings);
	Result->SetNumberField(TEXT("streets"), Build.Streets);
	Result->SetNumberField(TEXT("lights"), Build.Lights);
	Result->SetNumberField(TEXT("instances"), Build.Instances);
	Result->SetStringField(TEXT("folder"), Plan.Folder);
	Result->SetNumberField(TEXT("failed"), Build.Failed);
	Result->SetNumberField(TEXT("replaced"), Replaced);
	Result->SetBoolField(TEXT("buildings_as_instances"), Counts.bBuildingsAsInstances);
	Result->SetBoolField(TEXT("lights_omitted"), Counts.bLightsOmitted);
	return MarkToolOk(Result);
}

void RegisterDistrictTools(FCorvantisToolRegistry& Registry)
{
	// One property set and one required list serve the preview and the build.
	FToolProperties Prop;
	Prop.Add(TEXT("asset"), StringProp(TEXT("Static mesh to repeat along the sidewalks.")));
	Prop.Add(TEXT("spacing_cm"), NumberProp(TEXT("Distance between copies along each block edge. Default 800.")));
	Prop.Add(TEXT("scale_min"), NumberProp(TEXT("Minimum uniform scale. Default 0.8.")));
	Prop.Add(TEXT("scale_max"), NumberProp(TEXT("Maximum uniform scale. Default 1.2.")));

	FToolProperties District;
	District.Add(TEXT("blocks_x"), NumberProp(TEXT("Blocks along X. 1 to 40.")));
	District.Add(TEXT("blocks_y"), NumberProp(TEXT("Blocks along Y. 1 to 40.")));
	District.Add(TEXT("lot_cm"), NumberProp(TEXT("Block side in cm. Default 4000 (40 m).")));
	District.Add(TEXT("street_cm"), NumberProp(TEXT("Street width in cm. Default 1200 (12 m).")));
	District.Add(TEXT("sidewalk_cm"), NumberProp(TEXT("How far props sit from the block edge, into the street. Default 200.")));
	District.Add(TEXT("x"), NumberProp(TEXT("South-west corner X in cm. Default 0.")));
	District.Add(TEXT("y"), NumberProp(TEXT("South-west corner Y in cm. Default 0.")));
	District.Add(TEXT("seed"), NumberProp(TEXT("Same seed, same building heights and prop scatter.")));
	District.Add(TEXT("folder"), StringProp(TEXT("Outliner folder. Default City/District. Subfolders Roads, Buildings, Lights, Props.")));
	District.Add(TEXT("ground"), BoolProp(TEXT("Rest everything on the terrain. Default true.")));
	District.Add(TEXT("replace"), BoolProp(TEXT("Delete that folder first, in the same undo step. Default false.")));
	District.Add(TEXT("building"), StringProp(TEXT("One building mesh. Default /Engine/BasicShapes/Cube.Cube.")));
	District.Add(TEXT("buildings"), StringArrayProp(TEXT("Several building meshes; each block picks one from the seed.")));
	District.Add(TEXT("road"), StringProp(TEXT("Street mesh. Default the engine cube, flattened.")));
	District.Add(TEXT("floors_min"), NumberProp(TEXT("Shortest building, in floors. Default 2.")));
	District.Add(TEXT("floors_max"), NumberProp(TEXT("Tallest building, in floors. Default 6.")));
	District.Add(TEXT("floor_cm"), NumberProp(TEXT("Height of one floor in cm. Default 300.")));
	District.Add(TEXT("lights"), BoolProp(TEXT("A light at each crossing. Default true. Lights do not cast shadows.")));
	District.Add(TEXT("light_height_cm"), NumberProp(TEXT("Light height above the ground. Default 800.")));
	District.Add(TEXT("material_building"), StringProp(TEXT("Optional material applied to every building.")));
	District.Add(TEXT("material_road"), StringProp(TEXT("Optional material applied to every street.")));
	District.Add(TEXT("material_prop"), StringProp(TEXT("Optional material applied to instanced props.")));
	District.Add(TEXT("props"), ObjectArrayProp(TEXT("Repeated static meshes (trees, cars) placed as instances, not one actor each."), Prop));
	const TArray<FString> Blocks = {TEXT("blocks_x"), TEXT("blocks_y")};

	Registry.Add({
		.Name = TEXT("describe_district"),
		.Description = TEXT(
			"Preview a street district without changing the level. Same arguments as build_district. Returns how many buildings, streets, lights and instances it would create, and the size in metres."),
		.Properties = District,
		.Required = Blocks,
		.Handler = &HandleDescribeDistrict,
	});
	Registry.Add({
		.Name = TEXT("build_district"),
		.Description = TEXT(
			"Build a whole district in ONE call and ONE undo step: a street grid, one building per block (height and facing come from the seed), a light at each crossing, and instanced props along the sidewalks. Omit building and road to block out with engine cubes. replace=true clears the folder first. Distances are centimetres. Use describe_district first only when the user wants to see the plan before building. Not for a city or town: that is build_pcg_city."),
		.Properties = District,
		.Required = Blocks,
		.Hint = ECorvantisToolHint::Destructive,
		.bLongRunning = true,
		.Handler = &HandleBuildDistrict,
	});
}

#undef LOCTEXT_NAMESPACE
