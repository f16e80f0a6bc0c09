// The forest and room builders and build_with_kit, on small fixture levels in the in-process editor:
// what they plan, the draws they make, where they refuse, and the one undo step they leave.
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "Tools/Kit/Build/CorvantisBuildWithKit.h"
#include "Tools/Kit/Build/CorvantisForestBuilder.h"
#include "Tools/Kit/Build/CorvantisRoomBuilder.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Level/CorvantisFoliageTools.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "EngineUtils.h"
#include "FoliageType_InstancedStaticMesh.h"
#include "GameFramework/WorldSettings.h"
#include "InstancedFoliageActor.h"
#include "LevelEditorViewport.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <fstream>
#include <map>

using namespace TestSupport;
using KitTest::json;

namespace
{
// One row of the shared mesh table. X, Y and Z are the full size in centimetres, and the same
// numbers go both into the kit's mesh list and into the fixture's assets, so what a builder plans
// from the kit agrees with the mesh it places.
struct FNaturePiece
{
	const char* Name;
	double X, Y, Z;
	// The role reaches a kit in two ways: NatureKit hands it to MakeMesh, while SaveKit stores it
	// as a role by hand. The assets that Load writes carry no role.
	const char* Role;
};
// Expected counts in the tests are worked out from these sizes, so changing a row changes them.
// The 250 cm wall gives four modules on a 1000 cm edge, and the 400 cm floor gives 15 x 9 tiles in
// a 60 x 36 m room.
const FNaturePiece NaturePieces[] = {
	{"SM_Oak", 200, 200, 800, "tree"},
	{"SM_Pine", 150, 150, 900, "tree"},
	{"SM_BushA", 100, 100, 100, "nature:bush"},
	{"SM_BushB", 120, 120, 90, "nature:bush"},
	{"SM_Rock", 100, 100, 60, "nature:rock"},
	{"SM_Grass", 30, 30, 30, "nature:grass"},
	{"SM_Cover", 40, 40, 10, "nature:cover"},
	{"SM_Twigs", 40, 40, 10, "nature:debris"},
	{"SM_Floor", 400, 400, 20, "interior:floor"},
	{"SM_Tile", 100, 100, 10, "interior:floor"},
	{"SM_Chip", 10, 10, 2, "interior:floor"},
	{"SM_Sliver", 5, 400, 10, "interior:floor"},
	{"SM_Wall", 250, 20, 300, "interior:wall"},
	{"SM_WallY", 20, 250, 300, "interior:wall"},
	{"SM_Door", 250, 20, 300, "interior:door"},
	{"SM_Window", 250, 20, 300, "interior:window"},
	{"SM_Ceiling", 400, 400, 20, "interior:ceiling"},
	{"SM_Shelf", 100, 40, 200, "interior:furniture"},
	{"SM_Table", 120, 80, 75, "interior:furniture"},
	{"SM_Fern", 30, 30, 30, "prop"},
	{"SM_Track", 600, 300, 40, "structure:track"},
};

// SM_Oak becomes /Game/Nature/SM_Oak.SM_Oak. The folder part is 13 characters long, which the
// species test relies on when it cuts it off with substr(13).
std::string PiecePath(const char* Name)
{
	return std::string("/Game/Nature/") + Name + "." + Name;
}

// The meshes go into the kit in the order of Names, not of the table, and tests depend on that
// order because species of equal rank draw in it. A name that is not in the table adds nothing and
// raises no error.
FKit NatureKit(std::initializer_list<const char*> Names)
{
	FKit Kit;
	Kit.Name = TEXT("Woods");
	for (const char* Name : Names)
	{
		for (const FNaturePiece& Piece : NaturePieces)
		{
			if (std::string(Piece.Name) != Name)
				continue;
			FKitMesh Mesh = KitTest::MakeMesh({Piece.Name, Piece.X, Piece.Y, Piece.Z, "", Piece.Role});
			// Placement entries name a mesh by this path, so it has to be the same text that
			// Species and the Grid layouts write. With another path the entry would count as one
			// for a mesh outside the kit.
			Mesh.Path = FString(PiecePath(Piece.Name).c_str());
			Kit.Meshes.Add(Mesh);
		}
	}
	return Kit;
}

// The kit is taken by value, so a caller's kit keeps its own placement. The JSON passes through
// text because the tests build it with one JSON type and the kit holds Unreal's.
FKit WithPlacement(FKit Kit, const json& Placement)
{
	Kit.Placement = KitTest::ParseObject(Placement.dump());
	return Kit;
}

// The top of the box is at Z 0, so pieces standing on the ground are expected at height 0. X moves
// the box along one axis only: WideGround(1000, 90000) covers X 89000 to 91000 and stays centred
// on Y 0.
json WideGround(double Half = 50000.0, double X = 0.0)
{
	return {{"class", "Actor"}, {"label", "Ground"}, {"collision_box", {{"min", {X - Half, -Half, -100}}, {"max", {X + Half, Half, 0}}}}};
}

// The tag is what tells an area from a trail; the label is only derived from it. The points are
// joined by straight segments, so lengths and distances can be worked out from the corners alone.
json Line(const char* Tag, std::vector<std::array<double, 3>> Points, bool bClosed)
{
	json P = json::array();
	for (const auto& Point : Points)
		P.push_back({Point[0], Point[1], Point[2]});
	return {{"class", "Actor"}, {"label", std::string("Line_") + Tag}, {"tags", {Tag}}, {"spline", {{"points", P}, {"linear", true}, {"closed", bClosed}}}};
}

// The corners run along +X, then +Y, then back, so edge 0 starts at (X0, Y0) and points along +X.
// The wall tests index their pieces by this order.
json Square(double X0, double Y0, double X1, double Y1, double Z = 0.0)
{
	return Line("CorvantisCityArea", {{X0, Y0, Z}, {X1, Y0, Z}, {X1, Y1, Z}, {X0, Y1, Z}}, true);
}

json Species(const char* Mesh, json Fields)
{
	Fields["mesh"] = PiecePath(Mesh);
	return Fields;
}

// Learned entries sit at the top of the placement, taught ones under overrides. Any word other
// than "learned" gives the taught form, and one call fills only one of the two.
json Scatter(const char* Where, std::vector<json> List)
{
	json Array = json::array();
	for (const json& Item : List)
		Array.push_back(Item);
	if (std::string(Where) == "learned")
		return {{"learned", {{"scatter", {{"species", Array}}}}}};
	return {{"overrides", {{"taught_scatter", {{"species", Array}}}}}};
}

// A species that is easy to reason about: no clumps, no neighbours, a fixed scale.
json Plain(double Density, double Spacing = 0.0)
{
	// Density counts pieces per 100 square metres, so Plain(1.0) on a 100 m square asks for 100. A
	// spacing of 0 still leaves trees the distance of their own that the reference test uses.
	return {{"density", Density}, {"min_spacing_cm", Spacing}, {"cluster", 1.0}, {"scale_min", 1.0}, {"scale_max", 1.0}, {"random_yaw", true}};
}

// The centre is in centimetres but the size in metres: At(0, 0, 100) covers -5000 to 5000 on both
// axes. Drawn zones take precedence over this square unless the build is a sample.
FForestBuildOptions At(double X, double Y, double SizeM, double Density = 1.0)
{
	FForestBuildOptions Options;
	Options.bHasCenter = true;
	Options.Center = FVector(X, Y, 0.0);
	Options.SizeM = SizeM;
	Options.Density = Density;
	return Options;
}

json Grid(json Fields)
{
	return {{"overrides", {{"taught_grid", Fields}}}};
}

// Two builds are compared through this text, so they match when position, yaw and X scale agree to
// six decimals. Pitch, roll and the other two scales are not part of it.
std::string Describe(const FTransform& T)
{
	char Text[200];
	std::snprintf(Text, sizeof(Text), "%.6f %.6f %.6f %.6f %.6f", T.GetLocation().X, T.GetLocation().Y, T.GetLocation().Z, T.Rotator().Yaw, T.GetScale3D().X);
	return Text;
}

FRoomBuildOptions RoomAt(double X, double Y, double RoomM = 10.0)
{
	FRoomBuildOptions Options;
	Options.bHasCenter = true;
	Options.Center = FVector(X, Y, 0.0);
	Options.RoomM = RoomM;
	return Options;
}

// Shared fixture for the builder tests. A test loads a small level, runs a builder through Forest
// or Rooms, then reads the result back from the level itself with Foliage or RoomPieces, so the
// report and what was really placed are checked separately.
class KitNatureRooms : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }
	void TearDown() override
	{
		// The room rebuild test points this global at a viewport that lives on its own stack. Left
		// set, it would dangle into the tests that follow.
		GCurrentLevelEditingViewportClient = nullptr;
		FPluginTest::TearDown();
	}

	// Can be called several times in one test: it empties the level, loads the mesh table with the
	// given actors and clears the undo history. Each load makes new mesh objects, so mesh pointers
	// should be fetched after it.
	void Load(const json& Actors)
	{
		for (AActor* Actor : World()->StandInGetActors())
		{
			// The world settings actor belongs to the world rather than to a fixture, so it
			// survives the clearing.
			if (Actor != World()->GetWorldSettings())
				World()->StandInRemoveFromLevel(Actor);
		}
		// The pivot is at the bottom, so a piece's Z is the height of its underside. That is why a
		// 20 cm floor whose top is level with the ground is expected at Z -20.
		json Assets = json::array();
		for (const FNaturePiece& Piece : NaturePieces)
			Assets.push_back(
				{{"path", std::string("/Game/Nature/") + Piece.Name}, {"class", "StaticMesh"}, {"size", {Piece.X, Piece.Y, Piece.Z}}, {"pivot", "bottom"}});
		FString Error;
		const json Fixture = {{"map", "Woods"}, {"assets", Assets}, {"actors", Actors}};
		// A failed assertion leaves Load, not the test that called it. The test is marked as
		// failed and runs on, so later failures may only follow from this one; the message carries
		// the whole fixture to find the cause.
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(Fixture.dump().c_str()), Error)) << Utf8(Error) << Fixture.dump();
		UE::StandIn::ResetTransactions();
	}

	UWorld* World() { return GEditor->GetEditorWorldContext().World(); }
	std::string Level() { return Utf8(World()->StandInDescribeLevels()); }
	UStaticMesh* Mesh(const char* Name) { return LoadObject<UStaticMesh>(nullptr, *FString(PiecePath(Name).c_str())); }

	json Forest(const FKit& Kit, const FForestBuildOptions& Options, std::string* Error = nullptr)
	{
		return KitTest::ReadBuild(BuildForest(Kit, Options), Error);
	}

	json Rooms(const FKit& Kit, const FRoomBuildOptions& Options, std::string* Error = nullptr) { return KitTest::ReadBuild(BuildRooms(Kit, Options), Error); }

	// Every foliage instance of the level per mesh name, in the order they were added.
	std::map<std::string, std::vector<FFoliageInstance>> Foliage()
	{
		std::map<std::string, std::vector<FFoliageInstance>> Out;
		for (TActorIterator<AInstancedFoliageActor> It(World()); It; ++It)
		{
			It->ForEachFoliageInfo(
				[&Out](UFoliageType* Type, FFoliageInfo& Info)
				{
					// Instances are grouped by mesh name, so two foliage types that use the same
					// mesh end up in one list.
					const std::string Name = Utf8(Cast<UFoliageType_InstancedStaticMesh>(Type)->GetStaticMesh()->GetName());
					for (const FFoliageInstance& Instance : Info.Instances)
						Out[Name].push_back(Instance);
					// Returning false would end the walk after the first foliage type.
					return true;
				});
		}
		return Out;
	}

	// The world transforms of one mesh on the single Norwenthal_Rooms actor.
	std::vector<FTransform> RoomPieces(const char* MeshName)
	{
		std::vector<FTransform> Out;
		for (TActorIterator<AActor> It(World()); It; ++It)
		{
			// The builder's actor is found by its label alone. If a rebuild left the earlier actor
			// in place, its pieces would be gathered too and the expected counts would no longer
			// hold.
			if (Utf8(It->GetActorLabel()) != "Norwenthal_Rooms")
				continue;
			TArray<UInstancedStaticMeshComponent*> Components;
			It->GetComponents(Components);
			for (const UInstancedStaticMeshComponent* Component : Components)
			{
				if (Utf8(Component->GetStaticMesh()->GetName()) != MeshName)
					continue;
				for (int32 Index = 0; Index < Component->GetInstanceCount(); ++Index)
				{
					FTransform T;
					// The last argument asks for world space; otherwise the transform would be
					// relative to the component and could not be compared with level coordinates.
					Component->GetInstanceTransform(Index, T, true);
					Out.push_back(T);
				}
			}
		}
		return Out;
	}

	// A build that must change nothing: same level, no undo step, no notice.
	template <typename FBuild>
	void ExpectRefused(FBuild&& Build, const std::string& Expected)
	{
		// The state is taken before the build runs, so anything a caller prepares, such as saving
		// a set-up or loading a level, has to be done before this call.
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		const int32 Notices = GEngine->StandInGetLevelActorListChangedCount();
		// Starts empty, so a build that goes through without writing a text fails against the
		// expected one.
		std::string Error;
		Build(&Error);
		EXPECT_EQ(Error, Expected);
		EXPECT_EQ(Level(), Before);
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps);
		EXPECT_EQ(GEngine->StandInGetLevelActorListChangedCount(), Notices);
	}

	// A build that must be one undo step titled Title that puts the level back exactly.
	template <typename FBuild>
	json ExpectOneUndoStep(FBuild&& Build, const char* Title)
	{
		// Undo and redo are checked by comparing the description of the whole level, not just the
		// new pieces. The level is left in its built state at the end, so callers can go on to
		// inspect it or build over it.
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		const json Result = Build();
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 1) << Result.dump();
		// Without exactly one new step, the undo below would take back something else or find
		// nothing, and its failures would hide the real one.
		if (UE::StandIn::GetUndoCount() == Steps + 1)
		{
			EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), Title);
			const std::string After = Level();
			// Guards against an empty step: if the build changed nothing, the undo comparison
			// would pass without proving anything.
			EXPECT_NE(After, Before);
			EXPECT_TRUE(GEditor->UndoTransaction());
			EXPECT_EQ(Level(), Before);
			EXPECT_TRUE(GEditor->RedoTransaction());
			EXPECT_EQ(Level(), After);
		}
		return Result;
	}
};
} // namespace

