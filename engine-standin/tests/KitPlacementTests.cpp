// Placement rules of a kit: the geometry helpers, the companion and street rules, the status line,
// set_kit_placement and the discovery of the kit's examples.
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/Layout/CorvantisKitExamples.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Tools/Kit/Layout/CorvantisSetKitPlacement.h"
#include "Tools/Kit/Layout/CorvantisStreetRules.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/StaticMesh.h"
#include "HAL/FileManager.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInEditor.h"
#include "StandInFixture.h"
#include "Subsystems/ImportSubsystem.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <set>
#include <vector>

using KitTest::json;
using KitTest::Mesh;
using KitTest::ParseObject;
using TestSupport::FReferenceStream;
using TestSupport::Utf8;

namespace
{
// A kit piece at /Game/Kit/<Name>.<Name> with a role ("category:part").
FKitMesh Piece(const char* Name, const char* Role = "", bool bFixed = false, bool bLearned = false)
{
	FKitMesh Mesh;
	Mesh.Name = FString(Name);
	Mesh.Path = FString(TEXT("/Game/Kit/")) + Mesh.Name + TEXT(".") + Mesh.Name;
	if (!FString(Role).Split(TEXT(":"), &Mesh.Category, &Mesh.Part))
		Mesh.Category = FString(Role);
	Mesh.bRoleFixed = bFixed;
	Mesh.bLearned = bLearned;
	return Mesh;
}

FString KitPath(const char* Name)
{
	return FString(TEXT("/Game/Kit/")) + FString(Name) + TEXT(".") + FString(Name);
}

FKit KitWith(std::initializer_list<FKitMesh> Pieces, const char* Placement = nullptr)
{
	FKit Kit;
	for (const FKitMesh& Mesh : Pieces)
		Kit.Meshes.Add(Mesh);
	if (Placement)
		Kit.Placement = ParseObject(Placement);
	return Kit;
}

// The short names of the pieces PlaceCompanionsOfHost places, in order, on a host turned, scaled
// and moved: each piece lands where its relative transform puts it, then the host's.
std::vector<std::string> Place(const FCompanionRules& Rules, const char* Host, const char* Tier, FRandomStream& Stream)
{
	const FTransform HostTransform(FRotator(0, 90, 0), FVector(1000, -200, 50), FVector(2, 2, 2));
	std::vector<std::string> Placed;
	PlaceCompanionsOfHost(Rules,
		KitPath(Host),
		FString(Tier),
		HostTransform,
		Stream,
		[&](const FCompanionPiece& Piece, const FTransform& World)
		{
			Placed.push_back(Utf8(GetMeshNameFromPath(Piece.Mesh)));
			for (const FVector& P : {FVector(0, 0, 0), FVector(10, 0, 0), FVector(-3, 7, 20)})
			{
				const FVector Expected = HostTransform.TransformPosition(Piece.Relative.TransformPosition(P));
				const FVector Got = World.TransformPosition(P);
				EXPECT_LT((Got - Expected).Size(), 1e-6) << Placed.back() << " at " << P.X << "," << P.Y << "," << P.Z;
			}
		});
	return Placed;
}

// A transform's rotation, translation and scale as the bits of their doubles.
std::vector<uint64> Bits(const FTransform& T)
{
	const FRotator R = T.Rotator();
	const FVector V = T.GetTranslation();
	const FVector S = T.GetScale3D();
	const double Values[] = {R.Pitch, R.Yaw, R.Roll, V.X, V.Y, V.Z, S.X, S.Y, S.Z};
	std::vector<uint64> Out;
	for (const double Value : Values)
	{
		uint64 Word = 0;
		std::memcpy(&Word, &Value, sizeof(Word));
		Out.push_back(Word);
	}
	return Out;
}

} // namespace

TEST(PlacementGeometry, FlatGridSearchesEveryCellTheRadiusReaches)
{
	FPointHashGrid Empty(100.0);
	EXPECT_FALSE(Empty.HasPointWithin(FVector2D(0, 0), 1000.0));

	FPointHashGrid Grid(100.0);
	Grid.Add(FVector2D(105, 0));
	Grid.Add(FVector2D(-5000, 430));
	struct FCase
	{
		FVector2D P;
		double Radius;
		bool bWithin;
	};
	for (const FCase& C : {
			 FCase{{95, 0}, 20.0, true}, // a radius smaller than the cell still looks into the next cell
			 FCase{{95, 0}, 10.0, false}, // exactly at the radius is not within
			 FCase{{95, 0}, 10.0001, true},
			 FCase{{-5000, 0}, 431.0, true}, // four cells away
			 FCase{{-5000, 0}, 430.0, false},
			 FCase{{0, 0}, 1e12, true}, // a radius of billions of cells answers at once
			 FCase{{-1e300, 5}, 10.0, false},
			 FCase{{std::numeric_limits<double>::quiet_NaN(), 0}, 10.0, false},
		 })
		EXPECT_EQ(Grid.HasPointWithin(C.P, C.Radius), C.bWithin) << C.P.X << "," << C.P.Y << " r " << C.Radius;
}

TEST(PlacementGeometry, SizedGridAnswersAsEveryPointWouldInsideAndBeyondItsBox)
{
	// A box kept as a table (small, and tight for its points), one hashed for being too sparse, and
	// one never sized; points fall inside the box, on its edges and well beyond it.
	uint32 Seed = 777;
	auto Next = [&Seed] { return double((Seed = Seed * 196314165u + 907633515u) >> 8) / double(1u << 24); };
	struct FSizing
	{
		double CellSize;
		FVector2D Min, Max;
		int32 Expected;
	};
	for (const FSizing& Sizing : {FSizing{50.0, {-1000, -1000}, {1000, 1000}, 800},
			 FSizing{30.0, {-1000, -1000}, {1000, 1000}, 2},
			 FSizing{50.0, {-1e9, -1e9}, {1e9, 1e9}, 800},
			 FSizing{50.0, {1, 1}, {0, 0}, 800}})
	{
		FPointHashGrid Grid(Sizing.CellSize);
		Grid.Reserve(Sizing.Min, Sizing.Max, Sizing.Expected);
		std::vector<FVector2D> Points;
		for (int Index = 0; Index < 800; ++Index)
		{
			const double Spread = Index % 4 == 3 ? 6000.0 : 2000.0;
			Points.push_back(
				Index % 25 == 24 ? FVector2D(1000.0, Next() * 2000 - 1000) : FVector2D(Next() * Spread - Spread / 2, Next() * Spread - Spread / 2));
			Grid.Add(Points.back());
		}
		EXPECT_EQ(Grid.Num(), 800);
		for (int Query = 0; Query < 400; ++Query)
		{
			const FVector2D P(Next() * 7000 - 3500, Next() * 7000 - 3500);
			const double Radius = Query % 3 == 0 ? Next() * 40 : Next() * 700;
			// A short limit searches ring by ring, a long one looks at every point.
			const double Limit = Query % 2 == 0 ? 300.0 : 5000.0;
			double Best = Limit * Limit;
			bool bWithin = false;
			for (const FVector2D& Q : Points)
			{
				const double D2 = (Q.X - P.X) * (Q.X - P.X) + (Q.Y - P.Y) * (Q.Y - P.Y);
				bWithin = bWithin || D2 < Radius * Radius;
				Best = D2 > 1.0 ? std::min(Best, D2) : Best;
			}
			ASSERT_EQ(Grid.HasPointWithin(P, Radius), bWithin) << Sizing.CellSize << " query " << Query;
			ASSERT_DOUBLE_EQ(Grid.FindNearestDistance(P, Limit), std::sqrt(Best)) << Sizing.CellSize << " query " << Query;
		}
	}
}

