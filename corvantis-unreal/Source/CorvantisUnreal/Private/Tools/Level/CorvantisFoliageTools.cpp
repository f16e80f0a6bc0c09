// Scattering foliage over a Landscape or a region, and the foliage services of the kit builders.
#include "Tools/Level/CorvantisFoliageTools.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "Engine/Selection.h"
#include "FileHelpers.h"
#include "FoliageType_InstancedStaticMesh.h"
#include "InstancedFoliageActor.h"
#include "LandscapeProxy.h"
#include "Math/Matrix.h"
#include "Math/RandomStream.h"
#include "ScopedTransaction.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Tools/Level/CorvantisTerrainResolve.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
constexpr int32 MaxMeshesPerCall = 20;
constexpr int32 MaxErrorTexts = 10;
const TCHAR* const FoliageTypeFolder = TEXT("/Game/Corvantis/Foliage/");

void AddErrorText(TArray<FString>& Errors, const FString& Text)
{
	if (Errors.Num() < MaxErrorTexts)
	{
		Errors.Add(Text);
	}
}

FCorvantisToolResult TooManyInstances(double Count, int32 Cap)
{
	return MakeToolError(CorvantisToolCode::TooMany,
		FString::Printf(TEXT("This would place about %.0f instances; one call may add at most %d (Project Settings > Plugins > Corvantis > Max "
							 "Instances). Lower density, use a smaller region, or split it into several calls."),
			Count,
			Cap));
}

TArray<TSharedPtr<FJsonValue>> ErrorsToJson(const TArray<FString>& Errors)
{
	TArray<TSharedPtr<FJsonValue>> Values;
	for (const FString& Text : Errors)
	{
		Values.Add(MakeShared<FJsonValueString>(Text));
	}
	return Values;
}

// The rotation of an instance tilted so that its up axis follows the ground normal (of any length),
// its yaw turning about its own axis afterwards. Neighbouring pieces nearly always stand on ground of
// one normal: the tilt is worked out again only when the normal changes. Level ground tilts nothing,
// and the tilt's frame then only turns the yaw a quarter back: that is added, not converted.
class FGroundAlignment
{
public:
	FRotator Rotate(const FVector& Normal, double Yaw)
	{
		// Level at any length: nearly every piece of a forest, whose normal need not be made unit first.
		if (Normal.X == 0.0 && Normal.Y == 0.0 && Normal.Z > 0.0)
		{
			return FRotator(0.0, FRotator::NormalizeAxis(Yaw - 90.0), 0.0);
		}
		const FVector Z = Normal.GetSafeNormal(1.e-8);
		if (!bHasTilt || Z != TiltNormal)
		{
			const FVector Up = std::abs(Z.Z) < 0.9999 ? FVector(0.0, 0.0, 1.0) : FVector(1.0, 0.0, 0.0);
			const FVector X = (Up ^ Z).GetSafeNormal(1.e-8);
			const FVector Y = Z ^ X;
			Tilt = FMatrix(X, Y, Z, FVector::ZeroVector).ToQuat();
			TiltNormal = Z;
			bHasTilt = true;
		}
		return (Tilt * FQuat(FRotator(0.0, Yaw, 0.0))).Rotator();
	}

private:
	FQuat Tilt = FQuat(0.0, 0.0, 0.0, 1.0);
	FVector TiltNormal = FVector::ZeroVector;
	bool bHasTilt = false;
};

// The instance as a point describes it: yaw about Z, and, when asked and the normal is not nearly
// zero, tilted so that its up axis follows the ground (see FGroundAlignment).
// Its base is the ground component it stands on, so that it follows when that is sculpted or moved.
FFoliageInstance MakeInstance(FGroundAlignment& Alignment, const FVector& Location, const FVector& Normal, double Yaw, float Scale, bool bAlign, float ZOffset,
	UActorComponent* Base = nullptr)
{
	FFoliageInstance Instance;
	Instance.Location = Location;
	Instance.BaseComponent = Base;
	Instance.Rotation = FRotator(0.0, Yaw, 0.0);
	Instance.PreAlignRotation = Instance.Rotation;
	Instance.DrawScale3D = FVector3f(Scale);
	Instance.ZOffset = ZOffset;
	if (bAlign && !Normal.IsNearlyZero(1.e-4))
	{
		Instance.Rotation = Alignment.Rotate(Normal, Yaw);
		Instance.Flags |= FOLIAGE_AlignToNormal;
	}
	return Instance;
}