TEST(KitForestSpecies, DefaultsLearnedAndTaughtEntriesAndTheirOrder)
{
	// Two bushes without entries share the default density; a learned entry without cluster or
	// density reads 0; a taught entry beats the learned one; entries of meshes outside the kit are
	// ignored; cover sorts after grass.
	json Placement = Scatter("learned",
		{Species("SM_Rock", {{"density", 2.0}}),
			Species("SM_Grass", {{"cluster", 0.9}}),
			Species("SM_Pine", {{"density", 9.0}}),
			Species("SM_Fern", {{"density", 4.0}}),
			{{"mesh", "/Game/Elsewhere/SM_Oak.SM_Oak"}, {"density", 7.0}}});
	// Scatter builds one form at a time, so the taught half is made separately and its overrides
	// are moved into the learned placement. SM_Pine now has both entries, density 9 learned and
	// 0.25 taught.
	Placement["overrides"] = Scatter("taught", {Species("SM_Pine", {{"density", 0.25}, {"near_trees_radius_cm", 300}})})["overrides"];
	const FKit Kit =
		WithPlacement(NatureKit({"SM_Cover", "SM_BushA", "SM_Grass", "SM_Rock", "SM_Pine", "SM_BushB", "SM_Oak", "SM_Twigs", "SM_Fern"}), Placement);
	const json Before = KitTest::ToJson(Kit.Placement);
	const TArray<FScatterSpecies> Read = ReadScatterSpecies(Kit);
	std::vector<std::string> Order, Origins;
	for (const FScatterSpecies& One : Read)
	{
		// Cuts off the 13 characters of /Game/Nature/.
		Order.push_back(Utf8(One.Mesh).substr(13));
		Origins.push_back(Utf8(One.Origin));
	}
	// Kinds come first and kit order decides within a kind: SM_Pine precedes SM_Oak and SM_BushA
	// precedes SM_BushB as in the kit. SM_Fern is missing although it has a learned entry, because
	// its role is prop and not a nature role.
	EXPECT_EQ(Order,
		(std::vector<std::string>{"SM_Pine.SM_Pine",
			"SM_Oak.SM_Oak",
			"SM_Rock.SM_Rock",
			"SM_BushA.SM_BushA",
			"SM_BushB.SM_BushB",
			"SM_Twigs.SM_Twigs",
			"SM_Grass.SM_Grass",
			"SM_Cover.SM_Cover"}));
	EXPECT_EQ(Origins, (std::vector<std::string>{"taught", "default", "learned", "default", "default", "default", "learned", "default"}));
	EXPECT_EQ(Read[0].Density, 0.25);
	// The entry gives only a radius, and that alone switches the near-trees rule on.
	EXPECT_TRUE(Read[0].bNearTrees);
	EXPECT_EQ(Read[0].NearTreesRadiusCm, 300.0);
	// The entry for an oak in another folder, with density 7, did not reach this one: meshes are
	// matched by full path and not by name.
	EXPECT_EQ(Read[1].Density, 1.5);
	EXPECT_EQ(Read[2].Density, 2.0);
	// A learned entry is read as it stands. Fields it leaves out are not filled from the defaults
	// of its kind, hence no cluster, the smallest scale of 0.05 and no random yaw.
	EXPECT_EQ(Read[2].Cluster, 0.0);
	EXPECT_EQ(Read[2].ScaleMin, 0.05);
	EXPECT_FALSE(Read[2].bRandomYaw);
	EXPECT_EQ(Read[3].Density, 1.5);
	EXPECT_EQ(Read[4].Density, 1.5);
	EXPECT_EQ(Read[6].Density, 0.0);
	EXPECT_EQ(Read[7].Density, 8.0);
	// Cover has a category and a rank of its own but is reported in the grass layer. Case does not
	// matter, and an unknown category such as moss falls into debris.
	EXPECT_EQ(Utf8(GetNatureLayer(Read[7].Category)), "grass");
	EXPECT_EQ(Utf8(GetNatureLayer(TEXT("Debris"))), "debris");
	EXPECT_EQ(Utf8(GetNatureLayer(TEXT("moss"))), "debris");
	EXPECT_EQ(GetNatureCategoryRank(TEXT("COVER")), 5);
	// The kit's own placement object is only read.
	EXPECT_EQ(KitTest::ToJson(Kit.Placement), Before);
}

