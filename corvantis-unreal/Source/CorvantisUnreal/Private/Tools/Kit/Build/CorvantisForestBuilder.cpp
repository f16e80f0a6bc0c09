#include "Tools/Kit/Build/CorvantisForestBuilder.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/Layout/CorvantisLayoutLearners.h"
#include "Tools/Level/CorvantisFoliageTools.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "CollisionQueryParams.h"
#include "Components/SplineComponent.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "InstancedFoliage.h"
#include "InstancedFoliageActor.h"
#include "Math/RandomStream.h"
#include "Math/RotationMatrix.h"
#include "ScopedTransaction.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
constexpr int32 MaxForestPieces = 60000;
constexpr double DefaultSquareM = 100.0;
constexpr double SquareAheadCm = 5000.0;
constexpr double LineSampleCm = 100.0;
constexpr double TrailClearanceCm = 320.0;
constexpr double TreeRockClearanceCm = 120.0;
constexpr double CoarseCellCm = 400.0;
constexpr double TraceUpCm = 50000.0;
constexpr double TraceDownCm = 100000.0;
const TArray<const TCHAR*> ForestLayers = {TEXT("trees"), TEXT("bushes"), TEXT("rocks"), TEXT("grass"), TEXT("debris")};

double ReadSpeciesNumber(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key, double Default)
{
	double Value = Default;
	return Object->TryGetNumberField(Key, Value) ? Value : Default;
}

// A box on the ground plane; empty until a point is added.
struct FFlatBox
{
	FVector2D Min = FVector2D(0.0, 0.0);
	FVector2D Max = FVector2D(0.0, 0.0);
	bool bEmpty = true;

	void Add(const FVector2D& Point)
	{
		Min = bEmpty ? Point : FVector2D(FMath::Min(Min.X, Point.X), FMath::Min(Min.Y, Point.Y));
		Max = bEmpty ? Point : FVector2D(FMath::Max(Max.X, Point.X), FMath::Max(Max.Y, Point.Y));
		bEmpty = false;
	}
	bool Contains(const FVector2D& Point) const { return Point.X >= Min.X && Point.X <= Max.X && Point.Y >= Min.Y && Point.Y <= Max.Y; }
};

// Four distinct corners of a box of some size, each edge along an axis: nothing else walks round it.
bool IsOutlineOf(const TArray<FVector2D>& Polygon, const FFlatBox& Box)
{
	if (Polygon.Num() != 4 || !(Box.Max.X - Box.Min.X > 1.0) || !(Box.Max.Y - Box.Min.Y > 1.0))
	{
		return false;
	}
	uint32 Corners = 0;
	for (int32 I = 0, J = 3; I < 4; J = I++)
	{
		const FVector2D& A = Polygon[I];
		const FVector2D& B = Polygon[J];
		const bool bLowX = A.X == Box.Min.X, bHighX = A.X == Box.Max.X, bLowY = A.Y == Box.Min.Y, bHighY = A.Y == Box.Max.Y;
		if (!(bLowX || bHighX) || !(bLowY || bHighY) || (A.X == B.X) == (A.Y == B.Y))
		{
			return false;
		}
		Corners |= 1u << ((bHighX ? 1 : 0) + (bHighY ? 2 : 0));
	}
	return Corners == 15u;
}

// The zone polygons with their boxes, so that most candidates are told apart without walking edges.
struct FForestZones
{
	TArray<TArray<FVector2D>> Polygons;
	TArray<FFlatBox> Boxes;
	// Whether the polygon is its box's outline (as the default square is): the even-odd rule then
	// holds exactly the points from the box's low edges up to, not on, its high ones.
	TArray<uint8> IsBoxOutline;
	FFlatBox All;

	void Add(TArray<FVector2D> Polygon)
	{
		FFlatBox& Box = Boxes.AddDefaulted_GetRef();
		for (const FVector2D& Point : Polygon)
		{
			Box.Add(Point);
			All.Add(Point);
		}
		IsBoxOutline.Add(IsOutlineOf(Polygon, Box) ? 1 : 0);
		Polygons.Add(MoveTemp(Polygon));
	}