TEST(PlacementGeometry, PlacedGridLooksOneStoreyAwayInItsThreeByThreeBlock)
{
	FPlacedPointGrid Grid(300.0);
	Grid.Add(FVector(0, 0, 300));
	Grid.Add(FVector(10.6, 1000, 0)); // cell 0; a point at x 37.6 is in cell 2
	Grid.Add(FVector(1e300, -1e300, 0));
	struct FCase
	{
		FVector P;
		double DeltaZ;
		bool bNear;
	};
	for (const FCase& C : {
			 FCase{{0, 0, 0}, 300.0, true},
			 FCase{{29.9, 0, 0}, 300.0, true},
			 FCase{{30, 0, 0}, 300.0, false}, // exactly 30 cm across
			 FCase{{0, 0, 0}, -300.0, false},
			 FCase{{0, 0, 44.9}, 300.0, true},
			 FCase{{0, 0, 45}, 300.0, false}, // exactly 15% of the storey
			 FCase{{0, 0, -45}, 300.0, false},
			 FCase{{37.6, 1000, 0}, 0.0, false}, // 27 cm away but two cells off
			 FCase{{35.0, 1000, 0}, 0.0, true},
			 FCase{{1e300, -1e300, 0}, 0.0, true}, // saturated cells still meet
			 FCase{{std::numeric_limits<double>::infinity(), 0, 0}, 0.0, false},
		 })
		EXPECT_EQ(Grid.HasNear(C.P, C.DeltaZ), C.bNear) << C.P.X << "," << C.P.Y << "," << C.P.Z << " dz " << C.DeltaZ;
}

// Thousands of points, so the cell index grows many times, on both sides of zero and across the
// 4-cell blocks the grid chains its points in: every answer as a scan of all the points gives it.
TEST(PlacementGeometry, PlacedGridAnswersAsAScanOfEveryPoint)
{
	const double Storey = 300.0;
	FPlacedPointGrid Grid(Storey);
	std::vector<FVector> Points;
	uint32 Seed = 12345u;
	auto Next = [&Seed](double Range)
	{
		Seed = Seed * 1664525u + 1013904223u;
		return (double(Seed >> 8) / double(1u << 24) - 0.5) * Range;
	};
	for (int32 Index = 0; Index < 5000; ++Index)
	{
		const FVector P(Next(4000.0), Next(4000.0), std::floor(Next(8.0)) * Storey + Next(60.0));
		Points.push_back(P);
		Grid.Add(P);
	}
	auto Cell = [](double V) { return std::floor(V / 25.0 + 0.5); };
	auto Scan = [&](const FVector& P, double DeltaZ)
	{
		for (const FVector& Q : Points)
		{
			if (std::abs(Cell(Q.X) - Cell(P.X)) <= 1 && std::abs(Cell(Q.Y) - Cell(P.Y)) <= 1 && (Q.X - P.X) * (Q.X - P.X) + (Q.Y - P.Y) * (Q.Y - P.Y) < 900.0 &&
				std::abs(Q.Z - (P.Z + DeltaZ)) < 0.15 * Storey)
			{
				return true;
			}
		}
		return false;
	};
	int32 Near = 0;
	// The tiers of points one after another, as a facade's column of storeys asks them: the next storey
	// of a query stays in its cell and reuses its look-ups.
	FPlacedPointGrid::FStoreyTiers Tiers(Grid);
	for (int32 Query = 0; Query < 3000; ++Query)
	{
		// Half the queries beside a placed point, so that most of them find something.
		const FVector& Base = Points[size_t(Query) % Points.size()];
		const FVector P = Query % 2 ? FVector(Next(4000.0), Next(4000.0), Next(2400.0)) : Base + FVector(Next(70.0), Next(70.0), Storey + Next(60.0));
		const bool bBelow = Scan(P, -Storey);
		const bool bAbove = Scan(P, Storey);
		ASSERT_EQ(Grid.HasNear(P, -Storey), bBelow) << Query;
		ASSERT_EQ(Grid.HasNear(P, Storey), bAbove) << Query;
		ASSERT_EQ(Grid.GetStoreyTier(P), !bBelow ? 0 : bAbove ? 1 : 2) << Query;
		ASSERT_EQ(Tiers.Get(P), !bBelow ? 0 : bAbove ? 1 : 2) << Query;
		const FVector Up = P + FVector(0.0, 0.0, Storey);
		ASSERT_EQ(Tiers.Get(Up), !Scan(Up, -Storey) ? 0 : Scan(Up, Storey) ? 1 : 2) << Query;
		Near += bBelow ? 1 : 0;
	}
	EXPECT_GT(Near, 500);

	// A point added where no block was yet, beside the cell asked last: the next storey asked in that
	// cell finds it.
	FPlacedPointGrid Sparse(Storey);
	FPlacedPointGrid::FStoreyTiers SparseTiers(Sparse);
	const FVector Column(99.0, 0.0, Storey);
	EXPECT_EQ(SparseTiers.Get(Column), 0);
	Sparse.Add(FVector(101.0, 0.0, 0.0));
	EXPECT_EQ(SparseTiers.Get(Column), Sparse.GetStoreyTier(Column));
	EXPECT_EQ(SparseTiers.Get(Column), 2);
}

TEST(PlacementGeometry, PolygonsAndTheirArea)
{
	const TArray<FVector2D> Square = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
	const TArray<FVector2D> Reversed = {{0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}};
	for (const TArray<FVector2D>* Polygon : {&Square, &Reversed})
	{
		EXPECT_TRUE(IsPointInPolygon(*Polygon, FVector2D(500, 500)));
		EXPECT_FALSE(IsPointInPolygon(*Polygon, FVector2D(1500, 500)));
		EXPECT_DOUBLE_EQ(GetPolygonArea(*Polygon), 1000000.0);
	}
	// On the right edge's crossing abscissa: that edge does not flip, so the point is outside.
	EXPECT_FALSE(IsPointInPolygon(Square, FVector2D(1000, 500)));
	EXPECT_FALSE(IsPointInPolygon({}, FVector2D(0, 0)));
	EXPECT_FALSE(IsPointInPolygon({{0, 0}}, FVector2D(0, 0)));
	EXPECT_EQ(GetPolygonArea({}), 0.0);
	EXPECT_EQ(GetPolygonArea({{0, 0}, {10, 10}}), 0.0);
	const TArray<FVector2D> Triangle = {{0, 0}, {100, 0}, {0, 50}};
	EXPECT_DOUBLE_EQ(GetPolygonArea(Triangle), 2500.0);
}

TEST(PlacementGeometry, ObjectFieldsOnlyWhenTheyAreObjects)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(R"({"a":{"b":1},"list":[],"text":"x","none":null})");
	EXPECT_FALSE(GetJsonObjectField(nullptr, TEXT("a")).IsValid());
	for (const TCHAR* Field : {TEXT("missing"), TEXT("list"), TEXT("text"), TEXT("none")})
		EXPECT_FALSE(GetJsonObjectField(Object, Field).IsValid()) << Utf8(Field);
	ASSERT_TRUE(GetJsonObjectField(Object, TEXT("a")).IsValid());
	EXPECT_TRUE(GetJsonObjectField(Object, TEXT("a"))->HasField(TEXT("b")));
}