TEST_F(KitNatureRooms, ForestOfTheDefaultTreeOnAHundredMetreSquareFollowsTheDensity)
{
	Load(json::array({WideGround()}));
	const FKit Kit = NatureKit({"SM_Oak"});
	const json Full = ExpectOneUndoStep([&] { return Forest(Kit, At(0, 0, 100)); }, "Corvantis: build a forest");
	EXPECT_EQ(Full["zone"], "a 100 m square in front of the camera (no zone drawn)");
	// The default tree density is 1.5 per 100 square metres. The square has 10000 square metres,
	// so 100 x 1.5 = 150.
	EXPECT_EQ(Full["kit_instances_by_layer"], json({{"trees", 150}}));
	EXPECT_EQ(Full["by_mesh"], json({{"SM_Oak", 150}}));
	EXPECT_EQ(Full["species_from"], json({{"default", 1}}));
	EXPECT_EQ(Full["area_m2"], 10000);
	EXPECT_EQ(Full["placed_as"], "foliage (Foliage tool)");
	std::vector<std::string> Keys;
	for (const auto& Entry : Full.items())
		Keys.push_back(Entry.key());
	// Comparing lists fixes both which keys the report has and their order; a new key has to be
	// added here at its place.
	EXPECT_EQ(Keys,
		(std::vector<std::string>{"zone",
			"kit_instances_by_layer",
			"by_mesh",
			"species_from",
			"instances",
			"area_m2",
			"trails_and_streams_kept_clear",
			"replaced",
			"skipped_no_ground",
			"skipped_steep",
			"placed_as"}));
	// Rebuilt in place with less: the earlier trees inside the square go.
	const json Less = Forest(Kit, At(0, 0, 100, 0.5));
	EXPECT_EQ(Less["instances"], 75);
	// The undo check ended with a redo, so the first 150 trees are standing again when this build
	// starts. Half the density then gives 75.
	EXPECT_EQ(Less["replaced"], 150);
	EXPECT_EQ(Foliage()["SM_Oak"].size(), 75u);
}

TEST_F(KitNatureRooms, ForestSameSeedPlacesWhatAnIndependentReferenceOfTheDrawsPlaces)
{
	Load(json::array({WideGround()}));
	// Two trees of equal rank, the second listed first in the kit: it draws first.
	const FKit Kit = WithPlacement(NatureKit({"SM_Pine", "SM_Oak"}), Scatter("taught", {Species("SM_Oak", Plain(2.0)), Species("SM_Pine", Plain(3.0))}));
	// A 10 m square is exactly 100 square metres, so the densities 3 and 2 are also the numbers of
	// pieces, and positions run from -500 to 500 cm.
	FForestBuildOptions Options = At(0, 0, 10);
	Options.Seed = 7;
	Forest(Kit, Options);

	// The draws are repeated here without the builder's code. One draw more, fewer or in another
	// order shifts each later value, so a change to the builder's sequence shows up as wrong
	// positions.
	FReferenceStream Stream(7);
	std::map<std::string, std::vector<std::array<double, 3>>> Expected;
	// Shared by both meshes, because an oak keeps its distance from the pines already placed as
	// well as from other oaks.
	std::vector<std::pair<double, double>> Trees;
	// The taught list names the oak first, yet the pine draws first: the order comes from the kit.
	for (const auto& [Name, Count] : std::vector<std::pair<std::string, int>>{{"SM_Pine", 3}, {"SM_Oak", 2}})
	{
		int Accepted = 0;
		// Each wanted piece allows 25 attempts, pooled per species. With 3 pines the loop ends at
		// 3 accepted or after 75 tries.
		for (int Attempt = 0; Attempt < 25 * Count && Accepted < Count; ++Attempt)
		{
			// Y is drawn before X. Swapping the two lines would mirror the expected positions and
			// break the match.
			const double Y = -500.0 + 1000.0 * Stream.Draw();
			const double X = -500.0 + 1000.0 * Stream.Draw();
			bool bNear = false;
			// Trees stay 120 cm apart although the entries ask for a spacing of 0.
			for (const auto& T : Trees)
				bNear = bNear || std::hypot(T.first - X, T.second - Y) < 120.0;
			// A rejected candidate has used two draws and no more; yaw is drawn only for pieces
			// that are kept.
			if (bNear)
				continue;
			Trees.push_back({X, Y});
			const double Yaw = 360.0 * Stream.Draw();
			// The builder takes one more draw after the yaw. Its value has no effect here because
			// the scale is fixed, but leaving it out would shift the next candidate.
			Stream.Draw();
			Expected[Name].push_back({X, Y, Yaw});
			++Accepted;
		}
	}
	const auto Placed = Foliage();
	for (const auto& [Name, List] : Expected)
	{
		SCOPED_TRACE(Name);
		ASSERT_EQ(Placed.at(Name).size(), List.size());
		for (size_t Index = 0; Index < List.size(); ++Index)
		{
			EXPECT_NEAR(Placed.at(Name)[Index].Location.X, List[Index][0], 1e-6);
			EXPECT_NEAR(Placed.at(Name)[Index].Location.Y, List[Index][1], 1e-6);
			EXPECT_NEAR(Placed.at(Name)[Index].Location.Z, 0.0, 1e-6);
			// The same heading can be written as 270 or as -90. Normalising the difference turns a
			// full turn into 0, so only a real difference fails.
			EXPECT_NEAR(FRotator::NormalizeAxis(Placed.at(Name)[Index].Rotation.Yaw - List[Index][2]), 0.0, 1e-4);
		}
	}
}