// What happened to one mesh's instances.
struct FMeshPlacement
{
	int32 Count = 0;
	bool bHanded = false;
	bool bTypeMade = false;
	bool bTypeCreated = false;
	FString FoliageTypePath;
};

// Finds or makes the mesh's foliage type, then hands the instances to the foliage actor of each
// one's location, one AddInstances per actor. Type failures go to TypeErrors.
FMeshPlacement PlaceMeshInstances(UWorld* World, UStaticMesh* Mesh, const TArray<FFoliageInstance>& Instances, TFunction<void(const FString&)> TypeError)
{
	FMeshPlacement Placement;
	if (Instances.Num() == 0)
	{
		return Placement;
	}
	ULevel* Level = World->GetCurrentLevel();
	UFoliageType* Type = nullptr;
	if (AInstancedFoliageActor* Existing = AInstancedFoliageActor::Get(World, false, Level, Instances[0].Location))
	{
		Type = Existing->GetLocalFoliageTypeForSource(Mesh);
	}
	if (!Type)
	{
		Type = GetOrCreateFoliageType(Mesh, Placement.bTypeCreated);
	}
	if (!Type)
	{
		TypeError(FString::Printf(TEXT("could not make a foliage type for %s"), *Mesh->GetName()));
		return Placement;
	}
	Placement.bTypeMade = true;
	Placement.FoliageTypePath = Type->GetPathName();

	TMap<AInstancedFoliageActor*, TArray<const FFoliageInstance*>> Groups;
	TArray<AInstancedFoliageActor*> Order;
	// Outside World Partition a level has one foliage actor whatever the location: it takes them all.
	// A partitioned world's actors each hold a cell of its grid, so there each location decides.
	if (!World->PersistentLevel || !World->PersistentLevel->bIsPartitioned)
	{
		if (AInstancedFoliageActor* Actor = AInstancedFoliageActor::Get(World, true, Level, Instances[0].Location))
		{
			TArray<const FFoliageInstance*>& Group = Groups.Add(Actor);
			Group.Reserve(Instances.Num());
			for (const FFoliageInstance& Instance : Instances)
			{
				Group.Add(&Instance);
			}
			Order.Add(Actor);
		}
	}
	// Neighbouring instances nearly always share their actor: its group is looked up again only
	// when the actor changes.
	AInstancedFoliageActor* LastActor = nullptr;
	TArray<const FFoliageInstance*>* LastGroup = nullptr;
	for (int32 Index = Order.Num() > 0 ? Instances.Num() : 0; Index < Instances.Num(); ++Index)
	{
		const FFoliageInstance& Instance = Instances[Index];
		AInstancedFoliageActor* Actor = AInstancedFoliageActor::Get(World, true, Level, Instance.Location);
		if (!Actor)
		{
			continue;
		}
		if (Actor != LastActor)
		{
			LastActor = Actor;
			LastGroup = &Groups.FindOrAdd(Actor);
			if (LastGroup->Num() == 0)
			{
				// Most often one actor takes them all.
				LastGroup->Reserve(Order.Num() == 0 ? Instances.Num() : 0);
				Order.Add(Actor);
			}
		}
		LastGroup->Add(&Instance);
	}
	Placement.bHanded = Order.Num() > 0;
	for (AInstancedFoliageActor* Actor : Order)
	{
		Actor->Modify();
		FFoliageInfo* Info = nullptr;
		UFoliageType* LocalType = Actor->AddFoliageType(Type, &Info);
		if (!LocalType || !Info)
		{
			continue;
		}
		const TArray<const FFoliageInstance*>& Group = Groups.FindChecked(Actor);
		Info->AddInstances(LocalType, Group);
		Placement.Count += Group.Num();
		Placement.FoliageTypePath = LocalType->GetPathName();
	}
	// The level refers to the type from now on: left unsaved, it would be gone at the next start
	// while a saved level still names it.
	if (Placement.bTypeCreated && Placement.Count > 0 && !UEditorLoadingAndSavingUtils::SavePackages({Type->GetPackage()}, false))
	{
		TypeError(FString::Printf(TEXT("could not save the foliage type %s: it is in the project unsaved."), *Type->GetPackage()->GetName()));
	}
	return Placement;
}

