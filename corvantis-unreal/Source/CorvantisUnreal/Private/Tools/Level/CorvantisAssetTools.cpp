// Asset listing and description, and ground heights.
#include "Tools/Level/CorvantisAssetTools.h"

#include "ActorFactories/ActorFactory.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Components/StaticMeshComponent.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/CorvantisToolResult.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/Blueprint.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "Engine/StaticMesh.h"
#include "GameFramework/Actor.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectGlobals.h"

namespace
{
const int32 MaxListLimit = 500;

FTransform RelativeTransform(const USceneComponent* Component)
{
	return FTransform(Component->GetRelativeRotation(), Component->GetRelativeLocation(), Component->GetRelativeScale3D());
}

// Chain: the relative transforms from the component up to the root, innermost first.
void AddMeshBounds(const UStaticMeshComponent* Mesh, const TArray<FTransform>& Chain, FBox& InOutBox)
{
	const UStaticMesh* StaticMesh = Mesh ? Mesh->GetStaticMesh() : nullptr;
	if (!StaticMesh)
	{
		return;
	}
	const FBox Local = StaticMesh->GetBoundingBox();
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		FVector Point((Corner & 1) ? Local.Max.X : Local.Min.X, (Corner & 2) ? Local.Max.Y : Local.Min.Y, (Corner & 4) ? Local.Max.Z : Local.Min.Z);
		for (const FTransform& Step : Chain)
		{
			Point = Step.TransformPosition(Point);
		}
		InOutBox += Point;
	}
}

// ParentChain: the relative transforms from the node's parent up to the root, innermost first. A root
// node's component becomes the actor's root, whose own transform is the actor's.
void AddTemplateBounds(const USCS_Node* Node, const TArray<FTransform>& ParentChain, bool bRoot, FBox& InOutBox)
{
	if (!Node)
	{
		return;
	}
	TArray<FTransform> Chain;
	const USceneComponent* Scene = Cast<USceneComponent>(Node->ComponentTemplate);
	if (Scene && !bRoot)
	{
		Chain.Add(RelativeTransform(Scene));
	}
	Chain.Append(ParentChain);
	AddMeshBounds(Cast<UStaticMeshComponent>(Node->ComponentTemplate), Chain, InOutBox);
	for (const USCS_Node* Child : Node->GetChildNodes())
	{
		AddTemplateBounds(Child, Chain, /*bRoot=*/false, InOutBox);
	}
}

void MeasureAsset(FPlaceableAsset& Asset)
{
	if (const UStaticMesh* Mesh = Cast<UStaticMesh>(Asset.Object))
	{
		const FBoxSphereBounds Bounds = Mesh->GetBounds();
		Asset.SizeCm = Bounds.BoxExtent * 2.0;
		Asset.PivotToBottomCm = Bounds.BoxExtent.Z - Bounds.Origin.Z;
		Asset.bSizeKnown = true;
		return;
	}
	const UBlueprint* Blueprint = Cast<UBlueprint>(Asset.Object);
	if (!Blueprint)
	{
		return;
	}
	// Neither the default actor's components (never registered) nor the components added in the
	// Blueprint editor (templates on the construction script) have bounds in the editor, so the
	// meshes are measured from their relative transforms, with the actor's root at the origin.
	FBox Box(ForceInit);
	if (Blueprint->SimpleConstructionScript)
	{
		for (const USCS_Node* Node : Blueprint->SimpleConstructionScript->GetRootNodes())
		{
			AddTemplateBounds(Node, TArray<FTransform>(), /*bRoot=*/true, Box);
		}
	}
	const AActor* Default = Blueprint->GeneratedClass ? Cast<AActor>(Blueprint->GeneratedClass->GetDefaultObject()) : nullptr;
	if (Default)
	{
		TArray<UStaticMeshComponent*> Inherited;
		Default->GetComponents(Inherited);
		for (const UStaticMeshComponent* Mesh : Inherited)
		{
			TArray<FTransform> Chain;
			if (Mesh != Default->GetRootComponent())
			{
				Chain.Add(RelativeTransform(Mesh));
			}
			AddMeshBounds(Mesh, Chain, Box);
		}
	}
	if (!Box.IsValid)
	{
		return;
	}
	Asset.SizeCm = Box.Max - Box.Min;
	Asset.PivotToBottomCm = -Box.Min.Z;
	Asset.bSizeKnown = true;
}