TEST_F(KitNatureRooms, ForestClumpsAndEntriesWithoutDensity)
{
	Load(json::array({WideGround()}));
	// No "cluster": it grows in clumps. No "density": it places nothing.
	const FKit Kit = WithPlacement(NatureKit({"SM_Rock", "SM_Grass"}),
		Scatter("learned", {Species("SM_Rock", {{"density", 4.0}, {"min_spacing_cm", 50}}), Species("SM_Grass", {{"min_spacing_cm", 10}})}));
	const json Result = Forest(Kit, At(0, 0, 100));
	// Density 4 over 100 units of 100 square metres gives 400 rocks. The grass still counts as a
	// species in species_from, although it places nothing and has no line in by_mesh.
	EXPECT_EQ(Result["by_mesh"], json({{"SM_Rock", 400}}));
	EXPECT_EQ(Result["species_from"], json({{"learned", 2}}));
	// Four draws about 50 centres spread the rocks at most 300 cm from a centre in each axis: the
	// square is not covered evenly, as a uniform spread would cover it.
	const auto Rocks = Foliage()["SM_Rock"];
	// Splits the 100 m square into 20 x 20 cells of 5 m and counts those without a rock. A rock at
	// X 1200 falls in column floor(6200 / 500) = 12.
	int Empty = 0;
	for (int Cx = 0; Cx < 20; ++Cx)
		for (int Cy = 0; Cy < 20; ++Cy)
		{
			bool bAny = false;
			for (const FFoliageInstance& Rock : Rocks)
				bAny = bAny || (std::floor((Rock.Location.X + 5000.0) / 500.0) == Cx && std::floor((Rock.Location.Y + 5000.0) / 500.0) == Cy);
			Empty += bAny ? 0 : 1;
		}
	EXPECT_GT(Empty, 20);
}

// Each case pairs a level, a kit and options with the exact refusal text. The checks after the
// table cover a build that is only partly over ground, which goes through and reports what it left
// out.
TEST_F(KitNatureRooms, ForestRefusesWithItsTextsAndLeavesTheLevelAlone)
{
	const FKit Trees = NatureKit({"SM_Oak"});
	struct FCase
	{
		const char* Name;
		json Actors;
		FKit Kit;
		FForestBuildOptions Options;
		const char* Error;
	};
	// The ground in the "no ground" case lies between X 89000 and 91000, far from a zone that ends
	// at 5000. The "too many" case leaves its text empty here, as it is filled in inside the loop.
	const FCase Cases[] = {
		{"no nature in the kit",
			json::array({WideGround()}),
			NatureKit({"SM_Floor", "SM_Fern"}),
			At(0, 0, 100),
			"The kit has no trees, bushes, rocks or grass (analyze_kit: nature). Give pieces those roles with set_kit_roles."},
		{"too many", json::array({WideGround()}), Trees, At(0, 0, 2000, 5), ""},
		{"no ground",
			json::array({WideGround(1000, 90000)}),
			Trees,
			At(0, 0, 100),
			"Nothing was placed: there is no ground under the zone (a Landscape or a floor mesh). Draw the zone over the ground."},
		// Three points on one line enclose no area.
		{"a zone without area",
			json::array({WideGround(), Line("CorvantisCityArea", {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}}, false)}),
			Trees,
			At(0, 0, 100),
			"Nothing was placed: the zone is too small for the kit's spacing, or the drawn trails cover it."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Load(Case.Actors);
		// A 2000 m square is 40000 units of 100 square metres; at 1.5 trees each and five times
		// the density that makes 300000, above the limit of 60000.
		const std::string Expected = std::string(Case.Name) == "too many"
			? "That would place about 300000 pieces (more than 60000 at once): draw a smaller zone, choose a smaller size, or less density."
			: Case.Error;
		ExpectRefused([&](std::string* Error) { Forest(Case.Kit, Case.Options, Error); }, Expected);
	}
	// Half the square over the ground: the rest counts as skipped.
	Load(json::array({WideGround(2500, -2500)}));
	// The ground covers X -5000 to 0 and Y -2500 to 2500 under a zone of -5000 to 5000 on both
	// axes. The exact split depends on the draws, so the test only asks for some of each.
	const json Half = Forest(Trees, At(0, 0, 100));
	EXPECT_GT(Half["instances"].get<int>(), 0);
	EXPECT_GT(Half["skipped_no_ground"].get<int>(), 0);
}

TEST_F(KitNatureRooms, ForestKeepsThreeHundredTwentyCentimetresFromTrails)
{
	// A square of a hundredth of a millimetre at the origin's west: every candidate lies within it,
	// so its distance to the trail point at (D, 0) is D (and a hair more).
	const FKit Kit = WithPlacement(NatureKit({"SM_Grass"}), Scatter("taught", {Species("SM_Grass", Plain(1e12))}));
	// Tests the limit from both sides: at 319 cm all candidates are refused, at 320 cm the first
	// one is accepted. The limit itself therefore counts as far enough.
	for (const double D : {319.0, 320.0})
	{
		SCOPED_TRACE(D);
		Load(json::array({WideGround(), Line("CorvantisTrail", {{D, -1000, 0}, {D, 1000, 0}}, false)}));
		// The size 0.00001 m is 0.001 cm, so X runs from -0.001 to 0. The area is 1e-12 units of
		// 100 square metres, and the density of 1e12 turns that into exactly one piece.
		FForestBuildOptions Options = At(-0.0005, 0, 0.00001);
		std::string Error;
		const json Result = Forest(Kit, Options, &Error);
		if (D < 320.0)
			EXPECT_EQ(Error, "Nothing was placed: the zone is too small for the kit's spacing, or the drawn trails cover it.");
		else
		{
			EXPECT_EQ(Error, "");
			EXPECT_EQ(Result["instances"], 1);
			EXPECT_EQ(Result["trails_and_streams_kept_clear"], 1);
		}
	}
}

