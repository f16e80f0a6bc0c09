/*
 * Derives layout rules from example placements and writes them as JSON objects. Each learner takes
 * Paths and Transforms as parallel arrays, one index per placed piece, looks the piece up in the
 * kit to learn its role, measures distances, angles and spacings in centimetres and degrees, and
 * returns null when the examples hold too little evidence. Medians and quantiles are used for most
 * measures so that a few odd placements do not shift a rule. The learners share no state; they
 * have in common the small geometry and rounding helpers at the top.
 */
#include "Tools/Kit/Layout/CorvantisLayoutLearners.h"

#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Tools/Kit/Layout/CorvantisTouchSearch.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Dom/JsonValue.h"

#include <cmath>

namespace CorvantisLearners
{
constexpr double DegToRad = 3.14159265358979323846 / 180.0;
constexpr double RadToDeg = 180.0 / 3.14159265358979323846;

bool IsWord(const FString& Text, const TCHAR* Word)
{
	return Text.Equals(Word, ESearchCase::IgnoreCase);
}

// Halves up: how the stored objects round.
double RoundWhole(double Value)
{
	return RoundHalfStepsUp(Value);
}
// Steps is the number of steps per unit, not their size: 0.1237 with 1000 becomes 0.124, and 100
// keeps two decimals.
double RoundTo(double Value, double Steps)
{
	return RoundHalfStepsUp(Value * Steps) / Steps;
}
int32 CellIndex(double Value, double Size)
{
	// Floor, not plain truncation, keeps cells equally wide around zero: with size 800, -1 falls
	// in cell -1 and 1 in cell 0. Truncation alone would put both in cell 0.
	return SaturatingTruncToInt32(std::floor(Value / Size));
}
int32 RoundedIndex(double Value, double Step)
{
	// Bins are centred on multiples of Step: with a step of 5, 12 gives 2 and 13 gives 3.
	return SaturatingTruncToInt32(RoundHalfStepsUp(Value / Step));
}

const FKitMesh* FindMesh(const FKitPieceMap& Pieces, const FString& Path)
{
	const FKitMesh* const* Found = Pieces.Find(Path);
	return Found ? *Found : nullptr;
}

// The mesh box of a piece the step wants; not valid when it does not want it or the mesh has none.
FBox BoxIf(bool bWanted, const FString& Path)
{
	// An invalid box thus covers both a piece with the wrong role and a mesh without bounds. Where
	// the wanted condition tests Mesh first, a valid box also proves that Mesh is not null.
	return bWanted ? GetMeshBoundsCopy(Path) : FBox(ForceInit);
}

// The middle of the box, not the pivot, so that meshes with their pivot at a corner or at the base
// are measured alike.
FVector WorldCentre(const FTransform& Transform, const FBox& Box)
{
	return Transform.TransformPosition(Box.GetCenter());
}

// Full side lengths along the piece's own axes; rotation is left out. The absolute value keeps
// mirrored pieces positive: a 200 x 20 x 300 box scaled by (-2, 1, 1) gives 400 x 20 x 300.
FVector WorldExtents(const FTransform& Transform, const FBox& Box)
{
	const FVector Scale = Transform.GetScale3D();
	const FVector Size = Box.GetSize();
	return FVector(std::abs(Scale.X) * Size.X, std::abs(Scale.Y) * Size.Y, std::abs(Scale.Z) * Size.Z);
}

FRotator RotatorOf(const FTransform& Transform)
{
	return Transform.GetRotation().Rotator();
}

// The piece's local X (or Y) axis on the ground, normalised; zero when it stands straight up.
FVector2D GroundAxis(const FTransform& Transform, bool bAlongX)
{
	const FVector Axis = Transform.GetRotation().RotateVector(bAlongX ? FVector(1, 0, 0) : FVector(0, 1, 0));
	const double LengthSquared = Axis.X * Axis.X + Axis.Y * Axis.Y;
	// The rotated axis has length 1, so this is the square of its ground part. Near zero the axis
	// points up or down and dividing by the length would give no usable direction.
	if (LengthSquared <= 1e-8)
	{
		return FVector2D(0, 0);
	}
	const double Length = std::sqrt(LengthSquared);
	return FVector2D(Axis.X / Length, Axis.Y / Length);
}

TSharedPtr<FJsonValue> Value(const TSharedPtr<FJsonObject>& Object)
{
	return MakeShared<FJsonValueObject>(Object);
}

// The Max most counted records as objects; equal counts keep the order they were found in, so the
// same examples write the same text.
template <typename RecordType, typename WriteType>
TArray<TSharedPtr<FJsonValue>> WriteMostCounted(TArray<RecordType>& Records, int32 Max, WriteType Write)
{
	// Sorts the caller's array in place, so its order has changed after the call and the records
	// past Max are the least counted ones.
	Records.StableSort([](const RecordType& A, const RecordType& B) { return A.Count > B.Count; });
	TArray<TSharedPtr<FJsonValue>> Written;
	for (int32 Index = 0; Index < Records.Num() && Index < Max; ++Index)
	{
		Written.Add(Value(Write(Records[Index])));
	}
	return Written;
}
} // namespace CorvantisLearners

bool IsDressingProp(const FKitMesh* Mesh)
{
	using namespace CorvantisLearners;
	// A prop without a part counts as dressing; one with a part not named here does not.
	return Mesh && IsWord(Mesh->Category, TEXT("prop")) &&
		(Mesh->Part.IsEmpty() || IsWord(Mesh->Part, TEXT("dressing")) || IsWord(Mesh->Part, TEXT("street")) || IsWord(Mesh->Part, TEXT("rooftop")));
}