// "path" of list_assets: slashes, "/Game" for empty, "/Game/" before a relative path, no trailing slash.
FString NormalizeFolderPath(const FString& Raw, bool& bOutRelative)
{
	FString Path = Raw.TrimStartAndEnd().Replace(TEXT("\\"), TEXT("/"));
	bOutRelative = !Path.IsEmpty() && !Path.StartsWith(TEXT("/"));
	if (Path.IsEmpty())
	{
		Path = TEXT("/Game");
	}
	else if (!Path.StartsWith(TEXT("/")))
	{
		Path = TEXT("/Game/") + Path;
	}
	while (Path.Len() > 1 && Path.EndsWith(TEXT("/")))
	{
		Path = Path.LeftChop(1);
	}
	return Path;
}

TArray<FString> FindFolderCandidates(const IAssetRegistry& Registry, const FString& Path)
{
	const FString Tail = Path.Mid(5); // after "/Game"
	TArray<FString> Known;
	Registry.GetAllCachedPaths(Known);
	TArray<FString> Candidates;
	for (const FString& Folder : Known)
	{
		if (Folder.EndsWith(Tail, ESearchCase::IgnoreCase))
		{
			Candidates.Add(Folder);
		}
	}
	Candidates.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	return Candidates;
}

bool IsKnownFolder(const IAssetRegistry& Registry, const FString& Path)
{
	TArray<FString> Known;
	Registry.GetAllCachedPaths(Known);
	return Known.ContainsByPredicate([&Path](const FString& Folder) { return Folder.Equals(Path, ESearchCase::IgnoreCase); });
}
} // namespace

FPlaceableAsset ResolvePlaceableAsset(const FString& Path)
{
	FPlaceableAsset Asset;
	Asset.Path = NormalizeAssetPath(Path);
	if (Asset.Path.IsEmpty())
	{
		Asset.Error = TEXT("asset is empty");
		return Asset;
	}
	if (!FitsInAName(Asset.Path))
	{
		Asset.Error = TooLongAsAPathError(TEXT("asset"), Path);
		return Asset;
	}
	Asset.Object = StaticLoadObject(UObject::StaticClass(), nullptr, *Asset.Path, nullptr, LOAD_NoWarn | LOAD_Quiet);
	if (!Asset.Object)
	{
		Asset.Error = FString::Printf(TEXT("asset not found: %s"), *Asset.Path);
		return Asset;
	}
	Asset.Name = Asset.Object->GetName();
	Asset.ClassName = Asset.Object->GetClass() ? Asset.Object->GetClass()->GetName() : FString();
	if (GEditor)
	{
		const FAssetData AssetData(Asset.Object);
		for (UActorFactory* Factory : GEditor->ActorFactories)
		{
			FText Reason;
			if (Factory && Factory->CanCreateActorFrom(AssetData, Reason))
			{
				Asset.Factory = Factory;
				break;
			}
		}
	}
	MeasureAsset(Asset);
	return Asset;
}

bool MatchesAssetType(const FString& ClassName, const FString& Type)
{
	if (Type.IsEmpty())
	{
		return true;
	}
	const FString Word = Type.ToLower();
	const FString Class = ClassName.ToLower();
	if (Word == TEXT("mesh") || Word == TEXT("model"))
	{
		return Class.Equals(TEXT("staticmesh"), ESearchCase::CaseSensitive);
	}
	if (Word == TEXT("bp"))
	{
		return Class.Equals(TEXT("blueprint"), ESearchCase::CaseSensitive);
	}
	if (Word == TEXT("material"))
	{
		return Class.Equals(TEXT("material"), ESearchCase::CaseSensitive) || Class.Equals(TEXT("materialinstanceconstant"), ESearchCase::CaseSensitive);
	}
	if (Word == TEXT("texture"))
	{
		return Class.Equals(TEXT("texture2d"), ESearchCase::CaseSensitive);
	}
	return Class.Equals(Word, ESearchCase::CaseSensitive);
}