TEST_F(KitNatureRooms, ForestOnSlopesRefusesSteepTreesSoonerThanBushes)
{
	// Only a 40 degree plane: normal z 0.77, below the trees' 0.85 and above the bushes' 0.7.
	Load(json::array(
		{json{{"class", "Actor"}, {"label", "Slope40"}, {"collision_box", {{"min", {-5000, -5000, -5000}}, {"max", {5000, 5000, 5000}}, {"slope_deg", 40}}}}}));
	// A 50 m square holds 25 units of 100 square metres, so density 1 asks for 25 oaks and 25
	// bushes on the same slope.
	const FKit Kit = WithPlacement(NatureKit({"SM_Oak", "SM_BushA"}), Scatter("taught", {Species("SM_Oak", Plain(1.0)), Species("SM_BushA", Plain(1.0))}));
	const json Result = Forest(Kit, At(0, 0, 50));
	EXPECT_EQ(Result["kit_instances_by_layer"], json({{"bushes", 25}}));
	// Skips are counted per attempt, not per missing tree: 25 oaks with 25 attempts each fail 625
	// times. The bushes add nothing to it.
	EXPECT_EQ(Result["skipped_steep"], 25 * 25);
}

TEST_F(KitNatureRooms, ForestReplacesOnlyTheKitsPlantsInsideTheZonesAndTheSampleRemovesNothing)
{
	// Two zones of 20 x 20 m, one around X 0 and one around X 4000, with a gap from 1000 to 3000
	// between them.
	Load(json::array({WideGround(), Square(-1000, -1000, 1000, 1000), Square(3000, -1000, 5000, 1000)}));
	// Earlier plants: the kit's oak inside and outside the zones, and a mesh not of the kit inside.
	TMap<UStaticMesh*, TArray<FFoliagePoint>> Earlier;
	// The first two oaks stand in the middle of the zones and the third in the gap, so the build
	// should take exactly two. The fern shares the first zone but is not in the kit.
	Earlier.Add(Mesh("SM_Oak"), {{FVector(0, 0, 0)}, {FVector(4000, 0, 0)}, {FVector(2000, 0, 0)}});
	Earlier.Add(Mesh("SM_Fern"), {{FVector(100, 100, 0)}});
	TMap<FString, int32> Counts;
	TArray<FString> Errors;
	AddFoliageInstances(World(), Earlier, Counts, Errors);
	UE::StandIn::ResetTransactions();

	// The oak's density of 0 means no new oaks are planted. It still belongs to the kit, so the
	// old ones inside the zones are removed.
	const FKit Kit =
		WithPlacement(NatureKit({"SM_Oak", "SM_Pine"}), Scatter("taught", {Species("SM_Pine", Plain(10.0, 100.0)), Species("SM_Oak", Plain(0.0))}));
	const json Result = ExpectOneUndoStep([&] { return Forest(Kit, At(0, 0, 100)); }, "Corvantis: build a forest");
	EXPECT_EQ(Result["zone"], "2 drawn zones");
	EXPECT_EQ(Result["replaced"], 2);
	// Each zone has 400 square metres, which is 4 units; density 10 gives 40 pines per zone and 80
	// together. The 100 m square passed in the options is not used.
	EXPECT_EQ(Result["by_mesh"], json({{"SM_Pine", 80}}));
	auto Placed = Foliage();
	ASSERT_EQ(Placed["SM_Oak"].size(), 1u);
	EXPECT_EQ(Placed["SM_Oak"][0].Location.X, 2000.0);
	EXPECT_EQ(Placed["SM_Fern"].size(), 1u);
	for (const FFoliageInstance& Pine : Placed["SM_Pine"])
		EXPECT_TRUE(std::abs(Pine.Location.Y) < 1000.0 && (std::abs(Pine.Location.X) < 1000.0 || std::abs(Pine.Location.X - 4000.0) < 1000.0));

	// The sample ignores the zones, builds plain actors at its spot and removes no foliage.
	FForestBuildOptions Sample = At(20000, 0, 20);
	Sample.bSample = true;
	const json Built = Forest(Kit, Sample);
	EXPECT_EQ(Built["zone"], "a 20 m square in front of the camera (no zone drawn)");
	EXPECT_EQ(Built["placed_as"], "actors (kit sample)");
	EXPECT_EQ(Built["replaced"], 0);
	EXPECT_EQ(Built["by_mesh"], json({{"SM_Pine", 40}}));
	// Placed was copied before the sample was built, so this shows that the sample neither added
	// nor removed planted pines.
	EXPECT_EQ(Foliage()["SM_Pine"].size(), Placed["SM_Pine"].size());
	int Samples = 0;
	for (TActorIterator<AActor> It(World()); It; ++It)
	{
		if (!It->Tags.Contains(FName(TEXT("NorwenthalSample"))))
			continue;
		++Samples;
		EXPECT_EQ(It->GetFolderPath(), FName(TEXT("Norwenthal/KitSample/Nature")));
		// The sample square is 20 m wide, so its actors lie at most 1000 cm from X 20000.
		EXPECT_NEAR(It->GetActorLocation().X, 20000.0, 1000.0);
	}
	EXPECT_EQ(Samples, 40);
}

TEST_F(KitNatureRooms, RoomsRefuseWithTheirTextsAndLeaveTheLevelAlone)
{
	// The outline is 10 km on each side. Only the chip case depends on that size; the first two
	// are refused for want of a usable floor piece.
	Load(json::array({WideGround(), Square(-500000, -500000, 500000, 500000)}));
	// The layout does name a floor here, but the mesh is only 5 cm wide. It is refused with the
	// same text as a kit that has no floor mesh at all.
	const FKit Sliver = WithPlacement(NatureKit({"SM_Sliver", "SM_Wall"}), Grid({{"floor", PiecePath("SM_Sliver")}}));
	ExpectRefused([&](std::string* Error) { Rooms(Sliver, RoomAt(0, 0), Error); },
		"The kit has no floor piece for a room (analyze_kit: interior:floor). Give the floor mesh that role with set_kit_roles.");
	ExpectRefused(
		[&](std::string* Error) {
			Rooms(NatureKit({"SM_Wall", "SM_Table"}), RoomAt(0, 0), Error);
		},
		"The kit has no floor piece for a room (analyze_kit: interior:floor). Give the floor mesh that role with set_kit_roles.");
	// A city-sized outline over a 10 cm tile: refused before a cell is walked.
	const FKit Chips = WithPlacement(NatureKit({"SM_Chip", "SM_Wall"}), Grid({{"floor", PiecePath("SM_Chip")}}));
	// 1000000 cm divided by 10 cm is 100000 cells along each side, ten thousand million in total.
	// Walking them before checking the number would hang the editor.
	ExpectRefused([&](std::string* Error) { Rooms(Chips, RoomAt(0, 0), Error); }, "That room is too big for the kit's floor tile: draw a smaller room.");
	// No floor cell, no edge of 50 cm and no furniture.
	Load(json::array({WideGround(), Square(0, 0, 40, 40)}));
	ExpectRefused(
		[&](std::string* Error) {
			Rooms(WithPlacement(NatureKit({"SM_Floor", "SM_Wall"}), Grid({{"floor", PiecePath("SM_Floor")}})), RoomAt(0, 0), Error);
		},
		"Nothing was placed: the room is smaller than one floor tile.");
}