bool IsDressingHost(const FKitMesh* Mesh)
{
	using namespace CorvantisLearners;
	// At least one side of the kit's recorded size must reach 150 cm, so small pieces never act as
	// something others are placed against.
	if (!Mesh || FMath::Max(Mesh->Size.X, FMath::Max(Mesh->Size.Y, Mesh->Size.Z)) < 150.0)
	{
		return false;
	}
	return !IsWord(Mesh->Category, TEXT("prop")) && !IsWord(Mesh->Category, TEXT("excluded")) && !IsWord(Mesh->Category, TEXT("unknown"));
}

bool IsTrackPiece(const FKitMesh* Mesh)
{
	using namespace CorvantisLearners;
	return Mesh && IsWord(Mesh->Category, TEXT("structure")) && IsWord(Mesh->Part, TEXT("track"));
}

// Doubles as the test for vegetation: callers skip a piece when the result is empty. A tree is
// recognised by its category whatever its part, while a nature piece without a part gives an empty
// text and is ignored.
FString GetNatureCategory(const FKitMesh* Mesh)
{
	using namespace CorvantisLearners;
	if (!Mesh)
	{
		return FString();
	}
	if (IsWord(Mesh->Category, TEXT("tree")))
	{
		return TEXT("tree");
	}
	return IsWord(Mesh->Category, TEXT("nature")) ? Mesh->Part : FString();
}

FString MostUsedMesh(const TMap<FString, int32>& Counts)
{
	FString Best;
	int32 BestCount = 0;
	bool bAny = false;
	for (const auto& Pair : Counts)
	{
		// The strict comparison lets the first mesh met win a tie. An empty map gives an empty
		// path.
		if (!bAny || Pair.Value > BestCount)
		{
			Best = Pair.Key;
			BestCount = Pair.Value;
			bAny = true;
		}
	}
	return Best;
}

double MedianOf(const TArray<double>& Values)
{
	if (Values.Num() == 0)
	{
		return 0.0;
	}
	TArray<double> Sorted = Values;
	Sorted.StableSort();
	// With an even count this is the upper of the two middle values: 10, 20, 30, 40 gives 30. The
	// result is a measured value, never an average.
	return Sorted[Sorted.Num() / 2];
}

double QuantileOf(const TArray<double>& Values, double Q)
{
	if (Values.Num() == 0)
	{
		return 0.0;
	}
	TArray<double> Sorted = Values;
	Sorted.StableSort();
	// The index is rounded down and nothing is interpolated: four values with Q 0.75 give
	// floor(2.25) = 2, the third smallest.
	const int32 Index = FMath::Clamp(SaturatingTruncToInt32(std::floor(double(Sorted.Num() - 1) * Q)), 0, Sorted.Num() - 1);
	return Sorted[Index];
}

// The result lies in (-180, 180]: 270 becomes -90, -190 becomes 170 and -180 becomes 180. fmod
// keeps the sign of its input, hence the first correction.
double NormalizeAngle180(double Degrees)
{
	double R = std::fmod(Degrees, 360.0);
	if (R < 0.0)
	{
		R += 360.0;
	}
	if (R > 180.0)
	{
		R -= 360.0;
	}
	return R;
}