TEST(PlacementRules, SetsAreChosenByOneDrawScaledToTheirTotal)
{
	const FKit Kit = KitWith({Piece("SM_Host"), Piece("SM_A"), Piece("SM_B")},
		R"({"learned":{"hosts":[{"host":"/Game/Kit/SM_Host.SM_Host","tier":"ground","sets":[
			{"p":0.3,"items":[{"mesh":"/Game/Kit/SM_A.SM_A"}]},{"p":0.2,"items":[{"mesh":"/Game/Kit/SM_B.SM_B"}]}]},
			{"host":"/Game/Kit/SM_Host.SM_Host","tier":"top","sets":[
			{"p":2,"items":[{"mesh":"/Game/Kit/SM_A.SM_A"}]},{"p":2,"items":[{"mesh":"/Game/Kit/SM_B.SM_B"}]}]}]}})");
	const FCompanionRules Rules = BuildCompanionRules(Kit);
	// Draws below 0.3 place the first set, below 0.5 the second, the rest nothing; every band is met.
	std::set<std::string> Bands;
	for (int32 Seed = 1; Seed <= 60; ++Seed)
	{
		FRandomStream Stream(Seed);
		const float Draw = FReferenceStream(Seed).Draw();
		const std::vector<std::string> Expected = Draw < 0.3f ? std::vector<std::string>{"SM_A"}
			: Draw < 0.5f                                     ? std::vector<std::string>{"SM_B"}
															  : std::vector<std::string>{};
		EXPECT_EQ(Place(Rules, "SM_Host", "ground", Stream), Expected) << "seed " << Seed << " draw " << Draw;
		Bands.insert(Expected.empty() ? "none" : Expected[0]);
	}
	EXPECT_EQ(Bands.size(), 3u);

	int32 First = 0;
	for (int32 Seed = 1; Seed <= 2000; ++Seed)
	{
		FRandomStream Stream(Seed);
		const std::vector<std::string> Placed = Place(Rules, "SM_Host", "top", Stream);
		ASSERT_EQ(Placed.size(), 1u);
		EXPECT_EQ(Placed[0], FReferenceStream(Seed).Draw() * 4.0f < 2.0f ? "SM_A" : "SM_B") << "seed " << Seed;
		First += Placed[0] == "SM_A";
	}
	EXPECT_GT(First, 900);
	EXPECT_LT(First, 1100);
}

// The composer must give the product's own bits, not a close value: the dress of a city is compared
// with itself across runs, and a last bit that moves with the order of the hosts would change it.
TEST(PlacementRules, TheComposerGivesTheProductsBitsWhateverHostsCameBefore)
{
	auto MakePiece = [](const FTransform& Relative)
	{
		FCompanionPiece Piece;
		Piece.Mesh = TEXT("/Game/Kit/SM_A.SM_A");
		Piece.Relative = Relative;
		return Piece;
	};
	// Plain offsets, turned and tilted pieces, a scaled one and a mirrored one.
	const std::vector<FCompanionPiece> Pieces = {MakePiece(FTransform(FVector(0, -60, 250))),
		MakePiece(FTransform(FRotator(0, 90, 0), FVector(12.5, -3, 0))),
		MakePiece(FTransform(FRotator(30, -45, 10), FVector(-7, 40, 3), FVector(1.5, 0.5, 2))),
		MakePiece(FTransform(FRotator(0, 180, 0), FVector(1, 2, 3), FVector(-1, 1, 1)))};
	// Runs of hosts turned alike, the same angle as +0 and -0, a turn back to an earlier rotation,
	// scaled, mirrored and tilted hosts.
	const std::vector<FTransform> Hosts = {FTransform(FVector(400, 0, 0)),
		FTransform(FVector(800, 0, 300)),
		FTransform(FRotator(0, 90, 0), FVector(0, 400, 0)),
		FTransform(FRotator(0, 90, 0), FVector(0, 800, 0)),
		FTransform(FRotator(-0.0, 0, 0), FVector(10, 20, 30)),
		FTransform(FRotator(0, -0.0, -0.0), FVector(-10, 20, 30)),
		FTransform(FRotator(0, 90, 0), FVector(3, 2, 1), FVector(2, 2, 2)),
		FTransform(FRotator(0, 270, 0), FVector(1e6, -1e6, 0), FVector(1, 0.25, 3)),
		FTransform(FRotator(0, 90, 0), FVector(5, 5, 5), FVector(1, -1, 1)),
		FTransform(FRotator(89.9999, 33, -12), FVector(1, 1, 1)),
		FTransform(FRotator(90, 10, 20), FVector(0, 0, 0)),
		FTransform(FRotator(0, 90, 0), FVector(0, 1200, 0))};
	FCompanionComposer Composer;
	int32 Composed = 0;
	// Every piece on every host, host after host and then piece after piece, so that what one
	// call keeps meets the next in either order.
	for (const bool bHostFirst : {true, false})
	{
		for (size_t Outer = 0; Outer < (bHostFirst ? Hosts.size() : Pieces.size()); ++Outer)
		{
			for (size_t Inner = 0; Inner < (bHostFirst ? Pieces.size() : Hosts.size()); ++Inner)
			{
				const FCompanionPiece& Piece = Pieces[bHostFirst ? Inner : Outer];
				const FTransform& Host = Hosts[bHostFirst ? Outer : Inner];
				EXPECT_EQ(Bits(Composer.Compose(Piece, Host)), Bits(Piece.Relative * Host))
					<< "piece " << (bHostFirst ? Inner : Outer) << " on host " << (bHostFirst ? Outer : Inner);
				++Composed;
			}
		}
	}
	EXPECT_EQ(Composed, int32(2 * Pieces.size() * Hosts.size()));
	// A piece keeps its number; another piece, even an equal one, gets its own.
	const int32 First = Composer.FindPiece(Pieces[0]);
	EXPECT_EQ(Composer.FindPiece(Pieces[0]), First);
	const FCompanionPiece Copy = Pieces[0];
	EXPECT_NE(Composer.FindPiece(Copy), First);
	EXPECT_EQ(Bits(Composer.Compose(Copy, Hosts[2])), Bits(Pieces[0].Relative * Hosts[2]));
}

// More pieces than are told apart by a plain search, so that the hashed numbers are met too.
TEST(PlacementRules, TheComposerNumbersManyPiecesOnceEach)
{
	std::vector<FCompanionPiece> Pieces(40);
	for (size_t Index = 0; Index < Pieces.size(); ++Index)
	{
		Pieces[Index].Relative = FTransform(FRotator(0, 9.0 * double(Index), 0), FVector(double(Index), 0, 0));
	}
	FCompanionComposer Composer;
	std::vector<int32> Numbers;
	for (const FCompanionPiece& Piece : Pieces)
	{
		Numbers.push_back(Composer.FindPiece(Piece));
	}
	EXPECT_EQ(std::set<int32>(Numbers.begin(), Numbers.end()).size(), Pieces.size());
	const FTransform Host(FRotator(0, 30, 0), FVector(100, 200, 0));
	for (size_t Index = Pieces.size(); Index-- > 0;)
	{
		EXPECT_EQ(Composer.FindPiece(Pieces[Index]), Numbers[Index]) << Index;
		EXPECT_EQ(Bits(Composer.Compose(Numbers[Index], Host)), Bits(Pieces[Index].Relative * Host)) << Index;
	}
}