// Every foliage actor of the world's levels, so that traces never land on earlier instances.
void IgnoreFoliageActors(UWorld* World, FCollisionQueryParams& Params)
{
	for (TActorIterator<AInstancedFoliageActor> It(World); It; ++It)
	{
		Params.AddIgnoredActor(*It);
	}
}

bool HasAnyMember(const TSharedPtr<FJsonObject>& Args, std::initializer_list<const TCHAR*> Keys)
{
	for (const TCHAR* Key : Keys)
	{
		if (Args->HasField(Key))
		{
			return true;
		}
	}
	return false;
}
} // namespace

bool TraceGroundHit(UWorld* World, const TArray<ALandscapeProxy*>& Proxies, const TArray<FBox>& ProxyBounds, const FCollisionQueryParams& QueryParams, double X,
	double Y, FHitResult& OutHit)
{
	OutHit = FHitResult();
	if (!World)
	{
		return false;
	}
	if (Proxies.Num() == 0)
	{
		return World->LineTraceSingleByChannel(OutHit, FVector(X, Y, 100000.0), FVector(X, Y, -100000.0), ECC_Visibility, QueryParams);
	}
	bool bHit = false;
	for (int32 Index = 0; Index < Proxies.Num() && Index < ProxyBounds.Num(); ++Index)
	{
		const FBox& Box = ProxyBounds[Index];
		if (!Proxies[Index] || !Box.IsValid || X < Box.Min.X || X > Box.Max.X || Y < Box.Min.Y || Y > Box.Max.Y)
		{
			continue;
		}
		FHitResult Hit;
		if (Proxies[Index]->ActorLineTraceSingle(Hit, FVector(X, Y, Box.Max.Z + 1000.0), FVector(X, Y, Box.Min.Z - 1000.0), ECC_Visibility, QueryParams) &&
			(!bHit || Hit.ImpactPoint.Z > OutHit.ImpactPoint.Z))
		{
			OutHit = Hit;
			bHit = true;
		}
	}
	return bHit;
}