// Learns which small props stand near which larger pieces. Hosts are first sorted into a ground
// grid, then each prop is paired with its nearest host, and finally the distances per pair of
// meshes are condensed into a radius and a share.
TSharedPtr<FJsonObject> LearnDressingRules(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit)
{
	using namespace CorvantisLearners;
	const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
	struct FHostEntry
	{
		int32 Index;
		FBox Box;
	};
	TMap<FInstanceCell, TArray<FHostEntry>> HostGrid;
	TMap<FString, int32> HostCount;
	for (int32 Index = 0; Index < Paths.Num(); ++Index)
	{
		const FBox Box = BoxIf(IsDressingHost(FindMesh(Pieces, Paths[Index])), Paths[Index]);
		if (!Box.IsValid)
		{
			continue;
		}
		const FVector C = WorldCentre(Transforms[Index], Box);
		// A host is filed under the cell of its centre alone, however large it is. The third
		// coordinate stays 0 because the grid ignores height.
		HostGrid.FindOrAdd({CellIndex(C.X, 800.0), CellIndex(C.Y, 800.0), 0}).Add({Index, Box});
		// Counts hosts with and without props, since the share below needs all of them as its
		// base.
		HostCount.FindOrAdd(Paths[Index]) += 1;
	}

	TMap<FString, TArray<double>> PairDistances;
	for (int32 Index = 0; Index < Paths.Num(); ++Index)
	{
		const FBox Box = BoxIf(IsDressingProp(FindMesh(Pieces, Paths[Index])), Paths[Index]);
		if (!Box.IsValid)
		{
			continue;
		}
		const FVector P = WorldCentre(Transforms[Index], Box);
		// CellIndex can return the limits of int32. Stepping to a neighbour in 64 bits cannot
		// overflow, and the range check below skips cells that do not fit before narrowing.
		const int64 CX = CellIndex(P.X, 800.0);
		const int64 CY = CellIndex(P.Y, 800.0);
		// The starting value is also the reach: a host must be nearer than 300 cm, and at equal
		// distance the one met first stays.
		double Best = 300.0;
		int32 BestHost = INDEX_NONE;
		for (int64 DX = -1; DX <= 1; ++DX)
		{
			for (int64 DY = -1; DY <= 1; ++DY)
			{
				const int64 X = CX + DX;
				const int64 Y = CY + DY;
				const TArray<FHostEntry>* Cell =
					X >= INT32_MIN && X <= INT32_MAX && Y >= INT32_MIN && Y <= INT32_MAX ? HostGrid.Find({int32(X), int32(Y), 0}) : nullptr;
				for (int32 Entry = 0; Cell && Entry < Cell->Num(); ++Entry)
				{
					const FHostEntry& Host = (*Cell)[Entry];
					// The prop's centre is taken into the host's frame, so the host's unturned
					// mesh box can be used whatever its rotation. Measuring to the box, not to its
					// centre, keeps long walls from looking far away.
					const double D = DistanceToBox(Host.Box, ToPieceFrame(Transforms[Host.Index], P));
					if (D < Best)
					{
						Best = D;
						BestHost = Host.Index;
					}
				}
			}
		}
		if (BestHost != INDEX_NONE)
		{
			PairDistances.FindOrAdd(Paths[Index] + TEXT("|") + Paths[BestHost]).Add(Best);
		}
	}

	struct FRule
	{
		FString Prop, Host;
		double RadiusCm = 0.0, Share = 0.0;
		int32 Count = 0;
	};
	TArray<FRule> Rules;
	for (const auto& Pair : PairDistances)
	{
		// One or two occurrences of a pair are taken as chance and give no rule.
		if (Pair.Value.Num() < 3)
		{
			continue;
		}
		FRule Rule;
		Pair.Key.Split(TEXT("|"), &Rule.Prop, &Rule.Host);
		Rule.Count = Pair.Value.Num();
		// Covers about three quarters of the sightings and leaves out stragglers. Distances 5, 10,
		// 20, 40 give 20, which is then raised to the floor of 30.
		Rule.RadiusCm = FMath::Max(QuantileOf(Pair.Value, 0.75), 30.0);
		const int32* Hosts = HostCount.Find(Rule.Host);
		// Props per host, capped at 1: 12 props at 40 hosts give 0.3, while 60 at 40 hosts give 1.
		// Three props among 200 hosts give 0.015 and fall below the limit that follows.
		Rule.Share = FMath::Clamp(double(Rule.Count) / double(FMath::Max(Hosts ? *Hosts : 0, 1)), 0.0, 1.0);
		if (Rule.Share >= 0.02)
		{
			Rules.Add(Rule);
		}
	}
	if (Rules.Num() == 0)
	{
		return nullptr;
	}
	const TArray<TSharedPtr<FJsonValue>> Written = WriteMostCounted(Rules,
		40,
		[](const FRule& Rule)
		{
			TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
			Object->SetStringField(TEXT("prop"), Rule.Prop);
			Object->SetStringField(TEXT("prop_name"), GetMeshBaseName(Rule.Prop));
			Object->SetStringField(TEXT("host"), Rule.Host);
			Object->SetStringField(TEXT("host_name"), GetMeshBaseName(Rule.Host));
			Object->SetNumberField(TEXT("radius_cm"), RoundWhole(Rule.RadiusCm));
			Object->SetNumberField(TEXT("share"), RoundTo(Rule.Share, 1000.0));
			Object->SetNumberField(TEXT("count"), Rule.Count);
			return Object;
		});
	TSharedPtr<FJsonObject> Out = MakeShared<FJsonObject>();
	Out->SetArrayField(TEXT("rules"), Written);
	return Out;
}