TEST_F(KitNatureRooms, RoomDefaultSizesAndOutlinesThatAreNoRooms)
{
	// An open line of two points has the area tag but encloses nothing. It does not count as a
	// room, so the builder falls back to one at the given centre.
	Load(json::array({WideGround(), Line("CorvantisCityArea", {{0, 0, 0}, {5000, 0, 0}}, false)}));
	const FKit Kit = NatureKit({"SM_Floor"});
	struct FCase
	{
		double RoomM;
		const char* Text;
		int Tiles;
	};
	// Sizes of 0 or below give the 10 m default and larger ones stop at 60 m; the depth is 0.6 of
	// the width. With 400 cm tiles, 1000 x 600 cm gives 2 x 1 whole tiles and 6000 x 3600 cm gives
	// 15 x 9.
	const FCase Cases[] = {
		{0, "a 10 x 6 m room in front of the camera (no room drawn)", 2 * 1},
		{100, "a 60 x 36 m room in front of the camera (no room drawn)", 15 * 9},
		{-3, "a 10 x 6 m room in front of the camera (no room drawn)", 2 * 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.RoomM);
		const json Result = Rooms(Kit, RoomAt(0, 0, Case.RoomM));
		EXPECT_EQ(Result["room"], Case.Text);
		EXPECT_EQ(Result["rooms"], 1);
		EXPECT_EQ(Result["kit_instances_by_layer"], json({{"floors", Case.Tiles}}));
		EXPECT_EQ(Result["from"], "default");
	}
}

TEST_F(KitNatureRooms, RoomWallsStretchToTheirEdgesAndTurnWithTheirLongSide)
{
	const json Layout = {{"floor", PiecePath("SM_Floor")}, {"wall", PiecePath("SM_Wall")}, {"door_share", 0}, {"window_share", 0}};
	struct FCase
	{
		double Side;
		size_t PerEdge;
		double Scale;
	};
	// The number of modules is the edge divided by 250, rounded to the nearest, and each module is
	// then stretched to close the edge. 1100 gives 4.4, so 4 walls at 275 / 250 = 1.1; 1200 gives
	// 4.8, so 5 walls at 240 / 250 = 0.96.
	for (const FCase& Case : {FCase{1000, 4, 1.0}, FCase{1100, 4, 1.1}, FCase{1200, 5, 0.96}})
	{
		SCOPED_TRACE(Case.Side);
		Load(json::array({WideGround(), Square(0, 0, Case.Side, Case.Side)}));
		const json Result = Rooms(WithPlacement(NatureKit({"SM_Floor", "SM_Wall"}), Grid(Layout)), RoomAt(0, 0));
		EXPECT_EQ(Result["room"], "1 drawn rooms");
		EXPECT_EQ(Result["from"], "taught");
		const std::vector<FTransform> Walls = RoomPieces("SM_Wall");
		ASSERT_EQ(Walls.size(), 4 * Case.PerEdge);
		// The first edge runs along +X from the origin.
		for (size_t J = 0; J < Case.PerEdge; ++J)
		{
			EXPECT_NEAR(Walls[J].GetScale3D().X, Case.Scale, 1e-9);
			// A wall is placed by the middle of its module. On the 1100 cm edge the first one
			// stands at 0.5 x 275 = 137.5.
			EXPECT_NEAR(Walls[J].GetLocation().X, (J + 0.5) * Case.Side / Case.PerEdge, 1e-6);
			EXPECT_NEAR(Walls[J].GetLocation().Y, 0.0, 1e-6);
			EXPECT_NEAR(Walls[J].GetLocation().Z, 0.0, 1e-6);
			EXPECT_NEAR(Walls[J].Rotator().Yaw, 0.0, 1e-6);
		}
	}
	// A wall whose long side is Y turns 90 degrees more than its edge.
	Load(json::array({WideGround(), Square(0, 0, 1000, 1000)}));
	json Turned = Layout;
	Turned["wall"] = PiecePath("SM_WallY");
	Rooms(WithPlacement(NatureKit({"SM_Floor", "SM_WallY"}), Grid(Turned)), RoomAt(0, 0));
	const std::vector<FTransform> Walls = RoomPieces("SM_WallY");
	ASSERT_EQ(Walls.size(), 16u);
	EXPECT_NEAR(Walls[0].Rotator().Yaw, 90.0, 1e-6);
	// The stretch follows the mesh's long side, which is Y for this wall.
	EXPECT_NEAR(Walls[0].GetScale3D().Y, 1.0, 1e-9);
	// With four walls per edge, index 4 is the first wall of the second edge. That edge runs along
	// +Y at 90 degrees, and the turned mesh adds another 90.
	EXPECT_NEAR(Walls[4].Rotator().Yaw, 180.0, 1e-6);
}

TEST_F(KitNatureRooms, RoomDoorOnTheLongestEdgeAndWhatAShortEdgeGets)
{
	// 1250 cm along +X (five modules), then a 40 cm edge that gets no wall.
	Load(json::array({WideGround(), Line("CorvantisCityArea", {{0, 0, 0}, {1250, 0, 0}, {1250, 40, 0}, {0, 40, 0}}, true)}));
	const json Layout = {
		{"floor", PiecePath("SM_Floor")}, {"wall", PiecePath("SM_Wall")}, {"door", PiecePath("SM_Door")}, {"door_share", 0}, {"window_share", 0}};
	const json Result = Rooms(WithPlacement(NatureKit({"SM_Floor", "SM_Wall", "SM_Door"}), Grid(Layout)), RoomAt(0, 0));
	// A door share of 0 does not mean no door: the room still gets one, in place of a wall module.
	EXPECT_EQ(Result["doors"], 1);
	EXPECT_EQ(Result["windows"], 0);
	const std::vector<FTransform> Doors = RoomPieces("SM_Door");
	ASSERT_EQ(Doors.size(), 1u);
	// The door takes the middle one of five modules, index 2, whose centre is at 2.5 x 250 = 625.
	// Both long edges measure 1250 cm, and the first of them gets it.
	EXPECT_NEAR(Doors[0].GetLocation().X, 2.5 * 250.0, 1e-6);
	EXPECT_NEAR(Doors[0].GetLocation().Y, 0.0, 1e-6);
	// Four modules on the first edge, five on the far one, none on the 40 cm sides; no floor cell.
	EXPECT_EQ(RoomPieces("SM_Wall").size(), 9u);
	// Layers without pieces are left out of the report, so there is no floors entry with 0.
	EXPECT_EQ(Result["kit_instances_by_layer"], json({{"walls", 9}, {"doors", 1}}));
}

TEST_F(KitNatureRooms, RoomFurnitureCountsFollowTheFloorAreaWithinOneAndForty)
{
	// The shelf gives no density and so shows the default of 3 per 100 square metres. The table
	// asks for 2 and is the one allowed to stand away from the walls.
	const json Layout = {{"floor", PiecePath("SM_Tile")},
		{"wall", PiecePath("SM_Wall")},
		{"furniture", json::array({{{"mesh", PiecePath("SM_Shelf")}}, {{"mesh", PiecePath("SM_Table")}, {"against_wall", false}, {"density", 2}}})}};
	const FKit Kit = WithPlacement(NatureKit({"SM_Tile", "SM_Wall", "SM_Shelf", "SM_Table"}), Grid(Layout));
	struct FCase
	{
		double X, Y;
		size_t Shelves, Tables;
	};
	// 20 m²: 0.6 and 0.4 round to 1 and 0, counted as 1; 2000 m²: 60 and 40, capped at 40. A room
	// of one tile still gets one of each.
	for (const FCase& Case : {FCase{400, 500, 1, 1}, FCase{4000, 5000, 40, 40}, FCase{60, 60, 1, 1}})
	{
		SCOPED_TRACE(Case.X);
		Load(json::array({WideGround(), Square(0, 0, Case.X, Case.Y)}));
		const json Result = Rooms(Kit, RoomAt(0, 0));
		EXPECT_EQ(RoomPieces("SM_Shelf").size(), Case.Shelves);
		EXPECT_EQ(RoomPieces("SM_Table").size(), Case.Tables);
		// Shelves stand clear of the walls, inside the room.
		for (const FTransform& Shelf : RoomPieces("SM_Shelf"))
		{
			// In the 60 cm room the centre is at most 30 cm from the nearest wall, so a clearance
			// of 39 cm cannot be met there.
			if (Case.X < 400)
				break;
			const FVector C = Shelf.GetLocation();
			// Takes the distance from the shelf's centre to the nearest of the four walls. The
			// mesh is 40 cm deep, so half of its depth is 20 cm.
			EXPECT_GE(std::min({C.X, C.Y, Case.X - C.X, Case.Y - C.Y}), 39.0);
		}
	}
}

