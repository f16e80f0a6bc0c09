// The facade sample: a few storeys of whole-module pieces with roof trim, a sidewalk with a corner
// in front of them, every companion rule on the facade pieces and the kit's street furniture, laid
// out in a frame whose front faces the editor camera.
#include "Tools/Kit/Build/CorvantisKitSampleFacade.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Tools/Kit/Layout/CorvantisStreetRules.h"
#include "CollisionQueryParams.h"
#include "Engine/HitResult.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "ScopedTransaction.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

TArray<const FKitMesh*> FilterWholeModulePieces(double ModuleCm, double StoreyCm, const TArray<const FKitMesh*>& Pieces)
{
	TArray<const FKitMesh*> Passed;
	for (const FKitMesh* Piece : Pieces)
	{
		const double Across = FMath::Max(Piece->Size.X, Piece->Size.Y);
		if (Across >= 0.9 * ModuleCm && Across <= 2.1 * ModuleCm && Piece->Size.Z <= 1.6 * StoreyCm && GetMeshBoundsCopy(Piece->Path).IsValid)
		{
			Passed.Add(Piece);
		}
	}
	return Passed;
}

const FKitMesh* PickWeightedCandidate(const TArray<const FKitMesh*>& Candidates, const TMap<FString, int32>& TierCounts, FRandomStream& Stream)
{
	if (Candidates.Num() == 0)
	{
		return nullptr;
	}
	TArray<double> Weights;
	double Total = 0.0;
	for (const FKitMesh* Piece : Candidates)
	{
		const int32* Count = TierCounts.Find(GetMeshNameFromPath(Piece->Path));
		Weights.Add((Count ? (double)*Count : 0.0) + 1.0);
		Total += Weights.Last();
	}
	double Remaining = (double)Stream.GetFraction() * Total;
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		Remaining -= Weights[Index];
		if (Remaining <= 0.0)
		{
			return Candidates[Index];
		}
	}
	return Candidates.Last();
}

FVector2D GetPivotOffsetDirection(const FBox& Bounds)
{
	if (!Bounds.IsValid)
	{
		return FVector2D(0.0, 0.0);
	}
	const FVector Centre = Bounds.GetCenter();
	const FVector2D Offset(Centre.X, Centre.Y);
	const double Length = std::sqrt(Offset.X * Offset.X + Offset.Y * Offset.Y);
	const double HalfSize = FMath::Max(Bounds.GetExtent().X, Bounds.GetExtent().Y);
	if (Length > 20.0 && Length > HalfSize / 4.0 && Length * Length > 1e-8)
	{
		return FVector2D(Offset.X / Length, Offset.Y / Length);
	}
	return FVector2D(0.0, 0.0);
}

double GetStreetItemYaw(const FBox& Bounds, const FVector2D& Along, const FVector2D& TowardRoad)
{
	const FVector2D Lean = GetPivotOffsetDirection(Bounds);
	if (Lean.X != 0.0 || Lean.Y != 0.0)
	{
		return FMath::RadiansToDegrees(std::atan2(TowardRoad.Y, TowardRoad.X) - std::atan2(Lean.Y, Lean.X));
	}
	const bool bLongInY = Bounds.IsValid && Bounds.GetSize().Y > Bounds.GetSize().X;
	return FMath::RadiansToDegrees(std::atan2(Along.Y, Along.X)) - (bLongInY ? 90.0 : 0.0);
}