// Learns a room style from interior pieces in two passes. The first collects floors, ceilings and
// the wall line; the second measures furniture against that line and so needs it complete.
TSharedPtr<FJsonObject> LearnRoomGrid(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit)
{
	using namespace CorvantisLearners;
	const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
	struct FWallSegment
	{
		double CentreX, CentreY, DirX, DirY, HalfLength, YawDeg;
	};
	TMap<FString, int32> Floors, Walls, Doors, Windows, Ceilings;
	TArray<FWallSegment> Segments;
	TArray<double> Heights, FloorAreas;
	for (int32 Index = 0; Index < Paths.Num(); ++Index)
	{
		const FKitMesh* Mesh = FindMesh(Pieces, Paths[Index]);
		const FBox Box = BoxIf(Mesh && IsWord(Mesh->Category, TEXT("interior")), Paths[Index]);
		if (!Box.IsValid)
		{
			continue;
		}
		const FVector E = WorldExtents(Transforms[Index], Box);
		if (IsWord(Mesh->Part, TEXT("floor")))
		{
			Floors.FindOrAdd(Paths[Index]) += 1;
			FloorAreas.Add(E.X * E.Y);
		}
		else if (IsWord(Mesh->Part, TEXT("wall")) || IsWord(Mesh->Part, TEXT("door")) || IsWord(Mesh->Part, TEXT("window")))
		{
			TMap<FString, int32>& Counts = IsWord(Mesh->Part, TEXT("wall")) ? Walls : (IsWord(Mesh->Part, TEXT("door")) ? Doors : Windows);
			Counts.FindOrAdd(Paths[Index]) += 1;
			// The longer ground side is taken as the direction the wall runs in; a square piece
			// counts as running along X.
			const bool bAlongX = E.X >= E.Y;
			const FVector C = WorldCentre(Transforms[Index], Box);
			const FVector2D Dir = GroundAxis(Transforms[Index], bAlongX);
			// Stored as a line through the box centre with half the length to either side. Doors
			// and windows are added too, so furniture next to them counts as standing at a wall.
			Segments.Add({C.X, C.Y, Dir.X, Dir.Y, (bAlongX ? E.X : E.Y) / 2.0, std::atan2(Dir.Y, Dir.X) * RadToDeg});
			Heights.Add(E.Z);
		}
		else if (IsWord(Mesh->Part, TEXT("ceiling")))
		{
			Ceilings.FindOrAdd(Paths[Index]) += 1;
		}
	}
	int32 FloorPieces = 0;
	for (const auto& Pair : Floors)
	{
		FloorPieces += Pair.Value;
	}
	// Fewer than four floor pieces are not taken as a room, however many walls were found.
	if (FloorPieces < 4)
	{
		return nullptr;
	}
	double FloorArea = 0.0;
	for (const double Area : FloorAreas)
	{
		FloorArea += Area;
	}
	auto Sum = [](const TMap<FString, int32>& Counts)
	{
		int32 Total = 0;
		for (const auto& Pair : Counts)
		{
			Total += Pair.Value;
		}
		return Total;
	};
	const int32 DoorCount = Sum(Doors);
	const int32 WindowCount = Sum(Windows);
	// Shares are taken over walls, doors and windows together: 15 walls, 2 doors and 3 windows
	// give 0.1 and 0.15. Without any such piece the fixed defaults are written further down.
	const int32 EdgePieces = Sum(Walls) + DoorCount + WindowCount;

	struct FFurniture
	{
		int32 Count = 0;
		int32 AgainstWall = 0;
		TArray<double> Offsets;
		TArray<double> Yaws;
	};
	TMap<FString, FFurniture> Furniture;
	for (int32 Index = 0; Index < Paths.Num(); ++Index)
	{
		const FKitMesh* Mesh = FindMesh(Pieces, Paths[Index]);
		const FBox Box = BoxIf(Mesh && IsWord(Mesh->Category, TEXT("interior")) && IsWord(Mesh->Part, TEXT("furniture")), Paths[Index]);
		if (!Box.IsValid)
		{
			continue;
		}
		const FVector C = WorldCentre(Transforms[Index], Box);
		FFurniture& Stats = Furniture.FindOrAdd(Paths[Index]);
		Stats.Count += 1;
		// Furniture whose centre is 150 cm or more from each wall line counts as free-standing; it
		// raises Count but not AgainstWall.
		double Best = 150.0;
		const FWallSegment* Nearest = nullptr;
		for (const FWallSegment& Segment : Segments)
		{
			// Along is the position on the wall line from its centre and Across the distance at
			// right angles to it. For a wall at the origin along X with half length 200, furniture
			// at (230, 60) has Along 230, within the 250 allowed, and Across 60.
			const double Along = (C.X - Segment.CentreX) * Segment.DirX + (C.Y - Segment.CentreY) * Segment.DirY;
			if (std::abs(Along) > Segment.HalfLength + 50.0)
			{
				continue;
			}
			const double Across = std::abs((C.Y - Segment.CentreY) * Segment.DirX - (C.X - Segment.CentreX) * Segment.DirY);
			if (Across < Best)
			{
				Best = Across;
				Nearest = &Segment;
			}
		}
		if (Nearest)
		{
			Stats.AgainstWall += 1;
			Stats.Offsets.Add(Best);
			// The turn is relative to the wall, so the same habit is recognised in rooms of any
			// orientation. Steps of 5 degrees remove small differences: 92 against a wall at 0
			// becomes 90.
			Stats.Yaws.Add(RoundHalfStepsUp(NormalizeAngle180(RotatorOf(Transforms[Index]).Yaw - Nearest->YawDeg) / 5.0) * 5.0);
		}
	}

	TSharedPtr<FJsonObject> Out = MakeShared<FJsonObject>();
	Out->SetStringField(TEXT("floor"), MostUsedMesh(Floors));
	Out->SetStringField(TEXT("wall"), MostUsedMesh(Walls));
	Out->SetStringField(TEXT("door"), MostUsedMesh(Doors));
	Out->SetStringField(TEXT("window"), MostUsedMesh(Windows));
	Out->SetStringField(TEXT("ceiling"), MostUsedMesh(Ceilings));
	Out->SetNumberField(TEXT("door_share"), EdgePieces >= 1 ? RoundTo(double(DoorCount) / double(EdgePieces), 100.0) : 0.1);
	Out->SetNumberField(TEXT("window_share"), EdgePieces >= 1 ? RoundTo(double(WindowCount) / double(EdgePieces), 100.0) : 0.2);
	// Heights holds doors and windows as well as walls.
	Out->SetNumberField(TEXT("wall_height_cm"), RoundWhole(MedianOf(Heights)));
	Out->SetNumberField(TEXT("floor_area_m2"), RoundWhole(FloorArea / 10000.0));
	TArray<TSharedPtr<FJsonValue>> Items;
	for (const auto& Pair : Furniture)
	{
		const FFurniture& Stats = Pair.Value;
		TSharedPtr<FJsonObject> Item = MakeShared<FJsonObject>();
		Item->SetStringField(TEXT("mesh"), Pair.Key);
		Item->SetStringField(TEXT("name"), GetMeshBaseName(Pair.Key));
		// Half is enough: 3 of 6 gives true. Offsets and yaws come from the pieces near a wall
		// alone, so they are 0 when there were none.
		Item->SetBoolField(TEXT("against_wall"), Stats.AgainstWall * 2 >= Stats.Count);
		Item->SetNumberField(TEXT("offset_cm"), RoundWhole(MedianOf(Stats.Offsets)));
		Item->SetNumberField(TEXT("yaw"), MedianOf(Stats.Yaws));
		// Pieces per 100 square metres, as areas are summed in square centimetres: 5 chairs on
		// 500000 give 10. The lower bound avoids a division by zero.
		Item->SetNumberField(TEXT("density"), RoundTo(double(Stats.Count) / FMath::Max(FloorArea, 1.0) * 1000000.0, 100.0));
		Items.Add(Value(Item));
	}
	Out->SetArrayField(TEXT("furniture"), Items);
	return Out;
}