TEST_F(KitNatureRooms, RoomsReproduceReplaceInOneUndoStepAndRebuildAtTheSameHeight)
{
	// The ground reaches 10 km in each direction, so the spot ahead of the camera is certain to
	// lie over it.
	Load(json::array({WideGround(1000.0 * 1000.0)}));
	FLevelEditorViewportClient Viewport;
	Viewport.SetViewLocation(FVector(0, 0, 500));
	Viewport.SetViewRotation(FRotator(-20, 0, 0));
	GCurrentLevelEditingViewportClient = &Viewport;
	const FKit Kit = NatureKit({"SM_Floor", "SM_Wall", "SM_Door", "SM_Window", "SM_Ceiling", "SM_Shelf", "SM_Table"});
	// No centre is set, so the place comes from the camera. The viewport stays unchanged between
	// the two builds, which is what makes them comparable.
	FRoomBuildOptions Options;
	const json First = ExpectOneUndoStep([&] { return Rooms(Kit, Options); }, "Corvantis: build rooms");
	EXPECT_EQ(First["from"], "default");
	EXPECT_EQ(First["placed_as"], "Norwenthal_Rooms (Outliner Norwenthal/Rooms)");
	const std::vector<FTransform> Floors = RoomPieces("SM_Floor");
	ASSERT_FALSE(Floors.empty());
	// 2000 cm ahead, the floor's top on the ground.
	EXPECT_NEAR(Floors[0].GetLocation().Z, -20.0, 1e-6);
	std::vector<std::string> Before;
	for (const char* Mesh : {"SM_Wall", "SM_Door", "SM_Window", "SM_Shelf", "SM_Table", "SM_Ceiling"})
		for (const FTransform& T : RoomPieces(Mesh))
			Before.push_back(Describe(T));
	// The second build starts with the first room still standing where the ground is looked for.
	// If it rested on the old floor or ceiling, the heights in the compared texts would differ.
	const json Again = Rooms(Kit, Options);
	EXPECT_EQ(Again["replaced"], 1);
	std::vector<std::string> After;
	for (const char* Mesh : {"SM_Wall", "SM_Door", "SM_Window", "SM_Shelf", "SM_Table", "SM_Ceiling"})
		for (const FTransform& T : RoomPieces(Mesh))
			After.push_back(Describe(T));
	// The texts are compared in order, so the rebuild must repeat the same pieces in the same
	// sequence, not just the same number of them.
	EXPECT_EQ(After, Before);
	EXPECT_EQ(Again["doors"], First["doors"]);
	EXPECT_EQ(Again["windows"], First["windows"]);
}

namespace
{
// Runs build_with_kit through its handler, with kit and set-up read from saved profiles rather
// than passed as objects. A test saves a kit, then a set-up that names it, then calls Build with
// the tool's arguments.
class BuildWithKit : public KitNatureRooms
{
protected:
	// A saved kit profile over the fixture's folder with these roles by hand, and the placement.
	void SaveKit(const char* Name, std::initializer_list<const char*> Pieces, const json& Placement = json::object())
	{
		FKit Kit;
		Kit.Name = FString(Name);
		Kit.Folders.Add(TEXT("/Game/Nature"));
		for (const char* Piece : Pieces)
		{
			for (const FNaturePiece& P : NaturePieces)
			{
				if (std::string(P.Name) == Piece)
					Kit.HandRoles.Add(FString(PiecePath(P.Name).c_str()), FString(P.Role));
			}
		}
		// Every other mesh of the folder is set aside, so the purposes come from these pieces alone.
		for (const FNaturePiece& P : NaturePieces)
		{
			// Hand roles cover the entire table this way, leaving nothing in the folder to be
			// sorted by its name or size.
			if (!Kit.HandRoles.Contains(FString(PiecePath(P.Name).c_str())))
				Kit.HandRoles.Add(FString(PiecePath(P.Name).c_str()), TEXT("excluded"));
		}
		Kit.Placement = KitTest::ParseObject(Placement.dump());
		ASSERT_TRUE(SaveKitProfile(Kit));
	}

	// This overload has parameters, so it does not override the test framework's SetUp(), which
	// still starts the editor through the base class. It replaces the saved set-up and can be
	// called again within a test.
	void SetUp(const char* Kit, const char* Purpose, double SizeM = 0.0, double Density = 1.0)
	{
		FCitySetup Setup;
		Setup.Kit = FString(Kit);
		Setup.Purpose = FString(Purpose);
		Setup.SizeM = SizeM;
		Setup.Density = Density;
		ASSERT_TRUE(SaveCitySetup(Setup));
	}

	// Returns the full reply with ok, code and message, unlike Forest and Rooms, which hand back
	// an error text separately.
	json Build(const json& Args)
	{
		TSharedPtr<FJsonObject> Object = KitTest::ParseObject(Args.dump());
		return KitTest::ToJson(HandleBuildWithKit(Object).ToJson());
	}

	// The (x, y) of the first planted instance of the mesh.
	std::pair<double, double> FirstPlant(const char* Mesh)
	{
		const auto Placed = Foliage();
		// NaN is not equal to itself and is near nothing, so a build that planted nothing fails
		// the equality and distance checks instead of matching another empty build.
		if (!Placed.count(Mesh) || Placed.at(Mesh).empty())
			return {NAN, NAN};
		return {Placed.at(Mesh)[0].Location.X, Placed.at(Mesh)[0].Location.Y};
	}
};

// Only the oak has an entry. A bush in the same kit keeps its default density.
const json PlainOak = Scatter("taught", {Species("SM_Oak", Plain(1.0))});
} // namespace