TEST(PlacementRules, HandRulesAreDrawnAfterTheSetEachByItsOwnDraw)
{
	const FKit Kit = KitWith({Piece("SM_Host"), Piece("SM_A"), Piece("SM_Hand"), Piece("SM_Always"), Piece("SM_Never")},
		R"({"learned":{"hosts":[{"host":"/Game/Kit/SM_Host.SM_Host","tier":"any","sets":[{"p":1,"items":[{"mesh":"/Game/Kit/SM_A.SM_A"}]}]}]},
			"overrides":{"companions":[
			{"host":"/Game/Kit/SM_Host.SM_Host","mesh":"/Game/Kit/SM_Hand.SM_Hand","p":0.5,"tiers":["ground"]},
			{"host":"/Game/Kit/SM_Host.SM_Host","mesh":"/Game/Kit/SM_Always.SM_Always","p":7,"offset_cm":[100,20,5],"yaw":90},
			{"host":"/Game/Kit/SM_Host.SM_Host","mesh":"/Game/Kit/SM_Never.SM_Never","p":0}]}})");
	const FCompanionRules Rules = BuildCompanionRules(Kit);
	ASSERT_TRUE(Rules.Hand.Contains(KitPath("SM_Host") + TEXT("|any")));
	EXPECT_EQ(Rules.Hand.FindChecked(KitPath("SM_Host") + TEXT("|any"))[0].P, 1.0); // "p" 7 reads as 1
	for (int32 Seed = 1; Seed <= 40; ++Seed)
	{
		FReferenceStream Reference(Seed);
		Reference.Draw(); // the set
		const bool bHand = Reference.Draw() < 0.5f;
		std::vector<std::string> Expected = {"SM_A"};
		if (bHand)
			Expected.push_back("SM_Hand");
		Expected.push_back("SM_Always");
		FRandomStream Stream(Seed);
		EXPECT_EQ(Place(Rules, "SM_Host", "ground", Stream), Expected) << "seed " << Seed;
		// Three hand draws after the set's, and nothing more.
		Reference.Draw();
		Reference.Draw();
		EXPECT_EQ(Stream.GetFraction(), Reference.Draw());
	}
	// On the storey "any" a rule without tiers is placed once, not twice.
	FRandomStream Stream(3);
	EXPECT_EQ(Place(Rules, "SM_Host", "any", Stream), (std::vector<std::string>{"SM_A", "SM_Always"}));
	EXPECT_TRUE(HasRuleKey(Rules, KitPath("SM_Host"), TEXT("upper")));
	EXPECT_FALSE(HasRuleKey(Rules, KitPath("SM_A"), TEXT("any")));
}

TEST(PlacementRules, TaughtHidesLearnedAndRulesDropWhatIsNotAKitPiece)
{
	const FKit Kit =
		KitWith({Piece("SM_Host"), Piece("SM_Learned"), Piece("SM_Taught"), Piece("SM_Out", "excluded", true), Piece("SM_LearnedOut", "excluded", true, true)},
			R"({"learned":{"hosts":[
			{"host":"/Game/Kit/SM_Host.SM_Host","tier":"ground","sets":[
				{"p":1,"items":[{"mesh":"/Game/Kit/SM_Gone.SM_Gone"},{"mesh":"/Game/Kit/SM_Out.SM_Out"}]},
				{"p":1,"items":[{"mesh":"SM_Learned"}]},
				{"items":[{"mesh":"/Game/Kit/SM_Learned.SM_Learned","scale":[0,0,0.00005],"loc":[1,2]}]},
				{"p":1,"items":[{"mesh":"/Game/Kit/SM_LearnedOut.SM_LearnedOut"}]}]}]},
		 "overrides":{"taught":[{"host":"/Game/Kit/SM_Host.SM_Host","tier":"any","heuristic":true,"sets":[{"p":1,"items":[{"mesh":"/Game/Kit/SM_Taught.SM_Taught","kind":"attach"}]}]}]}})");
	const FCompanionRules Rules = BuildCompanionRules(Kit);
	// The learned entry keeps only its set without "p" and the one whose piece was excluded by a learned role.
	const TArray<FCompanionRule>& Learned = Rules.Learned.FindChecked(KitPath("SM_Host") + TEXT("|ground"));
	ASSERT_EQ(Learned.Num(), 2);
	EXPECT_EQ(Learned[0].P, 0.0);
	EXPECT_EQ(Learned[0].Pieces[0].Relative.GetScale3D(), FVector(1, 1, 1));
	EXPECT_EQ(Learned[0].Pieces[0].Relative.GetLocation(), FVector::ZeroVector); // two numbers read as none
	EXPECT_EQ(Utf8(Learned[0].Origin), "learned");
	const TArray<FCompanionRule>* Found = FindRuleByKey(Rules, KitPath("SM_Host"), TEXT("ground"));
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Utf8((*Found)[0].Pieces[0].Mesh), Utf8(KitPath("SM_Taught")));
	EXPECT_EQ(Utf8((*Found)[0].Origin), "heuristic");
	FRandomStream Stream(1);
	EXPECT_EQ(Place(Rules, "SM_Host", "ground", Stream), (std::vector<std::string>{"SM_Taught"}));
}

TEST(PlacementRules, OneDisabledIdSwitchesAHostOffInEveryMap)
{
	const char* Placement =
		R"({"learned":{"hosts":[{"host":"/Game/Kit/sm_window_03.sm_window_03","tier":"upper","sets":[{"p":1,"items":[{"mesh":"/Game/Kit/SM_Balcony.SM_Balcony"}]}]}]},
		"overrides":{"disabled":["%s"],
			"taught":[{"host":"/Game/Kit/SM_Window_03.SM_Window_03","tier":"any","sets":[{"p":1,"items":[{"mesh":"/Game/Kit/SM_BALCONY.SM_BALCONY"}]}]}],
			"companions":[{"host":"/Game/Kit/SM_WINDOW_03.SM_WINDOW_03","mesh":"/Game/Kit/SM_Balcony.SM_Balcony"}]}})";
	for (const char* Id : {"sm_window_03>*", "SM_WINDOW_03>*", "Sm_Window_03>sm_balcony"})
	{
		char Text[1024];
		std::snprintf(Text, sizeof(Text), Placement, Id);
		const FKit Kit = KitWith({Piece("SM_Window_03"), Piece("SM_Balcony")}, Text);
		const FCompanionRules Rules = BuildCompanionRules(Kit);
		EXPECT_EQ(Rules.Learned.Num() + Rules.Taught.Num() + Rules.Hand.Num(), 0) << Id;
	}
	const FKit Kit = KitWith({Piece("SM_Window_03"), Piece("SM_Balcony")},
		R"({"learned":{"hosts":[{"host":"/Game/Kit/SM_Window_03.SM_Window_03","tier":"upper","sets":[{"p":1,"items":[{"mesh":"/Game/Kit/SM_Balcony.SM_Balcony"}]}]}]},"overrides":{"disabled":["sm_window_03>sm_door"]}})");
	EXPECT_EQ(BuildCompanionRules(Kit).Learned.Num(), 1);
}