	bool Contains(const FVector2D& Point) const
	{
		for (int32 Index = 0; Index < Polygons.Num(); ++Index)
		{
			const FFlatBox& Box = Boxes[Index];
			if (Box.Contains(Point) && (IsBoxOutline[Index] != 0 ? Point.X < Box.Max.X && Point.Y < Box.Max.Y : IsPointInPolygon(Polygons[Index], Point)))
			{
				return true;
			}
		}
		return false;
	}
};

// The drawn zones, trails and streams of the level, and the highest point met along them.
struct FForestLines
{
	FForestZones Zones;
	FPointHashGrid Trails = FPointHashGrid(CoarseCellCm);
	int32 TrailLines = 0;
	double ZRef = 0.0;
};

void CollectForestLines(UWorld* World, bool bSample, FForestLines& Out)
{
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		const ERoadKind Kind = GetActorRoadKind(*It);
		const bool bArea = Kind == ERoadKind::Area;
		// A sample stays a sample: it never follows the drawn zones.
		if (!(bArea && !bSample) && Kind != ERoadKind::Trail && Kind != ERoadKind::Stream)
		{
			continue;
		}
		const USplineComponent* Spline = GetActorSplineComponent(*It);
		if (!Spline)
		{
			continue;
		}
		const double Length = Spline->GetSplineLength();
		const double Step = bArea ? FMath::Max(Length / 96.0, LineSampleCm) : LineSampleCm;
		TArray<FVector2D> Points;
		for (int32 Index = 0; Index * Step <= Length; ++Index)
		{
			const FVector P = Spline->GetLocationAtDistanceAlongSpline((float)(Index * Step), ESplineCoordinateSpace::World);
			Out.ZRef = FMath::Max(Out.ZRef, P.Z);
			Points.Add(FVector2D(P.X, P.Y));
		}
		if (!bArea)
		{
			for (const FVector2D& Point : Points)
			{
				Out.Trails.Add(Point);
			}
			++Out.TrailLines;
		}
		else if (Points.Num() >= 3)
		{
			Out.Zones.Add(MoveTemp(Points));
		}
	}
}