TEST_F(BuildWithKit, PurposesAreResolvedAndRefusedWithTheirTexts)
{
	Load(json::array({WideGround()}));
	SaveKit("Woods", {"SM_Oak", "SM_BushA"}, PlainOak);
	SaveKit("Rooms", {"SM_Floor", "SM_Wall", "SM_Table"});
	SaveKit("Bare", {"SM_Fern"});
	struct FCase
	{
		const char* Name;
		const char* SetupKit;
		const char* SetupPurpose;
		json Args;
		json Expected;
	};
	// Replies are compared as text, so the order of the keys here is part of what is checked.
	auto Error = [](const char* Code, const char* Message) { return json({{"ok", false}, {"code", Code}, {"message", Message}}); };
	// Blanks around the purpose and its case are ignored for the check: " city " is refused as
	// city, and "Station" is recognised as station. With Bare, neither the arguments, the set-up
	// nor the kit names a purpose, which leaves the gap before the colon in the message.
	const FCase Cases[] = {
		{"city asked", "Woods", "", {{"purpose", " city "}}, Error("bad_args", "A city is built with build_pcg_city.")},
		{"no purposes, no set-up purpose", "Bare", "", json::object(), Error("bad_args", "Unknown purpose : nature, station, interior or dressing.")},
		{"unknown word", "Woods", "", {{"purpose", "forest"}}, Error("bad_args", "Unknown purpose forest: nature, station, interior or dressing.")},
		{"station missing", "Woods", "", {{"purpose", "Station"}}, Error("bad_args", "This kit has no track pieces (manifest.purposes has no station).")},
		{"interior missing", "Woods", "", {{"purpose", "interior"}}, Error("bad_args", "This kit has no room pieces (manifest.purposes has no interior).")},
		{"nature missing",
			"Rooms",
			"",
			{{"purpose", "nature"}},
			Error("bad_args", "This kit has no trees, bushes, rocks or grass (manifest.purposes has no nature).")},
		// Dressing is never checked against the kit: its builder answers.
		{"dressing runs for any kit", "Woods", "", {{"purpose", "dressing"}}, Error("failed", "The kit has no props to dress with (analyze_kit: props).")},
		{"no kit", "", "", json::object(), Error("not_found", "Pass folder (e.g. /Game/MyKit), folders or kit; no kit is active in the Corvantis panel.")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Saving the set-up happens outside ExpectRefused, so only the refused build itself is
		// measured.
		SetUp(Case.SetupKit, Case.SetupPurpose);
		ExpectRefused([&](std::string* Text) { *Text = Build(Case.Args).dump(); }, Case.Expected.dump());
	}

	// A set-up purpose the kit lacks gives the kit's first purpose; letters are kept as given.
	SetUp("Woods", "interior");
	const json Built = ExpectOneUndoStep([&] { return Build(json::object()); }, "Corvantis: build a forest");
	EXPECT_EQ(Built["purpose"], "nature");
	EXPECT_EQ(Built["kit"], "Woods");
	EXPECT_EQ(Built["ok"], true);
	EXPECT_EQ(Built["next"],
		"Done in one undo step, as foliage: the user paints or erases it with the Foliage tool. Tell them how much of each came out (kit_instances_by_layer) and where; building again replaces the kit's plants inside the zone.");
	EXPECT_EQ(Build({{"purpose", "NATURE"}})["purpose"], "NATURE");
}

TEST_F(BuildWithKit, NatureOptionsComeFromTheWordsTheNumbersAndTheSetUp)
{
	Load(json::array({WideGround()}));
	SaveKit("Woods", {"SM_Oak", "SM_BushA"}, Scatter("taught", {Species("SM_Oak", Plain(1.0)), Species("SM_BushA", Plain(0.0))}));
	// The size of 0 leaves the forest's own 100 m square in force, while the density of 0.7
	// applies whenever the arguments give none.
	SetUp("Woods", "nature", 0.0, 0.7);
	struct FCase
	{
		json Args;
		int Trees;
	};
	// A 100 m square of a species of density 1: a hundred pieces per unit of density.
	const FCase Cases[] = {
		{json::object(), 70},
		{{{"density", "more"}}, 180},
		{{{"density", "LESS"}}, 50},
		{{{"density", "kit"}}, 100},
		{{{"density", "0.3"}}, 30},
		{{{"density", "thick"}}, 5},
		{{{"density", "more"}, {"density_scale", 12}}, 500},
		{{{"density_scale", 0}}, 5},
		{{{"size_m", 50}}, 18},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Args.dump());
		const json Result = Build(Case.Args);
		EXPECT_EQ(Result["kit_instances_by_layer"]["trees"], Case.Trees);
	}

	// The centre only with both x and y; the seed rounded halves up, within the int32 range. Each
	// build starts from the bare ground, so the first plant is the build's own. (Loading the fixture
	// again would make new meshes, each wanting a foliage type of its own.)
	auto PlantOf = [&](const json& Args)
	{
		// Removes the foliage actors but keeps the loaded meshes, so Foliage lists only what the
		// next build plants.
		for (TActorIterator<AInstancedFoliageActor> It(World()); It; ++It)
			World()->StandInRemoveFromLevel(*It);
		const json Result = Build(Args);
		EXPECT_EQ(Result["ok"], true) << Result.dump();
		return FirstPlant("SM_Oak");
	};
	EXPECT_NEAR(PlantOf({{"x", 30000}, {"y", 0}}).first, 30000.0, 5000.0);
	// With y missing, x is dropped too and the square stays around the origin; 5000 is half of its
	// 100 m.
	EXPECT_NEAR(PlantOf({{"x", 30000}}).first, 0.0, 5000.0);
	auto Seeded = [&](const json& Seed) { return PlantOf({{"seed", Seed}}); };
	EXPECT_EQ(Seeded(2.5), Seeded(3));
	// Halves go up towards the larger number, not away from zero, so -2.5 becomes -2.
	EXPECT_EQ(Seeded(-2.5), Seeded(-2));
	EXPECT_NE(Seeded(-2.5), Seeded(-3));
	EXPECT_EQ(Seeded(1e12), Seeded(2147483647));
	EXPECT_EQ(Seeded(-1e12), Seeded(-2147483648.0));
	// A seed that is not a number falls back to the default, 7. The next check shows that another
	// seed does move the first plant, so the equalities above are not met by chance.
	EXPECT_EQ(Seeded("x"), Seeded(7));
	EXPECT_NE(Seeded(8), Seeded(7));
}

TEST_F(BuildWithKit, StationAndRoomSizesComeFromTheSetUp)
{
	Load(json::array({WideGround()}));
	SaveKit("Rooms", {"SM_Floor", "SM_Wall", "SM_Table"});
	struct FCase
	{
		double SizeM;
		json Args;
		const char* Room;
	};
	// A set-up size of 1500 is too large for a room and is ignored, not cut to the 60 m limit, so
	// the default of 10 m returns. A room_m argument goes before the set-up size.
	const FCase Cases[] = {
		{1500, json::object(), "a 10 x 6 m room in front of the camera (no room drawn)"},
		{40, json::object(), "a 40 x 24 m room in front of the camera (no room drawn)"},
		{40, {{"room_m", 20}}, "a 20 x 12 m room in front of the camera (no room drawn)"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.SizeM);
		SetUp("Rooms", "interior", Case.SizeM);
		const json Result = Build(Case.Args);
		EXPECT_EQ(Result["room"], Case.Room);
		EXPECT_EQ(Result["purpose"], "interior");
		EXPECT_EQ(Result["from"], "default");
	}
}

TEST_F(BuildWithKit, StationLengthComesFromTheSetUpAndThePanelsBuildReplacesWithoutOne)
{
	Load(json::array({WideGround()}));
	SaveKit("Rails", {"SM_Track"});
	SetUp("Rails", "station", 1500);
	json Result = Build(json::object());
	EXPECT_EQ(Result["line"], "a straight 1500 m track in front of the camera (no track drawn)");
	EXPECT_EQ(Result["purpose"], "station");
	// Beyond 2000 m the set-up size is no length; an argument beyond it counts as 2000 m.
	SetUp("Rails", "station", 2500);
	EXPECT_EQ(Build(json::object())["line"], "a straight 120 m track in front of the camera (no track drawn)");
	EXPECT_EQ(Build({{"length_m", 1e9}})["line"], "a straight 2000 m track in front of the camera (no track drawn)");

	// Without a set-up file: the kit's first purpose, 120 m, replacing the earlier station.
	std::remove(TCHAR_TO_UTF8(*GetCitySetupPath()));
	// The kit has to be named in the arguments now, because the file that made it active is gone.
	Result = ExpectOneUndoStep([&] { return Build({{"kit", "Rails"}}); }, "Corvantis: build a station");
	EXPECT_EQ(Result["line"], "a straight 120 m track in front of the camera (no track drawn)");
	// Four stations were built before this one, yet only one is replaced: each build had already
	// removed the one before it.
	EXPECT_EQ(Result["replaced"], 1);
	EXPECT_EQ(Result["next"],
		"Done in one undo step, on the actor Norwenthal_Station (Outliner Norwenthal/Station). Tell the user what came out by layer and where it came from (from: learned from the kit's examples, taught, or defaults by kind). Building again replaces it. Pieces at a wrong side or height: build_kit_sample shows a stretch to fix and learn from.");
}