TEST(PlacementRules, StoreysTiersGroupsAndTriples)
{
	FKit Kit;
	EXPECT_EQ(Kit.GetStoreyCm(), 300.0);
	Kit.Analysis = ParseObject(R"({"storey_cm":50})");
	EXPECT_EQ(Kit.GetStoreyCm(), 300.0);
	Kit.Analysis = ParseObject(R"({"storey_cm":50.5})");
	EXPECT_EQ(Kit.GetStoreyCm(), 50.5);

	EXPECT_FALSE(GetLearnedTiers(Kit).IsValid());
	Kit.Placement = ParseObject(R"({"learned":{"tiers":{"ground":{"SM_A":2.5,"SM_B":2.49,"SM_C":"3"}}}})");
	const TMap<FString, int32> Ground = ReadStoreyTiers(Kit, TEXT("ground"));
	EXPECT_EQ(Ground.FindRef(TEXT("SM_A")), 3);
	EXPECT_EQ(Ground.FindRef(TEXT("SM_B")), 2);
	EXPECT_FALSE(Ground.Contains(TEXT("SM_C")));
	EXPECT_EQ(ReadStoreyTiers(Kit, TEXT("top")).Num(), 0);

	struct FGroup
	{
		const char* Role;
		EPieceGroup Group;
		bool bCandidate;
	};
	for (const FGroup& C : {FGroup{"facade_module:Window", EPieceGroup::FacadeModule, false},
			 FGroup{"facade_module:insert", EPieceGroup::Other, true},
			 FGroup{"road_piece:curb", EPieceGroup::GroundSurface, false},
			 FGroup{"road_piece:lane", EPieceGroup::Other, false},
			 FGroup{"Ground", EPieceGroup::GroundSurface, false},
			 FGroup{"prop:rooftop", EPieceGroup::StreetOrRooftopProp, false},
			 FGroup{"prop:facade", EPieceGroup::Other, true},
			 FGroup{"excluded:detail", EPieceGroup::Other, true},
			 FGroup{"excluded:stairs", EPieceGroup::Other, false},
			 FGroup{"tree", EPieceGroup::Other, false}})
	{
		const FKitMesh Mesh = Piece("SM_X", C.Role);
		EXPECT_EQ(ClassifyPieceGroup(&Mesh), C.Group) << C.Role;
		EXPECT_EQ(IsCompanionCandidate(&Mesh), C.bCandidate) << C.Role;
	}
	EXPECT_EQ(ClassifyPieceGroup(nullptr), EPieceGroup::Other);
	EXPECT_FALSE(IsCompanionCandidate(nullptr));
	const FKitMesh ByHand = Piece("SM_X", "Excluded", true);
	const FKitMesh Learned = Piece("SM_X", "excluded", true, true);
	EXPECT_TRUE(IsExcludedByHand(&ByHand));
	EXPECT_FALSE(IsExcludedByHand(&Learned));
	EXPECT_FALSE(IsExcludedByHand(nullptr));

	EXPECT_EQ(KitTest::ToJson(MakeNumberTriple(1.04, -1.05, 2.25)).dump(), "[1,-1,2.3]");
	EXPECT_EQ(Utf8(GetMeshNameFromPath(TEXT("/Game/Kit/SM_Door.SM_Door"))), "SM_Door");
	EXPECT_EQ(Utf8(GetMeshNameFromPath(TEXT("/Game/Kit/SM_Door"))), "/Game/Kit/SM_Door");
	FVector V(7, 7, 7);
	EXPECT_FALSE(ReadNumberTriple(ParseObject(R"({"v":[10,20]})"), TEXT("v"), V));
	EXPECT_FALSE(ReadNumberTriple(ParseObject(R"({"v":[1,"2",3]})"), TEXT("v"), V));
	EXPECT_EQ(V, FVector(7, 7, 7));
	EXPECT_TRUE(ReadNumberTriple(ParseObject(R"({"v":[1,2,3]})"), TEXT("v"), V));
	EXPECT_EQ(V, FVector(1, 2, 3));
}

TEST(StreetRules, KindsFromTheWordsOfTheName)
{
	struct FCase
	{
		const char* Name;
		const char* Kind;
		const char* Zone;
		double Spacing;
		bool bCorner;
	};
	for (const FCase& C : {FCase{"SM_TrafficLight_01", "traffic_light", "curb", 900, true},
			 FCase{"SM_Semaforo", "traffic_light", "curb", 900, true},
			 FCase{"SM_TrafficSign_02", "sign", "curb", 3600, false},
			 FCase{"SM_TrafficCone", "other", "building_line", 5000, false},
			 FCase{"SM_Streetlight", "lamp", "curb", 2400, false},
			 FCase{"SM_StreetLight", "other", "building_line", 5000, false},
			 FCase{"SM_Farola_A", "lamp", "curb", 2400, false},
			 FCase{"SM_Poste_Luz", "pole", "curb", 4200, false},
			 FCase{"SM_Bolardo", "bollard", "curb", 450, true},
			 FCase{"SM_Hidrante", "hydrant", "curb", 5000, false},
			 FCase{"SM_Senal_Stop", "sign", "curb", 3600, false},
			 FCase{"SM_Banco", "bench", "building_line", 4200, false},
			 FCase{"SM_Bote_Basura", "bin", "building_line", 3000, false},
			 FCase{"SM_Bench_Bin", "bin", "building_line", 3000, false},
			 FCase{"SM_Mailbox", "other", "building_line", 5000, false}})
	{
		const FStreetRule Rule = ClassifyStreetItem(Piece(C.Name, "prop:street"));
		EXPECT_EQ(Utf8(Rule.Kind), C.Kind) << C.Name;
		EXPECT_EQ(Utf8(Rule.Zone), C.Zone) << C.Name;
		EXPECT_EQ(Rule.SpacingCm, C.Spacing) << C.Name;
		EXPECT_EQ(Rule.bAtCorner, C.bCorner) << C.Name;
		EXPECT_EQ(Rule.Yaw, 0.0);
		EXPECT_FALSE(Rule.bDisabled);
	}
}

TEST(StreetRules, HandRulesCorrectTheDefaults)
{
	FKit Kit = KitWith({Piece("SM_Bench", "prop:street"),
		Piece("SM_Lamp", "Prop:Street"),
		Piece("SM_Bin", "prop:street"),
		Piece("SM_Wall", "facade_module:wall"),
		Piece("SM_Hydrant", "prop:street")});
	Kit.Placement = ParseObject(R"({"overrides":{"disabled":["STREET:sm_bin"],"street":{
		"SM_Bench":{"spacing_cm":99,"zone":"sidewalk","at":"Corner","yaw":90},
		"SM_Lamp":{"spacing_cm":100,"zone":"CURB","at":"end","kind":"tall_lamp"},
		"/Game/Kit/SM_Lamp.SM_Lamp":{"spacing_cm":250},
		"SM_Hydrant":{"kind":""},
		"SM_Bin":5}}})");
	const TArray<FStreetRuleEntry> Rules = ReadStreetRules(Kit);
	ASSERT_EQ(Rules.Num(), 4);
	EXPECT_EQ(Utf8(Rules[0].Piece->Name), "SM_Bench");
	EXPECT_EQ(Rules[0].Rule.SpacingCm, 4200.0);
	EXPECT_EQ(Utf8(Rules[0].Rule.Zone), "building_line");
	EXPECT_TRUE(Rules[0].Rule.bAtCorner);
	EXPECT_EQ(Rules[0].Rule.Yaw, 90.0);
	// The object path's rule wins over the name's.
	EXPECT_EQ(Rules[1].Rule.SpacingCm, 250.0);
	EXPECT_EQ(Utf8(Rules[1].Rule.Kind), "lamp");
	EXPECT_EQ(Utf8(Rules[1].Rule.Zone), "curb");
	EXPECT_EQ(Utf8(Rules[2].Piece->Name), "SM_Bin");
	EXPECT_TRUE(Rules[2].Rule.bDisabled);
	EXPECT_EQ(Utf8(Rules[2].Rule.Kind), "bin");
	EXPECT_EQ(Utf8(Rules[3].Rule.Kind), "hydrant");
	EXPECT_EQ(Rules[3].Rule.SpacingCm, 5000.0);

	Kit.Placement = ParseObject(R"({"overrides":{"street":{"SM_Lamp":{"spacing_cm":100,"zone":"CURB","kind":"tall_lamp","at":"end"}}}})");
	const TArray<FStreetRuleEntry> ByName = ReadStreetRules(Kit);
	EXPECT_EQ(ByName[1].Rule.SpacingCm, 100.0);
	EXPECT_EQ(Utf8(ByName[1].Rule.Zone), "CURB");
	EXPECT_EQ(Utf8(ByName[1].Rule.Kind), "tall_lamp");
	EXPECT_FALSE(ByName[1].Rule.bAtCorner);

	// A stackable building's name reaches its street pieces; a kit without street props has no rules.
	FKitMesh KioskTop = Piece("SM_Kiosk_Top", "building_part");
	KioskTop.Family = TEXT("Kiosk");
	EXPECT_EQ(Utf8(GetBuildingName(KioskTop)), "Kiosk");
	EXPECT_EQ(Utf8(GetBuildingName(Piece("SM_Lamp", "prop:street"))), "");
	EXPECT_EQ(ReadStreetRules(KitWith({Piece("SM_Wall", "facade_module:wall")}, R"({"overrides":{"street":{"SM_Wall":{}}}})")).Num(), 0);
}