// Draws candidates species by species from one stream, in the order the draws are described, and
// keeps those that pass the zone, clearance, spacing, ground and slope tests.
class FForestPlanner
{
public:
	// Wanted holds the count each species asks for; TreesOrRocks the sum of those of trees and rocks.
	FForestPlanner(
		UWorld* InWorld, const FForestLines& InLines, const FFlatBox& InBox, double InZRef, int32 Seed, const TArray<int32>& Wanted, int32 TreesOrRocks)
		: World(InWorld), Lines(InLines), Box(InBox), ZRef(InZRef), Stream(Seed), TreesAndRocks(CoarseCellCm)
	{
		// Planned straight into the points the foliage is given, one list per species.
		Placements.SetNum(Wanted.Num());
		for (int32 Index = 0; Index < Wanted.Num(); ++Index)
		{
			Placements[Index].Reserve(Wanted[Index]);
		}
		// Every accepted piece lies in a zone, so inside the box.
		TreesAndRocks.Reserve(Box.Min, Box.Max, TreesOrRocks);
		Params = FCollisionQueryParams(SCENE_QUERY_STAT_NAME_ONLY(CorvantisScatter), GetScatterTraceStatId(), /*bTraceComplex=*/true);
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			if (Cast<AInstancedFoliageActor>(*It) || It->Tags.Contains(CorvantisBuildTags::Sample))
			{
				Params.AddIgnoredActor(*It);
			}
		}
	}

	void PlanSpecies(int32 SpeciesIndex, const FScatterSpecies& Species, int32 Count)
	{
		FPointHashGrid Spacing(Species.MinSpacingCm > 50.0 ? Species.MinSpacingCm : 50.0);
		Spacing.Reserve(Box.Min, Box.Max, Count);
		const bool bTree = IsKitWord(Species.Category, TEXT("tree"));
		const bool bTreeOrRock = bTree || IsKitWord(Species.Category, TEXT("rock"));
		TArray<FVector2D> Clumps;
		if (Species.Cluster < 0.8)
		{
			const int32 Centres = FMath::Max(1, Count / 8);
			for (int32 Index = 0; Index < Centres; ++Index)
			{
				const double Y = DrawIn(Box.Min.Y, Box.Max.Y);
				Clumps.Add(FVector2D(DrawIn(Box.Min.X, Box.Max.X), Y));
			}
		}
		const FCandidateDraw Candidates{Species, Clumps, FMath::Max(3.0 * Species.MinSpacingCm, 300.0), FMath::Max(Species.NearTreesRadiusCm, 100.0)};
		// The draws an accepted piece takes after its point: its yaw and its scale.
		const int32 DrawsPerPiece = Species.bRandomYaw ? 2 : 1;
		int32 Accepted = 0;
		const int64 Attempts = 25 * (int64)Count;
		for (int64 Attempt = 0; Attempt < Attempts && Accepted < Count; ++Attempt)
		{
			const FVector2D P = DrawCandidate(Stream, Candidates);
			if (!Lines.Zones.Contains(P) || Lines.Trails.HasPointWithin(P, TrailClearanceCm) || Spacing.HasPointWithin(P, Species.MinSpacingCm) ||
				(bTreeOrRock && TreesAndRocks.HasPointWithin(P, TreeRockClearanceCm)))
			{
				continue;
			}
			// The spacing grid is read where it was last written, far from here, and nearly every
			// candidate is kept: while the ground is traced, the memory the next two candidates' tests
			// will read is fetched, as if this piece and the next were kept (a guess wrong only in cost).
			{
				FRandomStream Ahead = Stream;
				SkipDraws(Ahead, DrawsPerPiece);
				const FVector2D Next = DrawCandidate(Ahead, Candidates);
				SkipDraws(Ahead, DrawsPerPiece);
				const FVector2D AfterNext = DrawCandidate(Ahead, Candidates);
				Spacing.PrefetchFirstPoints(Next, Species.MinSpacingCm);
				Spacing.PrefetchCells(AfterNext, Species.MinSpacingCm);
			}
			FHitResult Hit;
			if (!World->LineTraceSingleByChannel(Hit, FVector(P.X, P.Y, ZRef + TraceUpCm), FVector(P.X, P.Y, ZRef - TraceDownCm), ECC_Visibility, Params) ||
				!Hit.bBlockingHit)
			{
				++SkippedNoGround;
				continue;
			}
			const FVector Normal = Hit.ImpactNormal.GetSafeNormal();
			if (Normal.Z < (bTree ? 0.85 : 0.7))
			{
				++SkippedSteep;
				continue;
			}
			Spacing.Add(P);
			if (bTreeOrRock)
			{
				TreesAndRocks.Add(P);
			}
			if (bTree)
			{
				TreeList.Add(P);
			}
			FFoliagePoint& Placement = Placements[SpeciesIndex].AddDefaulted_GetRef();
			Placement.Location = Hit.ImpactPoint;
			Placement.Normal = Normal;
			Placement.Yaw = Species.bRandomYaw ? DrawIn(0.0, 360.0) : 0.0;
			Placement.Scale = DrawIn(Species.ScaleMin, FMath::Max(Species.ScaleMax, Species.ScaleMin));
			Placement.bAlignToNormal = Species.bAlign;
			++Accepted;
			++Placed;
		}
	}

	// The accepted pieces of each species, in the order they were accepted.
	TArray<TArray<FFoliagePoint>> Placements;
	int32 Placed = 0;
	int32 SkippedNoGround = 0;
	int32 SkippedSteep = 0;