namespace
{
// Where the sample is being built: the world, its frame, the running actor number and the box
// around what was spawned so far.
struct FKitSampleSpawnContext
{
	UWorld* World = nullptr;
	FTransform Frame;
	int32 Number = 0;
	FBox Box;
	int32 Companions = 0;
	int32 StreetItems = 0;
};

// One sample actor of the mesh at a world transform; nothing, and the number unchanged, when the
// mesh does not load or the spawn is refused.
AActor* SpawnSampleMeshActor(UWorld* World, const FString& MeshPath, const FTransform& Transform, const TCHAR* SubFolder, int32& Number)
{
	UStaticMesh* Mesh = LoadBuildMesh(MeshPath);
	if (!Mesh)
	{
		return nullptr;
	}
	AActor* Actor = SpawnSampleActor(World, Mesh, Transform, Number + 1, FName(*FString::Printf(TEXT("Norwenthal/KitSample/%s"), SubFolder)));
	if (Actor)
	{
		++Number;
	}
	return Actor;
}

bool SpawnSamplePiece(FKitSampleSpawnContext& Context, const FString& MeshPath, const FTransform& InFrame, const TCHAR* SubFolder)
{
	AActor* Actor = SpawnSampleMeshActor(Context.World, MeshPath, InFrame * Context.Frame, SubFolder, Context.Number);
	if (!Actor)
	{
		return false;
	}
	Context.Box += Actor->GetComponentsBoundingBox(/*bNonColliding=*/true, /*bIncludeFromChildActors=*/false);
	return true;
}

void PlaceSampleCompanion(FKitSampleSpawnContext& Context, const FCompanionPiece& Piece, const FTransform& InFrame)
{
	if (SpawnSamplePiece(Context, Piece.Mesh, InFrame, TEXT("Companions")))
	{
		++Context.Companions;
	}
}

void PlaceSampleStreetCompanion(FKitSampleSpawnContext& Context, const FCompanionPiece& Piece, const FTransform& InFrame)
{
	if (SpawnSamplePiece(Context, Piece.Mesh, InFrame, TEXT("Street")))
	{
		++Context.StreetItems;
	}
}

double GetAxis(const FVector& V, bool bAlongY)
{
	return bAlongY ? V.Y : V.X;
}

// A translation with the given coordinates along the facade, towards its front and up.
FVector InFrameLocation(bool bFrontIsY, double Along, double Front, double Up)
{
	return bFrontIsY ? FVector(Along, Front, Up) : FVector(Front, Along, Up);
}

// The axis-aligned box around the box turned by Yaw degrees about the pivot.
FBox TurnBox(const FBox& Box, double Yaw)
{
	return Box.TransformBy(FTransform(FRotator(0.0, Yaw, 0.0), FVector::ZeroVector));
}

double DegreesOf(double Y, double X)
{
	return FMath::RadiansToDegrees(std::atan2(Y, X));
}

// The ground under (X, Y): the first visibility hit from 200 m up to 200 m down, earlier samples not
// counted; 0 when nothing is hit.
double TraceOriginZ(UWorld* World, double X, double Y)
{
	FCollisionQueryParams Params;
	Params.AddIgnoredActors(FindActorsWithTag(World, CorvantisBuildTags::Sample));
	FHitResult Hit;
	if (World->LineTraceSingleByChannel(Hit, FVector(X, Y, 20000.0), FVector(X, Y, -20000.0), ECC_Visibility, Params))
	{
		return Hit.ImpactPoint.Z;
	}
	return 0.0;
}

// The largest sidewalk tile with bounds (by its kit size across), the first of equals.
const FKitMesh* FindSidewalkTile(const FKit& Kit)
{
	const FKitMesh* Best = nullptr;
	double BestArea = 0.0;
	for (const FKitMesh* Piece : Kit.FindMeshesByRole(TEXT("road_piece"), TEXT("sidewalk")))
	{
		const double Area = Piece->Size.X * Piece->Size.Y;
		if (GetMeshBoundsCopy(Piece->Path).IsValid && (!Best || Area > BestArea))
		{
			Best = Piece;
			BestArea = Area;
		}
	}
	return Best;
}

double ReadModuleCm(const FKit& Kit)
{
	double Module = 0.0;
	if (Kit.Analysis.IsValid() && Kit.Analysis->TryGetNumberField(TEXT("module_cm"), Module) && Module > 50.0)
	{
		return Module;
	}
	return 300.0;
}

TArray<const FKitMesh*> FindFacadePieces(const FKit& Kit, const TCHAR* Part, double ModuleCm, double StoreyCm)
{
	return FilterWholeModulePieces(ModuleCm, StoreyCm, Kit.FindMeshesByRole(TEXT("facade_module"), Part));
}
} // namespace