// Learns how densely, evenly and variedly each plant or ground mesh was spread. The first pass
// finds the planted area and all trees, because the figures per species depend on both totals.
TSharedPtr<FJsonObject> LearnScatter(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit)
{
	using namespace CorvantisLearners;
	const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
	TSet<FInstanceCell> AreaCells;
	TMap<FString, TArray<int32>> Species;
	FPointHashGrid TreeGrid(500.0);
	for (int32 Index = 0; Index < Paths.Num(); ++Index)
	{
		const FString Category = GetNatureCategory(FindMesh(Pieces, Paths[Index]));
		if (Category.IsEmpty())
		{
			continue;
		}
		const FVector T = Transforms[Index].GetTranslation();
		// Ground counts as planted when its 10 m cell holds at least one nature piece, so empty
		// stretches between groves do not thin out the density. Pivots are used here, so no mesh
		// bounds are needed.
		AreaCells.Add({CellIndex(T.X, 1000.0), CellIndex(T.Y, 1000.0), 0});
		Species.FindOrAdd(Paths[Index]).Add(Index);
		if (Category == TEXT("tree"))
		{
			TreeGrid.Add(FVector2D(T.X, T.Y));
		}
	}
	const double Area = double(AreaCells.Num()) * 1000000.0;
	if (Area <= 0.0)
	{
		return nullptr;
	}
	const int32 Trees = TreeGrid.Num();

	TArray<TSharedPtr<FJsonValue>> Written;
	for (const auto& Pair : Species)
	{
		const TArray<int32>& Members = Pair.Value;
		const int32 N = Members.Num();
		if (N < 3)
		{
			continue;
		}
		const FKitMesh* Mesh = FindMesh(Pieces, Pair.Key);
		const FString Part = GetNatureCategory(Mesh);
		FPointHashGrid Grid(300.0);
		TArray<double> Scales;
		double SumCos = 0.0;
		double SumSin = 0.0;
		int32 Leaning = 0;
		for (const int32 Index : Members)
		{
			const FVector T = Transforms[Index].GetTranslation();
			Grid.Add(FVector2D(T.X, T.Y));
			Scales.Add(Transforms[Index].GetScale3D().X);
			const FRotator R = RotatorOf(Transforms[Index]);
			// Yaws are degrees; their spread is measured on the circle.
			SumCos += std::cos(R.Yaw * DegToRad);
			SumSin += std::sin(R.Yaw * DegToRad);
			Leaning += std::abs(R.Pitch) + std::abs(R.Roll) > 3.0 ? 1 : 0;
		}
		// A separate loop, since the grid must hold all members before the nearest neighbour of
		// the first one can be found.
		TArray<double> Distances;
		double DistanceSum = 0.0;
		for (const int32 Index : Members)
		{
			const FVector T = Transforms[Index].GetTranslation();
			Distances.Add(Grid.FindNearestDistance(FVector2D(T.X, T.Y), 5000.0));
			DistanceSum += Distances.Last();
		}
		const double Lambda = double(N) / Area;
		const double Mean = DistanceSum / double(FMath::Max(Distances.Num(), 1));
		// The mean nearest-neighbour distance to expect if the same number of points lay at
		// random. With 25 pieces on one cell it is 100 cm; a measured mean of 60 then gives a
		// cluster value of 0.6. Below 1 means clumped, above 1 evenly spaced.
		const double Expected = 0.5 / std::sqrt(Lambda);
		// Length of the averaged direction: 1 when all yaws agree, near 0 when they cancel out.
		// Averaging the degrees themselves would treat 359 and 1 as far apart.
		const double Resultant = std::sqrt(SumCos * SumCos + SumSin * SumSin) / double(FMath::Max(N, 1));

		TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("mesh"), Pair.Key);
		Object->SetStringField(TEXT("name"), Mesh ? Mesh->Name : FString());
		Object->SetStringField(TEXT("part"), Part);
		Object->SetNumberField(TEXT("count"), N);
		Object->SetNumberField(TEXT("density"), RoundTo(Lambda * 1000000.0, 100.0));
		// The tenth percentile, not the minimum, so that a few overlapping plants do not set the
		// spacing.
		Object->SetNumberField(TEXT("min_spacing_cm"), RoundWhole(FMath::Max(QuantileOf(Distances, 0.1), 30.0)));
		Object->SetNumberField(TEXT("cluster"), RoundTo(FMath::Clamp(Mean / FMath::Max(Expected, 1.0), 0.1, 3.0), 100.0));
		Object->SetNumberField(TEXT("scale_min"), RoundTo(QuantileOf(Scales, 0.05), 100.0));
		Object->SetNumberField(TEXT("scale_max"), RoundTo(QuantileOf(Scales, 0.95), 100.0));
		Object->SetBoolField(TEXT("random_yaw"), 1.0 - Resultant > 0.5);
		// True when more than 30 percent of the members lean by over 3 degrees, pitch and roll
		// added.
		Object->SetBoolField(TEXT("align"), double(Leaning) > 0.3 * double(N));
		if (Part != TEXT("tree") && Trees >= 3)
		{
			TArray<double> ToTrees;
			for (const int32 Index : Members)
			{
				const FVector T = Transforms[Index].GetTranslation();
				ToTrees.Add(TreeGrid.FindNearestDistance(FVector2D(T.X, T.Y), 5000.0));
			}
			// Nearness to trees is written when the median distance is under 0.6 of what random
			// placement would give. With 4 trees on 4 cells that expectation is 500 cm, so the
			// median must be below 300.
			if (QuantileOf(ToTrees, 0.5) < 0.6 * 0.5 / std::sqrt(double(Trees) / Area))
			{
				const double Radius = QuantileOf(ToTrees, 0.75);
				int32 Within = 0;
				for (const double D : ToTrees)
				{
					Within += D <= Radius ? 1 : 0;
				}
				Object->SetNumberField(TEXT("near_trees_radius_cm"), RoundWhole(Radius));
				// Counts again instead of assuming 0.75, because the quantile picks a real value
				// and ties add to it: with three different distances the share is 0.67.
				Object->SetNumberField(TEXT("near_trees_share"), RoundTo(double(Within) / double(ToTrees.Num()), 100.0));
			}
		}
		Written.Add(Value(Object));
	}
	if (Written.Num() == 0)
	{
		return nullptr;
	}
	TSharedPtr<FJsonObject> Out = MakeShared<FJsonObject>();
	Out->SetNumberField(TEXT("area_m2"), RoundWhole(Area / 10000.0));
	Out->SetArrayField(TEXT("species"), Written);
	return Out;
}