UFoliageType_InstancedStaticMesh* GetOrCreateFoliageType(UStaticMesh* Mesh, bool& bOutCreated)
{
	bOutCreated = false;
	if (!Mesh)
	{
		return nullptr;
	}
	const FString BaseName = TEXT("FT_") + Mesh->GetName();
	for (int32 Attempt = 1; Attempt <= 10; ++Attempt)
	{
		const FString Name = Attempt == 1 ? BaseName : FString::Printf(TEXT("%s_%d"), *BaseName, Attempt);
		const FString PackagePath = FoliageTypeFolder + Name;
		const FString ObjectPath = PackagePath + TEXT(".") + Name;
		if (UFoliageType_InstancedStaticMesh* Found = Cast<UFoliageType_InstancedStaticMesh>(
				StaticLoadObject(UFoliageType_InstancedStaticMesh::StaticClass(), nullptr, *ObjectPath, nullptr, LOAD_NoWarn | LOAD_Quiet)))
		{
			if (Found->GetStaticMesh() == Mesh)
			{
				return Found;
			}
			continue;
		}
		UPackage* Package = CreatePackage(*PackagePath);
		if (!Package)
		{
			return nullptr;
		}
		UFoliageType_InstancedStaticMesh* Type =
			NewObject<UFoliageType_InstancedStaticMesh>(Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		Type->SetStaticMesh(Mesh);
		// Its bounds are read from the mesh only when asked: without, the type keeps none.
		Type->UpdateBounds();
		FAssetRegistryModule::AssetCreated(Type);
		Type->MarkPackageDirty();
		bOutCreated = true;
		return Type;
	}
	return nullptr;
}

int32 AddFoliageInstances(
	UWorld* World, const TMap<UStaticMesh*, TArray<FFoliagePoint>>& PointsByMesh, TMap<FString, int32>& CountsByMeshName, TArray<FString>& Errors)
{
	if (!World)
	{
		return 0;
	}
	int32 Total = 0;
	for (const auto& Pair : PointsByMesh)
	{
		UStaticMesh* Mesh = Pair.Key;
		if (!Mesh || Pair.Value.Num() == 0)
		{
			continue;
		}
		TArray<FFoliageInstance> Instances;
		Instances.Reserve(Pair.Value.Num());
		FGroundAlignment Alignment;
		for (const FFoliagePoint& Point : Pair.Value)
		{
			Instances.Add(MakeInstance(Alignment, Point.Location, Point.Normal, Point.Yaw, (float)Point.Scale, Point.bAlignToNormal, 0.0f));
		}
		const FMeshPlacement Placement = PlaceMeshInstances(World, Mesh, Instances, [&Errors](const FString& Text) { Errors.Add(Text); });
		CountsByMeshName.FindOrAdd(Mesh->GetName()) += Placement.Count;
		Total += Placement.Count;
	}
	return Total;
}

int32 RemoveFoliageInstancesInBounds(UWorld* World, const TSet<UStaticMesh*>& Meshes, const FBox& Box, TFunction<bool(const FFoliageInstance&)> Test)
{
	if (!World || Meshes.Num() == 0 || !Box.IsValid)
	{
		return 0;
	}
	int32 Removed = 0;
	for (TActorIterator<AInstancedFoliageActor> It(World); It; ++It)
	{
		AInstancedFoliageActor* Actor = *It;
		bool bModified = false;
		Actor->ForEachFoliageInfo(
			[&](UFoliageType* Type, FFoliageInfo& Info)
			{
				const UFoliageType_InstancedStaticMesh* MeshType = Cast<UFoliageType_InstancedStaticMesh>(Type);
				if (!MeshType || !Meshes.Contains(MeshType->GetStaticMesh()))
				{
					return true;
				}
				TArray<int32> Candidates;
				Info.GetInstancesInsideBounds(Box, Candidates);
				TArray<int32> Doomed;
				for (const int32 Index : Candidates)
				{
					if (Info.Instances.IsValidIndex(Index) && (!Test || Test(Info.Instances[Index])))
					{
						Doomed.AddUnique(Index);
					}
				}
				if (Doomed.Num() > 0)
				{
					if (!bModified)
					{
						Actor->Modify();
						bModified = true;
					}
					Info.RemoveInstances(Doomed, true);
					Removed += Doomed.Num();
				}
				return true;
			});
	}
	return Removed;
}

FCorvantisToolResult HandleAddFoliage(const TSharedPtr<FJsonObject>& Arguments)
{
	const TSharedPtr<FJsonObject> Args = Arguments.IsValid() ? Arguments : MakeShared<FJsonObject>();
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}

	TArray<FString> Names = GetStringArrayArg(Args, TEXT("meshes"));
	const FString SingleMesh = GetStringArg(Args, TEXT("mesh"));
	if (!SingleMesh.IsEmpty())
	{
		Names.Insert(SingleMesh, 0);
	}
	if (Names.Num() == 0)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("meshes is required: one or more static mesh paths from list_assets."));
	}
	if (Names.Num() > MaxMeshesPerCall)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, FString::Printf(TEXT("At most %d meshes per call."), MaxMeshesPerCall));
	}

	TArray<FString> Errors;
	TArray<UStaticMesh*> Meshes;
	for (const FString& Name : Names)
	{
		FString Path, Error;
		if (UStaticMesh* Mesh = ResolveAssetByPathOrName<UStaticMesh>(Name, TEXT("static mesh"), Path, Error))
		{
			Meshes.AddUnique(Mesh);
		}
		else
		{
			AddErrorText(Errors, Error);
		}
	}
	if (Meshes.Num() == 0)
	{
		FCorvantisToolResult Result = MakeToolError(CorvantisToolCode::NotFound, TEXT("None of the meshes could be loaded."));
		if (Errors.Num() > 0)
		{
			Result.With(TEXT("errors"), MakeShared<FJsonValueArray>(ErrorsToJson(Errors)));
		}
		return Result;
	}
	const int32 FailedMeshes = Names.Num() - Meshes.Num();

	const FString LandscapeArg = GetStringArg(Args, TEXT("landscape"));
	FString LandscapeCode, LandscapeMessage;
	ALandscapeProxy* Landscape = ResolveLandscape(World, LandscapeArg, LandscapeCode, LandscapeMessage);
	TArray<ALandscapeProxy*> Proxies;
	TArray<FBox> ProxyBounds;
	double DefaultX = 0.0, DefaultY = 0.0, DefaultSizeX = 0.0, DefaultSizeY = 0.0;
	if (Landscape)
	{
		Proxies = CollectLandscapeProxies(World, Landscape);
		FBox Union;
		for (ALandscapeProxy* Proxy : Proxies)
		{
			ProxyBounds.Add(Proxy->GetComponentsBoundingBox(true));
			Union += ProxyBounds.Last();
		}
		if (!Union.IsValid)
		{
			return MakeToolError(CorvantisToolCode::NoLandscape, TEXT("The Landscape has no loaded components to place foliage on."));
		}
		DefaultX = Union.GetCenter().X;
		DefaultY = Union.GetCenter().Y;
		DefaultSizeX = Union.Max.X - Union.Min.X;
		DefaultSizeY = Union.Max.Y - Union.Min.Y;
	}
	else if (!LandscapeArg.IsEmpty() || !HasAnyMember(Args, {TEXT("x"), TEXT("y"), TEXT("size"), TEXT("size_x"), TEXT("size_y")}))
	{
		return MakeToolError(LandscapeCode, LandscapeMessage);
	}

	// Positions and lengths become traces and instance locations: a non-finite one is refused by name.
	double X = 0.0, Y = 0.0, Size = 0.0, SizeX = 0.0, SizeY = 0.0, Density = 1.0, ScaleMin = 0.8, ScaleMax = 1.2, MaxSlope = 0.0, ZOffset = 0.0;
	FString NumberError;
	if (!ReadFiniteNumberArg(Args, TEXT("x"), DefaultX, X, NumberError) || !ReadFiniteNumberArg(Args, TEXT("y"), DefaultY, Y, NumberError) ||
		!ReadFiniteNumberArg(Args, TEXT("size"), 0.0, Size, NumberError) ||
		!ReadFiniteNumberArg(Args, TEXT("size_x"), Size > 0.0 ? Size : DefaultSizeX, SizeX, NumberError) ||
		!ReadFiniteNumberArg(Args, TEXT("size_y"), Size > 0.0 ? Size : DefaultSizeY, SizeY, NumberError) ||
		!ReadFiniteNumberArg(Args, TEXT("density"), 1.0, Density, NumberError) || !ReadFiniteNumberArg(Args, TEXT("scale_min"), 0.8, ScaleMin, NumberError) ||
		!ReadFiniteNumberArg(Args, TEXT("scale_max"), 1.2, ScaleMax, NumberError) ||
		!ReadFiniteNumberArg(Args, TEXT("max_slope_deg"), 0.0, MaxSlope, NumberError) ||
		!ReadFiniteNumberArg(Args, TEXT("z_offset_cm"), 0.0, ZOffset, NumberError))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, NumberError);
	}
	if (SizeX <= 0.0 || SizeY <= 0.0)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("Give the region size (size, or size_x and size_y, in cm), or place it on a Landscape."));
	}
	// A region reaching past the world's edge would trace and place where nothing can stand.
	if (!IsInsideWorld(FVector(X - SizeX / 2.0, 0.0, 0.0)) || !IsInsideWorld(FVector(X + SizeX / 2.0, 0.0, 0.0)))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, OutsideWorldError(TEXT("x, size_x"), TEXT("the region")));
	}
	if (!IsInsideWorld(FVector(0.0, Y - SizeY / 2.0, 0.0)) || !IsInsideWorld(FVector(0.0, Y + SizeY / 2.0, 0.0)))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, OutsideWorldError(TEXT("y, size_y"), TEXT("the region")));
	}
	if (Density <= 0.0 || Density > 10000.0)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("density is instances per 100 m2 (a 10 x 10 m square): above 0, at most 10000."));
	}
	const int32 Cap = FMath::Clamp(GetMaxInstances(), 1, 100000);
	const double Expected = SizeY * SizeX / 1000000.0 * Density;
	if (Expected > Cap)
	{
		return TooManyInstances(Expected, Cap);
	}
	const int32 Count = SaturatingTruncToInt32(std::floor(Expected + 0.5));
	if (Count < 1)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("density is too low for this region: it would place no instance."));
	}
	if (ScaleMin <= 0.0 || ScaleMax <= 0.0)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("scale_min and scale_max must be above 0."));
	}
	if (ScaleMin > ScaleMax)
	{
		Swap(ScaleMin, ScaleMax);
	}
	const bool bRandomYaw = GetBoolArg(Args, TEXT("random_yaw"), true);
	const bool bAlign = GetBoolArg(Args, TEXT("align_to_normal"), false);
	const int32 Seed = GetIntArg(Args, TEXT("seed"), 1);

	FCollisionQueryParams Params(FName(TEXT("CorvantisFoliage")), true);
	IgnoreFoliageActors(World, Params);

	const double Cell = std::sqrt(SizeX * SizeY / Count);
	const int32 Columns = FMath::Max(1, SaturatingTruncToInt32(std::floor(SizeX / Cell + 0.5)));
	const int32 Rows = FMath::Max(1, SaturatingTruncToInt32(std::floor(SizeY / Cell + 0.5)));
	// A long thin region keeps its expected count small while its grid runs to millions of cells, and
	// every cell is traced: the grid itself answers to the cap too.
	const int64 GridPoints = (int64)Columns * Rows;
	if (GridPoints > Cap)
	{
		return TooManyInstances((double)GridPoints, Cap);
	}
	const double CellW = SizeX / Columns;
	const double CellH = SizeY / Rows;
	const double StartX = X - SizeX / 2.0;
	const double StartY = Y - SizeY / 2.0;
	const float SMin = (float)ScaleMin;
	const float SMax = (float)ScaleMax;

	FRandomStream Stream(Seed == 0 ? 1 : Seed);
	FGroundAlignment Alignment;
	TArray<TArray<FFoliageInstance>> InstancesByMesh;
	InstancesByMesh.SetNum(Meshes.Num());
	int32 SkippedNoGround = 0, SkippedSlope = 0;
	for (int32 Row = 0; Row < Rows; ++Row)
	{
		for (int32 Column = 0; Column < Columns; ++Column)
		{
			const double PX = ((double)Stream.GetFraction() + Column) * CellW + StartX;
			const double PY = ((double)Stream.GetFraction() + Row) * CellH + StartY;
			int32 MeshIndex = 0;
			if (Meshes.Num() >= 2)
			{
				MeshIndex = FMath::Clamp(SaturatingTruncToInt32(Stream.GetFraction() * (float)Meshes.Num()), 0, Meshes.Num() - 1);
			}
			const float Scale = SMin + Stream.GetFraction() * (SMax - SMin);
			const double Yaw = bRandomYaw ? (double)Stream.GetFraction() * 360.0 : 0.0;

			FHitResult Hit;
			if (!TraceGroundHit(World, Proxies, ProxyBounds, Params, PX, PY, Hit))
			{
				++SkippedNoGround;
				continue;
			}
			const FVector Normal = Hit.ImpactNormal.GetSafeNormal(1.e-8);
			if (MaxSlope > 0.0 && std::acos(FMath::Clamp(Normal.Z, -1.0, 1.0)) * 57.29577951308232 > MaxSlope)
			{
				++SkippedSlope;
				continue;
			}
			const FVector Location(Hit.ImpactPoint.X, Hit.ImpactPoint.Y, Hit.ImpactPoint.Z + ZOffset);
			InstancesByMesh[MeshIndex].Add(MakeInstance(Alignment, Location, Normal, Yaw, Scale, bAlign, (float)ZOffset, Hit.GetComponent()));
		}
	}

	FScopedTransaction Transaction(LOCTEXT("AddFoliage", "Corvantis Add Foliage"));
	int32 Created = 0;
	TArray<TSharedPtr<FJsonValue>> PerMesh;
	for (int32 Index = 0; Index < Meshes.Num(); ++Index)
	{
		UStaticMesh* Mesh = Meshes[Index];
		const FMeshPlacement Placement =
			PlaceMeshInstances(World, Mesh, InstancesByMesh[Index], [&Errors](const FString& Text) { AddErrorText(Errors, Text); });
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("mesh"), Mesh->GetPathName());
		Entry->SetNumberField(TEXT("count"), Placement.Count);
		// A type made for instances that no foliage actor took (none could be found or made, or every
		// one refused the type) is named, so the call never reads as complete.
		if (Placement.bTypeMade && Placement.Count == 0)
		{
			AddErrorText(Errors, FString::Printf(TEXT("no foliage actor accepted %s"), *Mesh->GetName()));
		}
		if (Placement.bTypeMade && Placement.bHanded)
		{
			Entry->SetStringField(TEXT("foliage_type"), Placement.FoliageTypePath);
			Entry->SetBoolField(TEXT("foliage_type_created"), Placement.bTypeCreated);
		}
		PerMesh.Add(MakeShared<FJsonValueObject>(Entry));
		Created += Placement.Count;
	}

	if (Created == 0)
	{
		Transaction.Cancel();
		AddErrorText(Errors, FString::Printf(TEXT("%d points had no ground under them, %d were too steep"), SkippedNoGround, SkippedSlope));
		// Ground elsewhere in the region (another Landscape, meshes) was not traced: the user should
		// know the selection decided it.
		if (LandscapeArg.IsEmpty() && Landscape && GEditor && GEditor->GetSelectedActors()->IsSelected(Landscape))
		{
			AddErrorText(Errors, FString::Printf(TEXT("Only the selected Landscape %s was used as ground."), *Landscape->GetActorLabel()));
		}
		FCorvantisToolResult Result = MakeToolError(CorvantisToolCode::NothingPlaced, TEXT("No foliage instance could be placed in that region."));
		Result.With(TEXT("errors"), MakeShared<FJsonValueArray>(ErrorsToJson(Errors)));
		return Result;
	}
	if (GEditor)
	{
		GEditor->RedrawLevelEditingViewports();
	}
	TSharedPtr<FJsonObject> Payload = MakeShared<FJsonObject>();
	Payload->SetNumberField(TEXT("created"), Created);
	Payload->SetArrayField(TEXT("per_mesh"), PerMesh);
	Payload->SetNumberField(TEXT("skipped_no_ground"), SkippedNoGround);
	Payload->SetNumberField(TEXT("skipped_slope"), SkippedSlope);
	Payload->SetNumberField(TEXT("failed_meshes"), FailedMeshes);
	Payload->SetStringField(TEXT("state"), FailedMeshes > 0 || Errors.Num() > 0 ? TEXT("partial") : TEXT("completed"));
	TSharedPtr<FJsonObject> Region = MakeShared<FJsonObject>();
	Region->SetNumberField(TEXT("x"), X);
	Region->SetNumberField(TEXT("y"), Y);
	Region->SetNumberField(TEXT("size_x"), SizeX);
	Region->SetNumberField(TEXT("size_y"), SizeY);
	Payload->SetObjectField(TEXT("region"), Region);
	Payload->SetNumberField(TEXT("density"), Density);
	Payload->SetNumberField(TEXT("seed"), Seed);
	if (Landscape)
	{
		Payload->SetStringField(TEXT("landscape"), Landscape->GetActorLabel());
		Payload->SetStringField(TEXT("label"), Landscape->GetActorLabel());
	}
	if (FailedMeshes > 0 || Errors.Num() > 0)
	{
		return FCorvantisToolResult::Partial(Payload, ErrorsToJson(Errors));
	}
	return MarkToolOk(Payload);
}

#undef LOCTEXT_NAMESPACE