private:
	// How a species draws its candidates: near trees, in clumps or anywhere in the box.
	struct FCandidateDraw
	{
		const FScatterSpecies& Species;
		const TArray<FVector2D>& Clumps;
		double Spread;
		double NearRadius;
	};

	FVector2D DrawCandidate(FRandomStream& From, const FCandidateDraw& How) const
	{
		if (How.Species.bNearTrees && TreeList.Num() > 0 && Fraction(From) < How.Species.NearTreesShare)
		{
			const FVector2D& Tree = TreeList[DrawIndex(From, TreeList.Num())];
			const double Angle = Fraction(From) * 6.2831854820251465;
			const double R = std::sqrt(Fraction(From));
			return FVector2D(Tree.X + std::cos(Angle) * R * How.NearRadius, Tree.Y + std::sin(Angle) * R * How.NearRadius);
		}
		if (How.Clumps.Num() > 0)
		{
			const FVector2D& Centre = How.Clumps[DrawIndex(From, How.Clumps.Num())];
			const double U1 = Fraction(From), U2 = Fraction(From), U3 = Fraction(From), U4 = Fraction(From);
			return FVector2D(
				Centre.X + ((2.0 * U3 - 1.0) + (2.0 * U4 - 1.0)) * How.Spread / 2.0, Centre.Y + ((2.0 * U1 - 1.0) + (2.0 * U2 - 1.0)) * How.Spread / 2.0);
		}
		const double Y = DrawIn(From, Box.Min.Y, Box.Max.Y);
		return FVector2D(DrawIn(From, Box.Min.X, Box.Max.X), Y);
	}
	static void SkipDraws(FRandomStream& From, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			From.GetFraction();
		}
	}
	// As a double, as every draw is used.
	static double Fraction(FRandomStream& From) { return From.GetFraction(); }
	static double DrawIn(FRandomStream& From, double A, double B) { return A + (B - A) * Fraction(From); }
	static int32 DrawIndex(FRandomStream& From, int32 Count) { return FMath::Min((int32)(Fraction(From) * Count), Count - 1); }
	double DrawIn(double A, double B) { return DrawIn(Stream, A, B); }

	UWorld* World;
	const FForestLines& Lines;
	FFlatBox Box;
	double ZRef;
	FRandomStream Stream;
	FPointHashGrid TreesAndRocks;
	TArray<FVector2D> TreeList;
	FCollisionQueryParams Params;
};

UStaticMesh* LoadSpeciesMesh(TMap<FString, UStaticMesh*>& Cache, const FString& Path)
{
	if (UStaticMesh** Found = Cache.Find(Path))
	{
		return *Found;
	}
	return Cache.Add(Path, LoadBuildMesh(Path));
}

// The default square's centre and reference height when nothing is drawn.
void PlaceDefaultSquare(UWorld* World, const FForestBuildOptions& Options, FVector2D& OutCentre, double& OutZRef)
{
	OutCentre = FVector2D(Options.Center.X, Options.Center.Y);
	OutZRef = Options.Center.Z;
	FVector Camera;
	FRotator Rotation;
	if (!Options.bHasCenter && GetLevelViewportView(Camera, Rotation))
	{
		const FVector Ahead = Camera + GetGroundFacing(Rotation) * SquareAheadCm;
		OutCentre = FVector2D(Ahead.X, Ahead.Y);
		OutZRef = TraceRoadGroundZ(World, Ahead.X, Ahead.Y, 0.0);
	}
}
} // namespace

TStatId GetScatterTraceStatId()
{
	return SCENE_QUERY_STAT_ONLY(CorvantisScatter);
}

int32 GetNatureCategoryRank(const FString& Category)
{
	const TCHAR* const Ranked[] = {TEXT("tree"), TEXT("rock"), TEXT("bush"), TEXT("debris"), TEXT("grass")};
	for (int32 Rank = 0; Rank < 5; ++Rank)
	{
		if (IsKitWord(Category, Ranked[Rank]))
		{
			return Rank;
		}
	}
	return 5;
}