// One layout serves all modes. The period, phase and end fields that a mode does not set are
// written with the values the item started with.
TSharedPtr<FJsonObject> WriteSequenceItems(const FStationItem& Item)
{
	using namespace CorvantisLearners;
	TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("mesh"), Item.Mesh);
	Object->SetStringField(TEXT("name"), GetMeshBaseName(Item.Mesh));
	Object->SetStringField(TEXT("mode"), Item.Mode);
	Object->SetNumberField(TEXT("side_cm"), RoundWhole(Item.SideCm));
	Object->SetNumberField(TEXT("up_cm"), RoundWhole(Item.UpCm));
	Object->SetNumberField(TEXT("yaw"), RoundWhole(Item.Yaw));
	Object->SetNumberField(TEXT("period_cm"), RoundWhole(Item.PeriodCm));
	Object->SetNumberField(TEXT("phase_cm"), RoundWhole(Item.PhaseCm));
	Object->SetNumberField(TEXT("end_cm"), RoundWhole(Item.EndCm));
	Object->SetStringField(TEXT("end"), Item.End);
	Object->SetNumberField(TEXT("count"), Item.Count);
	return Object;
}

// Finds straight runs of track, assigns other pieces to the nearest run, and describes those that
// recur as standing at the ends, as a continuous row or at a regular period. Runs must be finished
// first, as positions of items are measured from their starts.
TSharedPtr<FJsonObject> LearnSequences(const TArray<FString>& Paths, const TArray<FTransform>& Transforms, const FKit& Kit)
{
	using namespace CorvantisLearners;
	const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
	struct FRunPiece
	{
		double X, Y, Z, Along, Length;
	};
	struct FTrackRun
	{
		FVector2D Dir = FVector2D(0, 0);
		FVector2D Normal = FVector2D(0, 0);
		double Offset = 0.0;
		double MedianZ = 0.0;
		double Start = 0.0;
		double End = 0.0;
		TArray<FRunPiece> Pieces;
		FString Path;
		int32 TrackYaw = 0;
	};

	// Lines: track pieces by direction (5 degrees, folded into (-90, 90]) and offset (50 cm).
	TMap<FInstanceCell, FTrackRun> Lines;
	for (int32 Index = 0; Index < Paths.Num(); ++Index)
	{
		const FBox Box = BoxIf(IsTrackPiece(FindMesh(Pieces, Paths[Index])), Paths[Index]);
		if (!Box.IsValid)
		{
			continue;
		}
		const FVector E = WorldExtents(Transforms[Index], Box);
		const bool bAlongX = E.X >= E.Y;
		FVector2D Dir = GroundAxis(Transforms[Index], bAlongX);
		double Yaw = std::atan2(Dir.Y, Dir.X) * RadToDeg;
		// A line has no front or back, so opposite directions are folded together: yaw 135 becomes
		// -45. It must happen before Normal is built, or pieces of one line would get offsets of
		// opposite sign.
		if (Yaw <= -90.0 || Yaw > 90.0)
		{
			Dir = FVector2D(-Dir.X, -Dir.Y);
			Yaw = NormalizeAngle180(Yaw + 180.0);
		}
		const FVector C = WorldCentre(Transforms[Index], Box);
		const FVector2D Normal(-Dir.Y, Dir.X);
		const double Offset = Normal.X * C.X + Normal.Y * C.Y;
		const double Along = Dir.X * C.X + Dir.Y * C.Y;
		// Offset tells how far the line lies from the world origin and Along where on it the piece
		// sits; only the former is in the key. Height is not, and is settled later by a median.
		FTrackRun& Line = Lines.FindOrAdd({RoundedIndex(Yaw, 5.0), RoundedIndex(Offset, 50.0), 0});
		// The values of the last piece added stand for the whole line; the pieces differ by at
		// most one bin.
		Line.Dir = Dir;
		Line.Normal = Normal;
		Line.Offset = Offset;
		Line.Path = Paths[Index];
		Line.TrackYaw = bAlongX ? 0 : 90;
		Line.Pieces.Add({C.X, C.Y, C.Z, Along, bAlongX ? E.X : E.Y});
	}

	TArray<FTrackRun> Runs;
	TArray<double> Gaps;
	TMap<FString, int32> TrackCounts;
	for (auto& Pair : Lines)
	{
		FTrackRun& Line = Pair.Value;
		if (Line.Pieces.Num() < 3)
		{
			continue;
		}
		// The gaps and both ends below are read from neighbouring, first and last pieces, so they
		// depend on this order.
		Line.Pieces.StableSort([](const FRunPiece& A, const FRunPiece& B) { return A.Along < B.Along; });
		TArray<double> Heights;
		for (int32 Index = 0; Index < Line.Pieces.Num(); ++Index)
		{
			if (Index > 0)
			{
				Gaps.Add(Line.Pieces[Index].Along - Line.Pieces[Index - 1].Along);
			}
			Heights.Add(Line.Pieces[Index].Z);
		}
		Line.MedianZ = MedianOf(Heights);
		// Centres are extended by half a piece: three pieces of 400 cm centred at 0, 400 and 800
		// make a run from -200 to 1000.
		Line.Start = Line.Pieces[0].Along - Line.Pieces[0].Length / 2.0;
		Line.End = Line.Pieces.Last().Along + Line.Pieces.Last().Length / 2.0;
		TrackCounts.FindOrAdd(Line.Path) += Line.Pieces.Num();
		Runs.Add(Line);
	}
	if (Runs.Num() == 0)
	{
		return nullptr;
	}
	const FString Track = MostUsedMesh(TrackCounts);
	int32 TrackYaw = 0;
	for (const FTrackRun& Run : Runs)
	{
		// Keeps the turn of a run laid with the most used track mesh; runs with other meshes leave
		// it unchanged.
		TrackYaw = Run.Path.Equals(Track, ESearchCase::IgnoreCase) ? Run.TrackYaw : TrackYaw;
	}

	// Items: what stands beside a run, grouped by mesh, side, height and turn.
	struct FEntry
	{
		double Along;
		int32 Run;
		double Side;
		double Up;
	};
	struct FGroup
	{
		FString Mesh;
		double Yaw = 0.0;
		TArray<FEntry> Entries;
	};
	TMap<FString, FGroup> Groups;
	for (int32 Index = 0; Index < Paths.Num(); ++Index)
	{
		const FKitMesh* Mesh = FindMesh(Pieces, Paths[Index]);
		// Track, facade and building pieces are no items; nor what the user set aside.
		const bool bItem = Mesh && !IsTrackPiece(Mesh) && !IsWord(Mesh->Category, TEXT("facade_module")) && !IsWord(Mesh->Category, TEXT("building")) &&
			!IsWord(Mesh->Category, TEXT("building_part")) && !IsExcludedByHand(Mesh);
		const FBox Box = BoxIf(bItem, Paths[Index]);
		if (!Box.IsValid)
		{
			continue;
		}
		const FVector C = WorldCentre(Transforms[Index], Box);
		int32 Best = INDEX_NONE;
		// Holds a signed side, compared by size, so items left and right of the track stay
		// distinguishable. Its start value limits the reach to 1500 cm.
		double BestSide = 1500.0;
		double BestAlong = 0.0;
		double BestUp = 0.0;
		for (int32 RunIndex = 0; RunIndex < Runs.Num(); ++RunIndex)
		{
			const FTrackRun& Run = Runs[RunIndex];
			const double Along = Run.Dir.X * C.X + Run.Dir.Y * C.Y;
			const double Side = Run.Normal.X * C.X + Run.Normal.Y * C.Y - Run.Offset;
			const double Up = C.Z - Run.MedianZ;
			// Items may stand up to 300 cm beyond either end and from 400 cm below to 1200 cm
			// above the track's median height.
			if (Along >= Run.Start - 300.0 && Along <= Run.End + 300.0 && std::abs(Side) < std::abs(BestSide) && Up >= -400.0 && Up <= 1200.0)
			{
				Best = RunIndex;
				BestSide = Side;
				BestAlong = Along;
				BestUp = Up;
			}
		}
		if (Best == INDEX_NONE)
		{
			continue;
		}
		const FTrackRun& Run = Runs[Best];
		const double RelativeYaw = NormalizeAngle180(RotatorOf(Transforms[Index]).Yaw - std::atan2(Run.Dir.Y, Run.Dir.X) * RadToDeg);
		const int32 YawStep = RoundedIndex(RelativeYaw, 5.0);
		// Items from different runs share a group when mesh and bins agree, which lets several
		// short runs support one rule. Side 212, up 30 and yaw 91 give the bins 8, 1 and 18.
		FGroup& Group =
			Groups.FindOrAdd(FString::Printf(TEXT("%s|%d|%d|%d"), *Paths[Index], RoundedIndex(BestSide, 25.0), RoundedIndex(BestUp, 25.0), YawStep));
		Group.Entries.Add({BestAlong, Best, BestSide, BestUp});
		Group.Mesh = Paths[Index];
		Group.Yaw = double(YawStep) * 5.0;
	}

	TArray<FStationItem> Items;
	for (const auto& Pair : Groups)
	{
		const FGroup& Group = Pair.Value;
		if (Group.Entries.Num() < 2)
		{
			continue;
		}
		FStationItem Item;
		Item.Mesh = Group.Mesh;
		Item.Yaw = Group.Yaw;
		Item.Count = Group.Entries.Num();
		TArray<double> Sides, Ups, StartList, EndList;
		bool bAllNearEnds = true;
		for (const FEntry& Entry : Group.Entries)
		{
			Sides.Add(Entry.Side);
			Ups.Add(Entry.Up);
			const double ToStart = Entry.Along - Runs[Entry.Run].Start;
			const double ToEnd = Runs[Entry.Run].End - Entry.Along;
			// Negative for an item that stands beyond the end of its run.
			const double D = FMath::Min(ToStart, ToEnd);
			(ToEnd < ToStart ? EndList : StartList).Add(D);
			bAllNearEnds = bAllNearEnds && D <= 1000.0;
		}
		Item.SideCm = MedianOf(Sides);
		Item.UpCm = MedianOf(Ups);
		// Tested first, and two entries suffice. On a run of at most 2000 cm no point is further
		// than 1000 cm from an end, so items there always count towards this mode.
		if (bAllNearEnds)
		{
			Item.Mode = TEXT("end");
			Item.End = StartList.Num() == 0 ? TEXT("end") : (EndList.Num() == 0 ? TEXT("start") : TEXT("both"));
			TArray<double> Both = StartList;
			Both.Append(EndList);
			Item.EndCm = MedianOf(Both);
			Items.Add(Item);
			continue;
		}
		if (Group.Entries.Num() < 3)
		{
			continue;
		}
		TArray<double> Spacings;
		double RunLength = 0.0;
		TArray<int32> SeenRuns;
		for (const FEntry& Entry : Group.Entries)
		{
			// Spacings are taken within one run at a time, as positions on different runs have no
			// common origin. Each run is handled at its first entry, which also adds its length
			// just once.
			if (SeenRuns.Contains(Entry.Run))
			{
				continue;
			}
			SeenRuns.Add(Entry.Run);
			TArray<double> Alongs;
			for (const FEntry& Other : Group.Entries)
			{
				if (Other.Run == Entry.Run)
				{
					Alongs.Add(Other.Along);
				}
			}
			Alongs.StableSort();
			for (int32 Index = 1; Index < Alongs.Num(); ++Index)
			{
				// Steps of 5 cm or less are treated as copies on the same spot; counting them
				// would pull the median towards zero.
				if (Alongs[Index] - Alongs[Index - 1] > 5.0)
				{
					Spacings.Add(Alongs[Index] - Alongs[Index - 1]);
				}
			}
			RunLength += Runs[Entry.Run].End - Runs[Entry.Run].Start;
		}
		const double Gap = MedianOf(Spacings);
		// Also catches an empty list, whose median is 0, before Gap is used as the divisor in
		// fmod.
		if (Gap < 10.0)
		{
			continue;
		}
		// The item's own box across the run, turned by its yaw (degrees).
		const FBox Box = GetMeshBoundsCopy(Item.Mesh);
		const FVector Size = Box.IsValid ? Box.GetSize() : FVector::ZeroVector;
		// The length covered along the run: the X size at yaw 0 and the Y size at 90. It comes
		// from the mesh alone, without the scale of the placed pieces.
		const double Footprint = std::abs(std::cos(Item.Yaw * DegToRad)) * Size.X + std::abs(std::sin(Item.Yaw * DegToRad)) * Size.Y;
		const double Coverage = double(Item.Count) * Footprint / FMath::Max(RunLength, 1.0);
		int32 Regular = 0;
		for (const double Spacing : Spacings)
		{
			Regular += std::abs(Spacing - Gap) < 0.15 * Gap ? 1 : 0;
		}
		// Pieces that nearly touch form a row: a gap of 210 with a footprint of 200 differs by 10,
		// within the 40 allowed. Ten of them on a 2500 cm run cover 0.8. This comes before the
		// periodic test, which an even row would pass too.
		if (std::abs(Gap - Footprint) <= 0.2 * FMath::Max(Footprint, 1.0) && Coverage >= 0.4)
		{
			Item.Mode = TEXT("continuous");
			Item.PeriodCm = Gap;
		}
		else if (double(Regular) >= 0.5 * double(Spacings.Num()))
		{
			// Reached when at least half of the spacings lie within 15 percent of the median, so a
			// few missing items do not hide the rhythm.
			Item.Mode = TEXT("periodic");
			Item.PeriodCm = Gap;
			TArray<double> Phases;
			for (const FEntry& Entry : Group.Entries)
			{
				// Distance from the run's start to the item, less whole periods: with a start of
				// 100 and a gap of 1000, items at 600, 1600 and 2600 all give 500.
				Phases.Add(std::fmod(Entry.Along - Runs[Entry.Run].Start, Gap));
			}
			Item.PhaseCm = MedianOf(Phases);
		}
		else
		{
			// Neither touching nor regular: no rule can repeat such a placement, so the group is
			// dropped.
			continue;
		}
		Items.Add(Item);
	}
	if (Items.Num() == 0)
	{
		return nullptr;
	}
	const TArray<TSharedPtr<FJsonValue>> Written = WriteMostCounted(Items, 32, &WriteSequenceItems);
	TSharedPtr<FJsonObject> Out = MakeShared<FJsonObject>();
	Out->SetStringField(TEXT("track"), Track);
	Out->SetStringField(TEXT("track_name"), GetMeshBaseName(Track));
	// The median over the centre distances of all runs, so a break within one run hardly affects
	// the step.
	Out->SetNumberField(TEXT("track_step_cm"), RoundWhole(MedianOf(Gaps)));
	Out->SetNumberField(TEXT("track_yaw"), TrackYaw);
	Out->SetNumberField(TEXT("runs"), Runs.Num());
	Out->SetArrayField(TEXT("items"), Written);
	return Out;
}