TEST(PlacementAnchors, OffsetsFromBothBoxesAndTheFront)
{
	const FBox Host(FVector(-10, -200, 0), FVector(10, 200, 300));
	const FBox P(FVector(-5, -50, -20), FVector(15, 50, 80));
	struct FCase
	{
		const char* Front;
		const char* At;
		const char* Side;
		const char* Align;
		double Gap;
		FVector Offset;
	};
	for (const FCase& C : {
			 FCase{"+X", "", "", "", 0, {10 - (-5), 0, 0 - (-20)}},
			 FCase{"+x", "bottom", "back", "center", 5, {-10 - 15 - 5, 0, 20}},
			 FCase{"-X", "bottom", "back", "center", 5, {10 - (-5) + 5, 0, 20}},
			 FCase{"-X", "top", "front", "left", 5, {-10 - 15 - 5, -200 - (-50), 300 - 80}},
			 FCase{"+X", "Above", "INSIDE", "right", 5, {0 - 5, 200 - 50, 300 + 20 + 5}},
			 FCase{"+Y", "below", "front", "left", 5, {-10 - (-5), 200 + 50 + 5, 0 - 80 - 5}},
			 FCase{"-Y", "center", "back", "right", 0, {10 - 15, 200 + 50, 150 - 30}},
			 FCase{"", "nowhere", "sideways", "middle", 7, {10 + 5 + 7, 0, 20}},
		 })
		EXPECT_EQ(AnchorToOffset(Host, P, C.Front, C.At, C.Side, C.Align, C.Gap), C.Offset) << C.Front << " " << C.At << " " << C.Side << " " << C.Align;
}

TEST(KitPlacementStatus, LearnedFormsCountHandAndStreetRules)
{
	struct FCase
	{
		const char* Placement;
		const char* Line;
	};
	for (const FCase& C :
		{FCase{R"({"learned":{"proposals":true,"hosts":[{"sets":[1,2,3,4,5]}]},"overrides":{"taught":[1,2]}})",
			 "no example of the kit shows where pieces go: 5 rules proposed from names and shapes, plus 2 taught or set by hand. build_kit_sample shows them on a sample to check; the user can correct it there or say where things go."},
			FCase{R"({"learned":{"proposals":true},"overrides":{"street":{"a":{}}}})",
				"no example of the kit shows where pieces go: 0 rules proposed from names and shapes. build_kit_sample shows them on a sample to check; the user can correct it there or say where things go."},
			FCase{R"({"learned":{"proposals":false},"overrides":{"street":{"a":{}},"disabled":["x>y"],"facade_front":"+X"}})",
				"learned 0 placement rules from no example (default rules by kind only), plus 1 taught or set by hand."}})
	{
		FKit Kit;
		Kit.Placement = ParseObject(C.Placement);
		EXPECT_EQ(Utf8(DescribePlacementStatus(Kit)), C.Line) << C.Placement;
	}
}

// The kit's meshes and the project's Blueprints and maps that use them, as the asset registry knows them.
class KitExamples : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }
	void TearDown() override
	{
		UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
		FPluginTest::TearDown();
	}

	static json Refs(int From, int To)
	{
		json List = json::array();
		for (int Index = From; Index <= To; ++Index)
			List.push_back("/Game/Kit/SM_P" + std::to_string(Index) + ".SM_P" + std::to_string(Index));
		return List;
	}
	static json Blueprint(const std::string& Path, int From, int To)
	{
		json Components = json::array();
		for (const json& Ref : Refs(From, To))
			Components.push_back({{"mesh", Ref}});
		return {{"path", Path}, {"class", "Blueprint"}, {"components", Components}};
	}
	static json Map(const std::string& Path, const json& References) { return {{"path", Path}, {"class", "World"}, {"references", References}}; }

	void Load(const json& Fixture)
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(Fixture.dump().c_str()), Error)) << Utf8(Error);
	}

	// Ten pieces; Blueprints of 8, 2 and 1 pieces; maps of 10, 9 (World Partition), 8, 8, 8 (through
	// the 8-piece Blueprint) and 7 pieces, and maps that are never examples.
	void LoadProject()
	{
		json Assets = json::array();
		for (int Index = 0; Index < 10; ++Index)
			Assets.push_back(Mesh("/Game/Kit/SM_P" + std::to_string(Index), 100, 100, 100));
		Assets.push_back(Blueprint("/Game/BP/BP_Eight", 0, 7));
		Assets.push_back(Blueprint("/Game/BP/BP_Pair", 0, 1));
		Assets.push_back(Blueprint("/Game/BP/BP_Single", 2, 2));
		Assets.push_back(Map("/Game/Maps/Harbor", Refs(0, 9)));
		Assets.push_back(Map("/Game/Maps/Beta", Refs(1, 8)));
		Assets.push_back(Map("/Game/Maps/alpha", Refs(0, 7)));
		Assets.push_back(Map("/Game/Maps/Seven", Refs(0, 6)));
		Assets.push_back(Map("/Game/Maps/Plaza", json::array({"/Game/BP/BP_Eight.BP_Eight"})));
		Assets.push_back(Map("/Game/Maps/Square", json::array()));
		Assets.push_back({{"path", "/Game/__ExternalActors__/Maps/Square/0/AB/Actor1"},
			{"class", "ExternalActor"},
			{"outer", "/Game/Maps/Square.Square:PersistentLevel"},
			{"references", Refs(0, 4)}});
		Assets.push_back({{"path", "/Game/__ExternalActors__/Maps/Square/1/CD/Actor2"}, {"class", "ExternalActor"}, {"references", Refs(4, 8)}});
		Assets.push_back(Map("/Game/Norwenthal/Cities/Generated", Refs(0, 9)));
		Assets.push_back(Map("/Temp/Untitled_1", Refs(0, 9)));
		Assets.push_back(Map("/Game/Maps/Open", Refs(0, 9)));
		Load({{"map_package", "/Game/Maps/Open"}, {"assets", Assets}});
	}

	FKit Kit()
	{
		FKit Out;
		Out.Name = TEXT("Examples");
		for (int Index = 0; Index < 10; ++Index)
			Out.Meshes.Add(Piece(("SM_P" + std::to_string(Index)).c_str()));
		return Out;
	}

	static std::vector<std::string> Listed(const TArray<FExampleSource>& Sources)
	{
		std::vector<std::string> Out;
		for (const FExampleSource& S : Sources)
			Out.push_back(Utf8(S.Path) + " " + Utf8(S.Kind) + " " + std::to_string(S.PieceCount) + (S.bMarked ? " marked" : "") +
				(S.Note.IsEmpty() ? "" : " (" + Utf8(S.Note) + ")"));
		return Out;
	}
};