FString GetNatureLayer(const FString& Category)
{
	if (IsKitWord(Category, TEXT("tree")))
	{
		return TEXT("trees");
	}
	if (IsKitWord(Category, TEXT("bush")))
	{
		return TEXT("bushes");
	}
	if (IsKitWord(Category, TEXT("rock")))
	{
		return TEXT("rocks");
	}
	return IsKitWord(Category, TEXT("grass")) || IsKitWord(Category, TEXT("cover")) ? TEXT("grass") : TEXT("debris");
}

bool IsPointInAnyZone(const TArray<TArray<FVector2D>>& Zones, const FVector2D& Point)
{
	for (const TArray<FVector2D>& Zone : Zones)
	{
		if (IsPointInPolygon(Zone, Point))
		{
			return true;
		}
	}
	return false;
}

FScatterSpecies MakeDefaultSpecies(const FKitMesh& Mesh, const FString& Category)
{
	struct FDefault
	{
		const TCHAR* Category;
		double Density, Spacing, Cluster, ScaleMin, ScaleMax;
		bool bAlign, bNearTrees;
		double NearRadius, NearShare;
	};
	static const FDefault Defaults[] = {
		{TEXT("tree"), 1.5, 500, 0.75, 0.85, 1.2, false, false, 0, 0},
		{TEXT("bush"), 3, 180, 0.7, 0.85, 1.15, false, true, 600, 0.5},
		{TEXT("rock"), 0.6, 300, 0.7, 0.6, 1.4, true, false, 0, 0},
		{TEXT("grass"), 30, 50, 0.6, 0.8, 1.2, true, false, 0, 0},
		{TEXT("cover"), 8, 80, 0.6, 0.85, 1.15, true, false, 0, 0},
	};
	static const FDefault Other = {TEXT(""), 1.2, 200, 1.0, 0.85, 1.15, true, true, 500, 0.6};
	const FDefault* Chosen = &Other;
	for (const FDefault& Default : Defaults)
	{
		if (IsKitWord(Category, Default.Category))
		{
			Chosen = &Default;
		}
	}
	FScatterSpecies Species;
	Species.Mesh = Mesh.Path;
	Species.Category = Category;
	Species.Density = Chosen->Density;
	Species.MinSpacingCm = Chosen->Spacing;
	Species.Cluster = Chosen->Cluster;
	Species.ScaleMin = Chosen->ScaleMin;
	Species.ScaleMax = Chosen->ScaleMax;
	Species.bRandomYaw = true;
	Species.bAlign = Chosen->bAlign;
	Species.bNearTrees = Chosen->bNearTrees;
	Species.NearTreesRadiusCm = Chosen->NearRadius;
	Species.NearTreesShare = Chosen->NearShare;
	Species.Origin = TEXT("default");
	return Species;
}

void AddSpeciesEntries(TMap<FString, FScatterEntry>& Entries, const TSharedPtr<FJsonObject>& Scatter, const FString& Origin)
{
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (!Scatter.IsValid() || !Scatter->TryGetArrayField(TEXT("species"), Values) || !Values)
	{
		return;
	}
	for (const TSharedPtr<FJsonValue>& Value : *Values)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FString Mesh;
		if (Value.IsValid() && Value->TryGetObject(Object) && Object && Object->IsValid() && (*Object)->TryGetStringField(TEXT("mesh"), Mesh))
		{
			Entries.Add(Mesh, FScatterEntry{*Object, Origin});
		}
	}
}