TSharedPtr<FJsonObject> BuildFacadeSample(
	TSharedPtr<FJsonObject>& OutResult, UWorld* World, const FKit& Kit, const FKitSampleOptions& Options, FSamplePicture& OutPicture, FString& OutError)
{
	OutResult = MakeShared<FJsonObject>();
	const double ModuleCm = ReadModuleCm(Kit);
	const double StoreyCm = Kit.GetStoreyCm();
	const TArray<const FKitMesh*> Doors = FindFacadePieces(Kit, TEXT("door"), ModuleCm, StoreyCm);
	const TArray<const FKitMesh*> Windows = FindFacadePieces(Kit, TEXT("window"), ModuleCm, StoreyCm);
	const TArray<const FKitMesh*> Walls = FindFacadePieces(Kit, TEXT("wall"), ModuleCm, StoreyCm);
	const TArray<const FKitMesh*> Roofs = FindFacadePieces(Kit, TEXT("roof"), ModuleCm, StoreyCm);
	TArray<const FKitMesh*> Upper = Windows;
	Upper.Append(Walls);
	TArray<const FKitMesh*> Ground = Doors;
	Ground.Append(Windows);
	if (Ground.Num() == 0)
	{
		Ground = Upper;
	}
	if (Upper.Num() == 0)
	{
		OutError = TEXT("The kit has no whole-module facade piece (wall or window) to build a sample with: see analyze_kit.");
		return OutResult;
	}

	// The origin in front of the camera (or where asked), the facade's front turned towards it.
	FVector Origin = Options.bHasCenter ? Options.Center : FVector::ZeroVector;
	FVector View(-1.0, 0.0, 0.0);
	FVector CameraLocation;
	FRotator CameraRotation;
	if (GetLevelViewportView(CameraLocation, CameraRotation))
	{
		if (!Options.bHasCenter)
		{
			const FVector Ahead = CameraLocation + FlattenToGround(CameraRotation.Vector()) * 2500.0;
			Origin = FVector(Ahead.X, Ahead.Y, TraceOriginZ(World, Ahead.X, Ahead.Y));
		}
		View = (CameraLocation - Origin).GetSafeNormal();
	}
	const FString FrontText = GetFacadeFront(Kit, Upper[0]->Path);
	const bool bFrontIsY = FrontText.EndsWith(TEXT("Y"), ESearchCase::IgnoreCase);
	const double Sign = FrontText.StartsWith(TEXT("-")) ? -1.0 : 1.0;
	const FVector Front = bFrontIsY ? FVector(0.0, Sign, 0.0) : FVector(Sign, 0.0, 0.0);
	const FVector AlongAxis = bFrontIsY ? FVector(1.0, 0.0, 0.0) : FVector(0.0, 1.0, 0.0);
	const bool bAlongY = !bFrontIsY;
	const double FrameYaw = DegreesOf(View.Y, View.X) - DegreesOf(Front.Y, Front.X);

	const FCompanionRules Rules = BuildCompanionRules(Kit);
	FScopedTransaction Transaction(LOCTEXT("KitSample", "Corvantis: kit sample"));
	const int32 Replaced = ClearKitSample();
	FKitSampleSpawnContext Context;
	Context.World = World;
	Context.Frame = FTransform(FRotator(0.0, FrameYaw, 0.0), Origin);
	FRandomStream Stream(1234);
	int32 FacadePieces = 0;

	// Storeys, from the ground up.
	const int32 Floors = FMath::Clamp(Options.Floors, 1, 12);
	const int32 Modules = FMath::Clamp(Options.Modules, 1, 16);
	double HeightBelow = 0.0;
	double FacadeWidth = 0.0;
	for (int32 Storey = 0; Storey < Floors; ++Storey)
	{
		const TCHAR* Tier = Storey == 0 ? TEXT("ground") : (Storey == Floors - 1 ? TEXT("top") : TEXT("upper"));
		TMap<FString, int32> TierCounts = ReadStoreyTiers(Kit, Tier);
		if (Storey > 0 && Storey == Floors - 1 && TierCounts.Num() == 0)
		{
			TierCounts = ReadStoreyTiers(Kit, TEXT("upper"));
		}
		FacadePieces += Modules;
		double Run = 0.0;
		double StoreyTop = 0.0;
		for (int32 Module = 0; Module < Modules; ++Module)
		{
			const bool bDoor = Storey == 0 && Module == Modules / 2 && Doors.Num() > 0;
			const FKitMesh* Piece = PickWeightedCandidate(bDoor ? Doors : (Storey == 0 ? Ground : Upper), TierCounts, Stream);
			const FBox Bounds = GetMeshBoundsCopy(Piece->Path);
			const FTransform InFrame(FRotator::ZeroRotator, InFrameLocation(bFrontIsY, Run - GetAxis(Bounds.Min, bAlongY), 0.0, HeightBelow));
			if (SpawnSamplePiece(Context, Piece->Path, InFrame, TEXT("Facade")))
			{
				const uint32 Seed = (uint32)((Storey * 100 + Module) * 7919) + GetTypeHash(Piece->Path);
				FRandomStream CompanionStream((int32)Seed);
				PlaceCompanionsOfHost(Rules,
					Piece->Path,
					Tier,
					InFrame,
					CompanionStream,
					[&Context](const FCompanionPiece& Companion, const FTransform& Transform) { PlaceSampleCompanion(Context, Companion, Transform); });
			}
			Run += GetAxis(Bounds.Max, bAlongY) - GetAxis(Bounds.Min, bAlongY);
			StoreyTop = FMath::Max(StoreyTop, Bounds.Max.Z);
		}
		if (StoreyTop <= 1.0)
		{
			StoreyTop = StoreyCm;
		}
		FacadeWidth = FMath::Max(FacadeWidth, Run);
		HeightBelow += StoreyTop;
	}

	// Roof trim along the top, without companions.
	if (Roofs.Num() > 0)
	{
		const TMap<FString, int32> TopCounts = ReadStoreyTiers(Kit, TEXT("top"));
		for (double Position = 0.0; Position < FacadeWidth - 1.0;)
		{
			const FKitMesh* Piece = PickWeightedCandidate(Roofs, TopCounts, Stream);
			const FBox Bounds = GetMeshBoundsCopy(Piece->Path);
			SpawnSamplePiece(Context,
				Piece->Path,
				FTransform(FRotator::ZeroRotator, InFrameLocation(bFrontIsY, Position - GetAxis(Bounds.Min, bAlongY), 0.0, HeightBelow)),
				TEXT("Facade"));
			++FacadePieces;
			Position += FMath::Max(GetAxis(Bounds.Max, bAlongY) - GetAxis(Bounds.Min, bAlongY), 10.0);
		}
	}

	// The sidewalk with its long side along the facade, then a short run round the corner.
	const FKitMesh* Tile = FindSidewalkTile(Kit);
	double Depth = 0.0;
	double RunEnd = 0.0;
	if (Tile)
	{
		const FBox TileBounds = GetMeshBoundsCopy(Tile->Path);
		const bool bLongInX = TileBounds.GetSize().X >= TileBounds.GetSize().Y;
		const double TileYaw = bLongInX == !bAlongY ? 0.0 : 90.0;
		const FBox R1 = TurnBox(TileBounds, TileYaw);
		const FBox R2 = TurnBox(TileBounds, TileYaw + 90.0);
		Depth = GetAxis(R1.GetSize(), bFrontIsY);
		double Position = 0.0;
		do
		{
			const FVector Location =
				InFrameLocation(bFrontIsY, Position - GetAxis(R1.Min, bAlongY), Sign * (Depth / 2.0 + 10.0) - GetAxis(R1.GetCenter(), bFrontIsY), -R1.Max.Z);
			SpawnSamplePiece(Context, Tile->Path, FTransform(FRotator(0.0, TileYaw, 0.0), Location), TEXT("Sidewalk"));
			Position += FMath::Max(GetAxis(R1.GetSize(), bAlongY), 10.0);
		} while (Position < FacadeWidth + 1.0);
		RunEnd = Position;
		const double CornerStep = FMath::Max(GetAxis(R2.GetSize(), bFrontIsY), 10.0);
		for (int32 Row = 0; Row < 3; ++Row)
		{
			const FVector Location = InFrameLocation(bFrontIsY,
				RunEnd + GetAxis(R2.GetSize(), bAlongY) / 2.0 - GetAxis(R2.GetCenter(), bAlongY),
				Sign * ((Row + 0.5) * CornerStep + 10.0) - GetAxis(R2.GetCenter(), bFrontIsY),
				-R2.Max.Z);
			SpawnSamplePiece(Context, Tile->Path, FTransform(FRotator(0.0, TileYaw + 90.0, 0.0), Location), TEXT("Sidewalk"));
		}
	}

	// One piece of each kind of street furniture, at the curb or the building line.
	if (Depth > 0.0)
	{
		const TArray<FStreetKind> Groups = GroupStreetKinds(Kit);
		for (int32 Index = 0; Index < Groups.Num(); ++Index)
		{
			const FStreetKind& Group = Groups[Index];
			const double Along = Group.Rule.bAtCorner ? RunEnd + 60.0 : FacadeWidth / (Groups.Num() + 1) * (Index + 1);
			if (Group.Pieces.Num() == 0)
			{
				continue;
			}
			const float Fraction = Stream.GetFraction();
			const int32 Pick = FMath::Clamp((int32)std::floor(Fraction * (float)Group.Pieces.Num()), 0, Group.Pieces.Num() - 1);
			const FString& MeshPath = Group.Pieces[Pick];
			const FBox Bounds = GetMeshBoundsCopy(MeshPath);
			const double Yaw = GetStreetItemYaw(Bounds, FVector2D(AlongAxis.X, AlongAxis.Y), FVector2D(Front.X, Front.Y)) + Group.Rule.Yaw;
			const double FrontOffset = Group.Rule.Zone.Equals(TEXT("curb"), ESearchCase::IgnoreCase) ? Depth + 10.0 - 45.0 : 65.0;
			const FTransform InFrame(FRotator(0.0, Yaw, 0.0), InFrameLocation(bFrontIsY, Along, Sign * FrontOffset, 0.0));
			if (SpawnSamplePiece(Context, MeshPath, InFrame, TEXT("Street")))
			{
				++Context.StreetItems;
				FRandomStream CompanionStream((int32)GetTypeHash(MeshPath));
				PlaceCompanionsOfHost(Rules,
					MeshPath,
					TEXT("any"),
					InFrame,
					CompanionStream,
					[&Context](const FCompanionPiece& Companion, const FTransform& Transform) { PlaceSampleStreetCompanion(Context, Companion, Transform); });
			}
		}
	}
	NotifyBuildOutput();

	OutResult->SetStringField(TEXT("folder"), TEXT("Norwenthal/KitSample"));
	OutResult->SetNumberField(TEXT("facade_pieces"), FacadePieces);
	OutResult->SetNumberField(TEXT("companions"), Context.Companions);
	OutResult->SetNumberField(TEXT("street_items"), Context.StreetItems);
	OutResult->SetNumberField(TEXT("replaced"), Replaced);
	OutResult->SetStringField(TEXT("facade_front"), FrontText);
	OutResult->SetStringField(TEXT("placement"), DescribePlacementStatus(Kit));
	const FVector Location = Context.Box.IsValid ? Context.Box.GetCenter() : Origin;
	OutResult->SetArrayField(TEXT("location"), MakeNumberTriple(Location.X, Location.Y, Location.Z));
	OutPicture.Box = Context.Box;
	OutPicture.View = Context.Frame.GetRotation().RotateVector(Front);
	OutPicture.Text = TEXT("Left: the whole sample from three quarters. Right: the ground floor and the sidewalk close up.");
	return OutResult;
}

#undef LOCTEXT_NAMESPACE