TEST_F(KitExamples, DiscoveryCountsSortsSkipsAndNotes)
{
	LoadProject();
	const FKit Examples = Kit();
	EXPECT_EQ(Listed(FindKitExamples(Examples, FKitLearnOptions())),
		(std::vector<std::string>{"/Game/BP/BP_Eight blueprint 8",
			"/Game/BP/BP_Pair blueprint 2",
			"/Game/Maps/Harbor map 10",
			"/Game/Maps/Square map 9",
			"/Game/Maps/alpha map 8",
			"/Game/Maps/Beta map 8 (only the 3 maps that use the most pieces are read (max_maps))",
			"/Game/Maps/Plaza map 8 (only the 3 maps that use the most pieces are read (max_maps))"}));
	EXPECT_EQ(Utf8(DescribePlacementStatus(Examples)),
		"not learned: 2 Blueprints and 5 maps of the kit place its pieces together; learn_kit_layout reads them to learn where each piece goes.");

	FKitLearnOptions NoMaps;
	NoMaps.MaxMaps = 0;
	NoMaps.bBlueprints = false;
	EXPECT_EQ(Listed(FindKitExamples(Examples, NoMaps)),
		(std::vector<std::string>{"/Game/Maps/Harbor map 10 (only the 0 maps that use the most pieces are read (max_maps))",
			"/Game/Maps/Square map 9 (only the 0 maps that use the most pieces are read (max_maps))",
			"/Game/Maps/alpha map 8 (only the 0 maps that use the most pieces are read (max_maps))",
			"/Game/Maps/Beta map 8 (only the 0 maps that use the most pieces are read (max_maps))",
			"/Game/Maps/Plaza map 8 (only the 0 maps that use the most pieces are read (max_maps))"}));

	// Named sources are read as given, whatever they hold.
	FKitLearnOptions Named;
	Named.Sources = {TEXT("/Game/Maps/Seven.Seven"), TEXT("/Game/Kit/SM_P0"), TEXT("/Game/Nowhere")};
	EXPECT_EQ(Listed(FindKitExamples(Examples, Named)),
		(std::vector<std::string>{
			"/Game/Maps/Seven map 0 marked", "/Game/Kit/SM_P0  0 marked (not a map or a Blueprint)", "/Game/Nowhere  0 marked (not a map or a Blueprint)"}));
}

TEST_F(KitExamples, MarkedLevelsAreListedOnceBetweenBlueprintsAndMaps)
{
	LoadProject();
	FKit Examples = Kit();
	ASSERT_TRUE(Examples.AddExamples(TEXT("/Game/Maps/Harbor.Harbor"), true));
	ASSERT_TRUE(Examples.AddExamples(TEXT("/game/maps/harbor"), true));
	ASSERT_TRUE(Examples.AddExamples(TEXT("/Game/Maps/Open"), true));
	FKitLearnOptions Options;
	Options.bMaps = false;
	Options.bBlueprints = false;
	EXPECT_EQ(Listed(FindKitExamples(Examples, Options)), (std::vector<std::string>{"/Game/Maps/Harbor map 0 marked", "/Game/Maps/Open map 0 marked"}));
	const std::vector<std::string> All = Listed(FindKitExamples(Examples, FKitLearnOptions()));
	ASSERT_EQ(All.size(), 8u);
	EXPECT_EQ(All[2], "/Game/Maps/Harbor map 0 marked");
	EXPECT_EQ(All[3], "/Game/Maps/Open map 0 marked");
	EXPECT_EQ(All[4], "/Game/Maps/Square map 9");
}

// A profile's list may have been edited by hand: what is not a package name is listed, never loaded.
TEST_F(KitExamples, MarkedEntriesThatAreNotPackageNamesAreNotedAndNotRead)
{
	LoadProject();
	FKit Examples = Kit();
	ASSERT_TRUE(Examples.AddExamples(TEXT("/Game/Maps/Harbor"), true));
	for (const TCHAR* Entry : {TEXT("Maps/Harbor"), TEXT("/Game/Maps/"), TEXT("/Game//Maps/Harbor"), TEXT("/Nowhere/Maps/Harbor"), TEXT("/Game/Maps/Har bor")})
		ASSERT_TRUE(Examples.AddExamples(Entry, true));
	FKitLearnOptions Options;
	Options.bMaps = false;
	Options.bBlueprints = false;
	EXPECT_EQ(Listed(FindKitExamples(Examples, Options)),
		(std::vector<std::string>{"/Game/Maps/Harbor map 0 marked",
			"Maps/Harbor  0 marked (not a package path)",
			"/Game/Maps/  0 marked (not a package path)",
			"/Game//Maps/Harbor  0 marked (not a package path)",
			"/Nowhere/Maps/Harbor  0 marked (not a package path)",
			"/Game/Maps/Har bor  0 marked (not a package path)"}));
}

TEST_F(KitExamples, TheThirtyThirdBlueprintWaitsAndAnEmptyProjectHasNone)
{
	EXPECT_EQ(Utf8(DescribePlacementStatus(Kit())),
		"not learned: no Blueprint or map places the kit's pieces together; learn_kit_layout gives default rules by kind only.");
	json Assets = json::array();
	for (int Index = 0; Index < 10; ++Index)
		Assets.push_back(Mesh("/Game/Kit/SM_P" + std::to_string(Index), 100, 100, 100));
	for (int Index = 0; Index < 33; ++Index)
		Assets.push_back(Blueprint("/Game/BP/BP_" + std::to_string(100 + Index), 0, Index == 0 ? 2 : 1));
	Load({{"assets", Assets}});
	const TArray<FExampleSource> Sources = FindKitExamples(Kit(), FKitLearnOptions());
	ASSERT_EQ(Sources.Num(), 33);
	EXPECT_EQ(Utf8(Sources[0].Path), "/Game/BP/BP_100");
	EXPECT_EQ(Sources[0].PieceCount, 3);
	EXPECT_TRUE(Sources[31].Note.IsEmpty());
	EXPECT_EQ(Utf8(Sources[32].Path), "/Game/BP/BP_132");
	EXPECT_EQ(Utf8(Sources[32].Note), "more Blueprints than are read at once");
}

TEST_F(KitExamples, AssetKindsAndExternalActorMaps)
{
	LoadProject();
	const IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	for (const auto& [Package, Kind] : std::vector<std::pair<const TCHAR*, const char*>>{
			 {TEXT("/Game/Maps/Harbor"), "map"}, {TEXT("/Game/BP/BP_Pair"), "blueprint"}, {TEXT("/Game/Kit/SM_P1"), ""}, {TEXT("/Game/None"), ""}})
		EXPECT_EQ(Utf8(GetExampleAssetKind(Registry, Package)), Kind) << Utf8(Package);
	for (const auto& [Package, Map] : std::vector<std::pair<const TCHAR*, const char*>>{{TEXT("/Game/Maps/Harbor"), "/Game/Maps/Harbor"},
			 {TEXT("/Game/__ExternalActors__/Maps/Square/0/AB/Actor1"), "/Game/Maps/Square"},
			 {TEXT("/Game/__externalactors__/Maps/Square/1/CD/Actor2"), "/Game/Maps/Square"},
			 {TEXT("/Game/__ExternalActors__/A/B/C"), "/Game"},
			 {TEXT("/Game/__ExternalActors__/B/C"), "/Game/__ExternalActors__/B/C"},
			 {TEXT("/Game/__ExternalActors__"), "/Game/__ExternalActors__"}})
		EXPECT_EQ(Utf8(ResolveExternalActorMap(Registry, Package)), Map) << Utf8(Package);
}