TArray<FScatterSpecies> ReadScatterSpecies(const FKit& Kit)
{
	TMap<FString, FScatterEntry> Entries;
	AddSpeciesEntries(Entries, GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("learned")), TEXT("scatter")), TEXT("learned"));
	AddSpeciesEntries(Entries, GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("overrides")), TEXT("taught_scatter")), TEXT("taught"));

	TMap<FString, int32> WithoutEntry;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		const FString Category = GetNatureCategory(&Mesh);
		if (!Category.IsEmpty() && !Entries.Contains(Mesh.Path))
		{
			++WithoutEntry.FindOrAdd(Category);
		}
	}

	TArray<FScatterSpecies> Species;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		const FString Category = GetNatureCategory(&Mesh);
		if (Category.IsEmpty())
		{
			continue;
		}
		FScatterSpecies One = MakeDefaultSpecies(Mesh, Category);
		if (const FScatterEntry* Entry = Entries.Find(Mesh.Path))
		{
			const TSharedPtr<FJsonObject>& Object = Entry->Object;
			One.Density = ReadSpeciesNumber(Object, TEXT("density"), 0.0);
			One.MinSpacingCm = ReadSpeciesNumber(Object, TEXT("min_spacing_cm"), 0.0);
			One.Cluster = ReadSpeciesNumber(Object, TEXT("cluster"), 0.0);
			const double ScaleMin = ReadSpeciesNumber(Object, TEXT("scale_min"), 0.0);
			One.ScaleMin = ScaleMin > 0.05 ? ScaleMin : 0.05;
			One.ScaleMax = FMath::Max(ReadSpeciesNumber(Object, TEXT("scale_max"), 0.0), One.ScaleMin);
			One.bRandomYaw = false;
			One.bAlign = false;
			Object->TryGetBoolField(TEXT("random_yaw"), One.bRandomYaw);
			Object->TryGetBoolField(TEXT("align"), One.bAlign);
			double Radius = 0.0;
			const bool bHasRadius = Object->TryGetNumberField(TEXT("near_trees_radius_cm"), Radius);
			One.NearTreesRadiusCm = bHasRadius ? Radius : 0.0;
			One.bNearTrees = bHasRadius && Radius > 0.0;
			One.NearTreesShare = ReadSpeciesNumber(Object, TEXT("near_trees_share"), One.NearTreesShare);
			One.Origin = Entry->Origin;
		}
		else if (const int32 Sharing = WithoutEntry.FindRef(Category); Sharing >= 2)
		{
			One.Density /= Sharing;
		}
		Species.Add(MoveTemp(One));
	}
	// Stable, so that a seed gives the same forest however the kit lists species of one rank.
	Species.StableSort(
		[](const FScatterSpecies& A, const FScatterSpecies& B) { return GetNatureCategoryRank(A.Category) < GetNatureCategoryRank(B.Category); });
	return Species;
}