FPlaceableAsset FAssetCache::FindOrLoad(const FString& Path)
{
	const FString Key = NormalizeAssetPath(Path);
	if (const FPlaceableAsset* Cached = Assets.Find(Key))
	{
		return *Cached;
	}
	return Assets.Add(Key, ResolvePlaceableAsset(Path));
}

FCorvantisToolResult HandleListAssets(const TSharedPtr<FJsonObject>& Arguments)
{
	FString RawPath;
	if (Arguments.IsValid())
	{
		Arguments->TryGetStringField(TEXT("path"), RawPath);
	}
	bool bRelative = false;
	FString Path = NormalizeFolderPath(RawPath, bRelative);
	if (!FitsInAName(Path))
	{
		return MakeToolError(CorvantisToolCode::BadRequest, TooLongAsAPathError(TEXT("path"), RawPath));
	}
	const FString Type = GetStringArg(Arguments, TEXT("type"));
	FString NameContains;
	if (Arguments.IsValid())
	{
		Arguments->TryGetStringField(TEXT("name_contains"), NameContains);
	}
	NameContains = NameContains.TrimStartAndEnd().ToLower();
	const int32 Limit = ReadPageLimit(Arguments, 100.0, MaxListLimit);
	const int32 Offset = ReadPageOffset(Arguments);
	const bool bRecursive = GetBoolArg(Arguments, TEXT("recursive"), true);

	const IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	if (Registry.IsLoadingAssets())
	{
		return MakeToolError(CorvantisToolCode::Scanning, StillScanningMessage);
	}

	TArray<FAssetData> Found;
	Registry.GetAssetsByPath(FName(Path), Found, bRecursive, /*bIncludeOnlyOnDiskAssets=*/false);
	if (Found.Num() == 0 && Path.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase) && !IsKnownFolder(Registry, Path))
	{
		const TArray<FString> Candidates = FindFolderCandidates(Registry, Path);
		if (bRelative && Candidates.Num() == 1)
		{
			Path = Candidates[0];
			Registry.GetAssetsByPath(FName(Path), Found, bRecursive, false);
		}
		else
		{
			FCorvantisToolResult Failure = Candidates.Num() < 2
				? MakeToolError(
					  CorvantisToolCode::NotFound, TEXT("The exact content path is not indexed. If candidates contains one matching path, retry with it."))
				: MakeToolError(CorvantisToolCode::AmbiguousPath, TEXT("Multiple content folders match. Ask which candidate to use."));
			Failure.With(TEXT("path"), MakeShared<FJsonValueString>(Path));
			TArray<TSharedPtr<FJsonValue>> CandidateValues;
			for (const FString& Candidate : Candidates)
			{
				CandidateValues.Add(MakeShared<FJsonValueString>(Candidate));
			}
			Failure.With(TEXT("candidates"), MakeShared<FJsonValueArray>(CandidateValues));
			return Failure;
		}
	}

	TArray<FAssetData> Kept;
	for (const FAssetData& Data : Found)
	{
		const FString ClassName = Data.AssetClassPath.GetAssetName().ToString();
		if (ClassName.Equals(TEXT("ObjectRedirector"), ESearchCase::IgnoreCase) || !MatchesAssetType(ClassName, Type))
		{
			continue;
		}
		if (!NameContains.IsEmpty() && !Data.AssetName.ToString().ToLower().Contains(NameContains))
		{
			continue;
		}
		Kept.Add(Data);
	}
	Kept.Sort(
		[](const FAssetData& A, const FAssetData& B)
		{
			const int32 ByName = A.AssetName.Compare(B.AssetName);
			return ByName != 0 ? ByName < 0 : A.PackageName.Compare(B.PackageName) < 0;
		});

	TArray<TSharedPtr<FJsonValue>> Page;
	for (int32 Index = Offset; Index < Kept.Num() && Page.Num() < Limit; ++Index)
	{
		const FAssetData& Data = Kept[Index];
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Data.AssetName.ToString());
		Entry->SetStringField(TEXT("asset"), Data.GetObjectPathString());
		Entry->SetStringField(TEXT("class"), Data.AssetClassPath.GetAssetName().ToString());
		Page.Add(MakeShared<FJsonValueObject>(Entry));
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("path"), Path);
	Result->SetNumberField(TEXT("total"), Kept.Num());
	Result->SetNumberField(TEXT("count"), Page.Num());
	Result->SetBoolField(TEXT("has_more"), (int64)Offset + Page.Num() < Kept.Num());
	Result->SetArrayField(TEXT("assets"), Page);
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleDescribeAsset(const TSharedPtr<FJsonObject>& Arguments)
{
	const FString Path = GetStringArg(Arguments, TEXT("asset"));
	if (Path.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::BadRequest, TEXT("asset is required (an asset path from list_assets)."));
	}
	if (!FitsInAName(NormalizeAssetPath(Path)))
	{
		return MakeToolError(CorvantisToolCode::BadRequest, TooLongAsAPathError(TEXT("asset"), Path));
	}
	const FPlaceableAsset Asset = ResolvePlaceableAsset(Path);
	if (!Asset.Error.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::NotFound, Asset.Error);
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("asset"), Asset.Path);
	Result->SetStringField(TEXT("name"), Asset.Name);
	Result->SetStringField(TEXT("class"), Asset.ClassName);
	Result->SetBoolField(TEXT("placeable"), Asset.Factory != nullptr);
	Result->SetBoolField(TEXT("size_known"), Asset.bSizeKnown);
	if (Asset.bSizeKnown)
	{
		Result->SetObjectField(TEXT("size_cm"), VectorToJson(Asset.SizeCm));
		Result->SetNumberField(TEXT("pivot_to_bottom_cm"), Asset.PivotToBottomCm);
	}
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleGetGroundHeights(const TSharedPtr<FJsonObject>& Arguments)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const TArray<TSharedPtr<FJsonValue>>* Points = nullptr;
	if (!Arguments.IsValid() || !Arguments->TryGetArrayField(TEXT("points"), Points) || !Points || Points->Num() == 0)
	{
		return MakeToolError(CorvantisToolCode::BadRequest, TEXT("points must be a non-empty array of {x, y}."));
	}
	const int32 Limit = GetMaxBatchItems();
	if (Points->Num() > Limit)
	{
		return MakeToolError(CorvantisToolCode::TooMany, FString::Printf(TEXT("%d points requested; the limit is %d per call."), Points->Num(), Limit));
	}
	TArray<TSharedPtr<FJsonValue>> Out;
	TArray<TSharedPtr<FJsonValue>> Errors;
	int32 Hits = 0;
	for (int32 PointIndex = 0; PointIndex < Points->Num(); ++PointIndex)
	{
		const TSharedPtr<FJsonValue>& Value = (*Points)[PointIndex];
		const TSharedPtr<FJsonObject> Point = Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
		double X = 0.0;
		double Y = 0.0;
		if (!Point.IsValid() || !Point->TryGetNumberField(TEXT("x"), X) || !Point->TryGetNumberField(TEXT("y"), Y))
		{
			continue;
		}
		// A point that is not a finite place in the world is named, not traced: its numbers could
		// not even be written back as JSON.
		FString Refusal;
		if (ReadFiniteNumberArg(Point, TEXT("x"), 0.0, X, Refusal) && ReadFiniteNumberArg(Point, TEXT("y"), 0.0, Y, Refusal) &&
			!IsInsideWorld(FVector(X, Y, 0.0)))
		{
			Refusal = OutsideWorldError(TEXT("x, y"));
		}
		if (!Refusal.IsEmpty())
		{
			AddItemError(Errors, PointIndex, Refusal);
			continue;
		}
		double Z = 0.0;
		const bool bHit = TraceGroundZ(World, X, Y, TArray<AActor*>(), Z);
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetNumberField(TEXT("x"), X);
		Entry->SetNumberField(TEXT("y"), Y);
		Entry->SetBoolField(TEXT("hit"), bHit);
		if (bHit)
		{
			Entry->SetNumberField(TEXT("z"), Z);
			++Hits;
		}
		Out.Add(MakeShared<FJsonValueObject>(Entry));
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("count"), Out.Num());
	Result->SetNumberField(TEXT("hits"), Hits);
	Result->SetArrayField(TEXT("points"), Out);
	if (Errors.Num() > 0)
	{
		Result->SetArrayField(TEXT("errors"), Errors);
	}
	return MarkToolOk(Result);
}

void RegisterAssetTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties ListAssets;
	ListAssets.Add(TEXT("path"),
		StringProp(TEXT(
			"Full content path, e.g. /Game/Props, or the folder name as given by the user. A relative name can resolve to a nested or mounted content folder. Default /Game.")));
	ListAssets.Add(TEXT("type"), StringProp(TEXT("Asset class: StaticMesh, Blueprint, Material, Texture2D... Empty = any.")));
	ListAssets.Add(TEXT("name_contains"), StringProp(TEXT("Only assets whose name contains this text.")));
	ListAssets.Add(TEXT("limit"), NumberProp(TEXT("Max results (default 100, max 500).")));
	ListAssets.Add(TEXT("offset"), NumberProp(TEXT("Skip this many results (paging).")));
	ListAssets.Add(TEXT("recursive"), BoolProp(TEXT("Include subfolders. Default true.")));
	Registry.Add({
		.Name = TEXT("list_assets"),
		.Description = TEXT(
			"Find assets in a content folder. With a user-supplied short folder name, pass it as given to find nested folders. On a unique candidate, retry at that exact path. Ask the user to choose if multiple candidates match. Use the returned asset paths to spawn, then check placement with find_actors. /Engine/BasicShapes has built-in primitives."),
		.Properties = ListAssets,
		.Handler = &HandleListAssets,
	});

	FToolProperties DescribeAsset;
	DescribeAsset.Add(TEXT("asset"), StringProp(TEXT("Asset path from list_assets, e.g. /Engine/BasicShapes/Cube.Cube.")));
	Registry.Add({
		.Name = TEXT("describe_asset"),
		.Description = TEXT(
			"Size in centimetres (at scale 1) and pivot of an asset, and whether it can be placed. Use it to size and space things: a building footprint, how far apart to put copies. pivot_to_bottom_cm is how far the pivot sits above the lowest point."),
		.Properties = DescribeAsset,
		.Required = {TEXT("asset")},
		.Handler = &HandleDescribeAsset,
	});
}

void RegisterGroundTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Point;
	Point.Add(TEXT("x"), NumberProp(TEXT("World X in centimetres.")));
	Point.Add(TEXT("y"), NumberProp(TEXT("World Y in centimetres.")));
	FToolProperties GroundHeights;
	GroundHeights.Add(TEXT("points"), ObjectArrayProp(TEXT("Points to sample, each {x, y}."), Point));
	Registry.Add({
		.Name = TEXT("get_ground_heights"),
		.Description = TEXT("Terrain/floor height (z, cm) under each {x, y} point, found by tracing down. hit=false means nothing is under that point."),
		.Properties = GroundHeights,
		.Required = {TEXT("points")},
		.Handler = &HandleGetGroundHeights,
	});
}