TEST_F(KitExamples, BoundsAreMeasuredOnceUntilTheEditorSaysTheMeshChanged)
{
	ForgetMeshBounds();
	Load({{"assets", {Mesh("/Game/Kit/SM_Door", 20, 200, 300), Mesh("/Game/Kit/SM_Gate", 20, 200, 300), Mesh("/Game/Kit/SM_Pole", 20, 200, 300)}}});
	const FBox First = GetMeshBounds(TEXT("/Game/Kit/SM_Door.SM_Door"));
	ASSERT_TRUE(First.IsValid);
	EXPECT_EQ(First.Max, FVector(10, 100, 150));
	UStaticMesh* Door = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Kit/SM_Door.SM_Door"));
	Door->StandInSetBounds(FBoxSphereBounds(FVector::ZeroVector, FVector(50, 50, 50), 1.0));
	// Another letter case is the same entry: still the first measure.
	EXPECT_EQ(GetMeshBoundsCopy(TEXT("/GAME/KIT/SM_DOOR.SM_DOOR")).Max, FVector(10, 100, 150));
	// The editor tells a re-import to its import listeners, not through the registry.
	UE::StandIn::ReimportRegistryAsset(Door);
	EXPECT_EQ(GetMeshBounds(TEXT("/Game/Kit/SM_Door.SM_Door")).Max, FVector(50, 50, 50));

	// A path that did not load is not tried again until an asset of that path is reported.
	const int32 Warnings = UE::StandIn::GetLoadWarningCount();
	EXPECT_FALSE(GetMeshBounds(TEXT("/Game/Kit/SM_Later.SM_Later")).IsValid);
	UStaticMesh* Gate = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Kit/SM_Gate.SM_Gate"));
	EXPECT_TRUE(GetMeshBounds(TEXT("/Game/Kit/SM_Gate.SM_Gate")).IsValid);
	UE::StandIn::RenameRegistryAsset(Gate, TEXT("/Game/Kit/SM_Later.SM_Later"));
	EXPECT_TRUE(GetMeshBounds(TEXT("/Game/Kit/SM_Later.SM_Later")).IsValid);
	EXPECT_FALSE(GetMeshBounds(TEXT("/Game/Kit/SM_Gate.SM_Gate")).IsValid);
	UE::StandIn::RemoveRegistryAsset(LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Kit/SM_Pole.SM_Pole")));
	EXPECT_FALSE(GetMeshBounds(TEXT("/Game/Kit/SM_Pole.SM_Pole")).IsValid);
	EXPECT_EQ(UE::StandIn::GetLoadWarningCount(), Warnings);
	// Forgetting the bounds (the module shutting down) leaves the editor's events.
	ASSERT_TRUE(GEditor->GetEditorSubsystem<UImportSubsystem>()->OnAssetReimport.IsBound());
	ForgetMeshBounds();
	EXPECT_FALSE(GEditor->GetEditorSubsystem<UImportSubsystem>()->OnAssetReimport.IsBound());
}

TEST_F(KitExamples, FacadeFrontsFromHandLearnedOrBounds)
{
	ForgetMeshBounds();
	json Behind = Mesh("/Game/Kit/SM_Behind", 20, 200, 300);
	Behind["origin"] = {-10, 0, 150};
	json Ahead = Mesh("/Game/Kit/SM_Ahead", 20, 200, 300);
	Ahead["origin"] = {10, 0, 150};
	json Side = Mesh("/Game/Kit/SM_Side", 200, 20, 300);
	Side["origin"] = {0, 10, 150};
	Load({{"assets", {Behind, Ahead, Side}}});
	FKit Kit = KitWith({Piece("SM_Behind"), Piece("SM_Ahead"), Piece("SM_Side")});
	EXPECT_EQ(Utf8(GetFacadeFront(Kit, KitPath("SM_Behind"))), "+X");
	EXPECT_EQ(Utf8(GetFacadeFront(Kit, KitPath("SM_Ahead"))), "-X");
	EXPECT_EQ(Utf8(GetFacadeFront(Kit, KitPath("SM_Side"))), "-Y");
	EXPECT_EQ(Utf8(GetFacadeFront(Kit, KitPath("SM_Missing"))), "+X");
	Kit.Placement = ParseObject(R"({"learned":{"facade_front":"-Y"},"overrides":{"facade_front":""}})");
	EXPECT_EQ(Utf8(GetFacadeFront(Kit, KitPath("SM_Behind"))), "-Y");
	Kit.Placement = ParseObject(R"({"learned":{"facade_front":"-Y"},"overrides":{"facade_front":"+y"}})");
	EXPECT_EQ(Utf8(GetFacadeFront(Kit, KitPath("SM_Behind"))), "+y");
	ForgetMeshBounds();
}

TEST_F(KitExamples, AResetCountsAnyOverridesKeyAndLeavesNoneBehind)
{
	LoadProject();
	auto Reset = [](FKit& Kit, const char* Args)
	{
		const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
		FString Error;
		EXPECT_TRUE(SetKitPlacement(Kit, ParseObject(Args), Result, Error)) << Utf8(Error);
		return Result->GetNumberField(TEXT("changed"));
	};
	struct FCase
	{
		const char* Placement;
		double Changed;
	};
	for (const FCase& C : {FCase{R"({"overrides":{"companions":[],"street":{},"disabled":[]},"examples":["/Game/Maps/Harbor"]})", 1},
			 FCase{R"({"overrides":{"facade_front":"+X"}})", 1},
			 FCase{R"({"overrides":{}})", 0},
			 FCase{R"({"examples":["/Game/Maps/Harbor"]})", 0}})
	{
		FKit Examples = Kit();
		Examples.Placement = ParseObject(C.Placement);
		EXPECT_EQ(Reset(Examples, R"({"reset":true})"), C.Changed) << C.Placement;
		EXPECT_FALSE(Examples.Placement->HasField(TEXT("overrides"))) << C.Placement;
		EXPECT_EQ(Examples.Placement->HasField(TEXT("examples")), true);
		EXPECT_EQ(Reset(Examples, R"({"reset":true})"), 0) << C.Placement;
	}
	// A reset that sets a rule keeps the overrides it made.
	FKit Examples = Kit();
	Examples.Placement = ParseObject(R"({"overrides":{"disabled":["a>b"]}})");
	EXPECT_EQ(Reset(Examples, R"({"reset":true,"disable":["SM_P1>*"]})"), 2);
	ASSERT_TRUE(GetJsonObjectField(Examples.Placement, TEXT("overrides")).IsValid());
	const TArray<TSharedPtr<FJsonValue>>* Disabled = nullptr;
	ASSERT_TRUE(GetJsonObjectField(Examples.Placement, TEXT("overrides"))->TryGetArrayField(TEXT("disabled"), Disabled));
	ASSERT_EQ(Disabled->Num(), 1);
	EXPECT_EQ(Utf8((*Disabled)[0]->AsString()), "sm_p1>*");
}