FCorvantisToolResult BuildForest(const FKit& Kit, const FForestBuildOptions& Options)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const TArray<FScatterSpecies> Species = ReadScatterSpecies(Kit);
	if (Species.Num() == 0)
	{
		return MakeBuildError(TEXT("The kit has no trees, bushes, rocks or grass (analyze_kit: nature). Give pieces those roles with set_kit_roles."));
	}

	const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
	FForestLines Lines;
	CollectForestLines(World, Options.bSample, Lines);
	double ZRef = Lines.ZRef;
	if (Lines.Zones.Polygons.Num() > 0)
	{
		Result->SetStringField(TEXT("zone"), FString::Printf(TEXT("%d drawn zones"), Lines.Zones.Polygons.Num()));
	}
	else
	{
		FVector2D Centre;
		PlaceDefaultSquare(World, Options, Centre, ZRef);
		// Not above 0, or not a finite number at all, means the default.
		const double SideM = Options.SizeM > 0.0 && FMath::IsFinite(Options.SizeM) ? Options.SizeM : DefaultSquareM;
		const double Half = SideM * 50.0;
		Lines.Zones.Add({FVector2D(Centre.X - Half, Centre.Y - Half),
			FVector2D(Centre.X + Half, Centre.Y - Half),
			FVector2D(Centre.X + Half, Centre.Y + Half),
			FVector2D(Centre.X - Half, Centre.Y + Half)});
		Result->SetStringField(TEXT("zone"), FString::Printf(TEXT("a %.0f m square in front of the camera (no zone drawn)"), SideM));
	}

	const FFlatBox& Box = Lines.Zones.All;
	double Area = 0.0;
	for (const TArray<FVector2D>& Zone : Lines.Zones.Polygons)
	{
		Area += GetPolygonArea(Zone);
	}
	double Estimate = 0.0;
	for (const FScatterSpecies& One : Species)
	{
		Estimate += One.Density * Options.Density * Area / 1000000.0;
	}
	// Not a number at all is no smaller estimate.
	if (!(Estimate <= MaxForestPieces))
	{
		return MakeBuildError(
			FString::Printf(TEXT("That would place about %.0f pieces (more than %d at once): draw a smaller zone, choose a smaller size, or less density."),
				Estimate,
				MaxForestPieces));
	}

	TArray<int32> Wanted;
	int32 WantedTreesOrRocks = 0;
	for (const FScatterSpecies& One : Species)
	{
		const double Pieces = FMath::FloorToDouble(One.Density * Options.Density * Area / 1000000.0 + 0.5);
		Wanted.Add(Pieces > 0.0 ? (int32)FMath::Min(Pieces, (double)MaxForestPieces) : 0);
		if (IsKitWord(One.Category, TEXT("tree")) || IsKitWord(One.Category, TEXT("rock")))
		{
			WantedTreesOrRocks = FMath::Min(WantedTreesOrRocks + Wanted.Last(), MaxForestPieces);
		}
	}
	FForestPlanner Planner(World, Lines, Box, ZRef, Options.Seed, Wanted, WantedTreesOrRocks);
	TMap<FString, int32> SpeciesFrom;
	for (int32 Index = 0; Index < Species.Num(); ++Index)
	{
		++SpeciesFrom.FindOrAdd(Species[Index].Origin);
		if (Wanted[Index] > 0)
		{
			Planner.PlanSpecies(Index, Species[Index], Wanted[Index]);
		}
	}
	if (Planner.Placed == 0)
	{
		return MakeBuildError(Planner.SkippedNoGround > 0
				? TEXT("Nothing was placed: there is no ground under the zone (a Landscape or a floor mesh). Draw the zone over the ground.")
				: TEXT("Nothing was placed: the zone is too small for the kit's spacing, or the drawn trails cover it."));
	}

	FScopedTransaction Transaction(LOCTEXT("BuildForest", "Corvantis: build a forest"));
	TMap<FString, UStaticMesh*> Meshes;
	TArray<UStaticMesh*> SpeciesMeshes;
	// A mesh's layer is that of the first species it serves.
	TMap<FString, FString> CategoryByName;
	for (const FScatterSpecies& One : Species)
	{
		UStaticMesh* Mesh = LoadSpeciesMesh(Meshes, One.Mesh);
		SpeciesMeshes.Add(Mesh);
		if (Mesh && !CategoryByName.Contains(Mesh->GetName()))
		{
			CategoryByName.Add(Mesh->GetName(), One.Category);
		}
	}
	TMap<FString, int32> ByMeshCounts;
	TArray<FString> Errors;
	int32 Replaced = 0;
	if (!Options.bSample)
	{
		TSet<UStaticMesh*> Kept;
		for (UStaticMesh* Mesh : SpeciesMeshes)
		{
			if (Mesh)
			{
				Kept.Add(Mesh);
			}
		}
		if (Options.bReplace)
		{
			const FBox Bounds(FVector(Box.Min.X, Box.Min.Y, ZRef - TraceDownCm), FVector(Box.Max.X, Box.Max.Y, ZRef + TraceUpCm));
			const TArray<TArray<FVector2D>>& Zones = Lines.Zones.Polygons;
			Replaced = RemoveFoliageInstancesInBounds(World,
				Kept,
				Bounds,
				[&Zones](const FFoliageInstance& Instance) { return IsPointInAnyZone(Zones, FVector2D(Instance.Location.X, Instance.Location.Y)); });
		}
		// Species by species, as they were placed; a species' list moves over whole.
		TMap<UStaticMesh*, TArray<FFoliagePoint>> Groups;
		for (int32 Index = 0; Index < Species.Num(); ++Index)
		{
			UStaticMesh* Mesh = SpeciesMeshes[Index];
			TArray<FFoliagePoint>& Points = Planner.Placements[Index];
			if (!Mesh || Points.Num() == 0)
			{
				continue;
			}
			if (TArray<FFoliagePoint>* Group = Groups.Find(Mesh))
			{
				Group->Append(Points);
			}
			else
			{
				Groups.Add(Mesh, MoveTemp(Points));
			}
		}
		AddFoliageInstances(World, Groups, ByMeshCounts, Errors);
	}
	else
	{
		int32 Number = 0;
		for (int32 Index = 0; Index < Species.Num(); ++Index)
		{
			UStaticMesh* Mesh = SpeciesMeshes[Index];
			for (int32 Piece = 0; Mesh && Piece < Planner.Placements[Index].Num(); ++Piece)
			{
				const FFoliagePoint& Placement = Planner.Placements[Index][Piece];
				FQuat Rotation(FRotator(0.0, Placement.Yaw, 0.0));
				if (Placement.bAlignToNormal)
				{
					Rotation = FRotationMatrix::MakeFromZ(Placement.Normal).ToQuat() * Rotation;
				}
				const FTransform Transform(Rotation.Rotator(), Placement.Location, FVector(Placement.Scale, Placement.Scale, Placement.Scale));
				if (SpawnSampleActor(World, Mesh, Transform, ++Number, FName(TEXT("Norwenthal/KitSample/Nature"))))
				{
					++ByMeshCounts.FindOrAdd(Mesh->GetName());
				}
			}
		}
	}
	NotifyBuildOutput();

	const TSharedRef<FJsonObject> ByMesh = MakeShared<FJsonObject>();
	TMap<FString, int32> LayerCounts;
	int32 Instances = 0;
	for (const TPair<FString, int32>& Pair : ByMeshCounts)
	{
		ByMesh->SetNumberField(Pair.Key, Pair.Value);
		LayerCounts.FindOrAdd(GetNatureLayer(CategoryByName.FindRef(Pair.Key))) += Pair.Value;
		Instances += Pair.Value;
	}
	TSharedPtr<FJsonObject> From = MakeShared<FJsonObject>();
	for (const TPair<FString, int32>& Pair : SpeciesFrom)
	{
		From->SetNumberField(Pair.Key, Pair.Value);
	}
	SetBuildCounts(*Result, ForestLayers, LayerCounts, ByMesh);
	Result->SetObjectField(TEXT("species_from"), From);
	Result->SetNumberField(TEXT("instances"), Instances);
	Result->SetNumberField(TEXT("area_m2"), FMath::FloorToDouble(Area / 10000.0 + 0.5));
	Result->SetNumberField(TEXT("trails_and_streams_kept_clear"), Lines.TrailLines);
	Result->SetNumberField(TEXT("replaced"), Replaced);
	Result->SetNumberField(TEXT("skipped_no_ground"), Planner.SkippedNoGround);
	Result->SetNumberField(TEXT("skipped_steep"), Planner.SkippedSteep);
	Result->SetStringField(TEXT("placed_as"), Options.bSample ? TEXT("actors (kit sample)") : TEXT("foliage (Foliage tool)"));
	if (Errors.Num() > 0)
	{
		Result->SetStringField(TEXT("errors"), FString::Join(Errors, TEXT("; ")));
	}
	return MarkToolOk(Result);
}

#undef LOCTEXT_NAMESPACE
