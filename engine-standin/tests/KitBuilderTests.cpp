// The street dressing and station builders, called directly on small fixture levels in the
// in-process editor: where they build, what they plan, the one actor they leave and the undo step.
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "Tools/Kit/Build/CorvantisDressingBuilder.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/Build/CorvantisStationBuilder.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SplineComponent.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "EngineUtils.h"
#include "GameFramework/WorldSettings.h"
#include "LevelEditorViewport.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <map>

using namespace TestSupport;
using KitTest::json;

namespace
{
constexpr double Pi = 3.141592653589793238462643383279502884197169399;

// Kit pieces as the fixture makes them: sizes in cm, pivots at the bottom.
struct FPieceSpec
{
	// The bare asset name, which Path doubles into the package.asset form that rules and layouts
	// use.
	const char* Name;
	double X, Y, Z;
	// The part a piece plays, such as "structure:track" or "prop:street". MakeKit hands it to the
	// kit; Load leaves it out, so the level's assets know nothing of roles.
	const char* Role;
};
// MakeKit and Load both read this table, so a kit and the assets in the level agree on sizes. Many
// expected numbers below rest on these sizes: change one and the literals must be worked out
// again. SM_Stub differs from SM_Post only by its name and its height, and the host test relies on
// that height.
const FPieceSpec Pieces[] = {
	{"SM_Post", 20, 20, 200, "facade_module:wall"},
	{"SM_Stub", 20, 20, 149, "facade_module:wall"},
	{"SM_BigProp", 300, 300, 300, "prop"},
	{"SM_Barrel", 60, 60, 100, "prop:dressing"},
	{"SM_Crate", 80, 80, 80, "prop"},
	{"SM_Track", 600, 300, 40, "structure:track"},
	{"SM_Rail", 100, 300, 40, "structure:track"},
	{"SM_Platform", 800, 400, 100, "structure:platform"},
	{"SM_Pillar", 50, 50, 450, "structure:pillar"},
	{"SM_Canopy", 800, 400, 30, "structure:canopy"},
	{"SM_Edge", 800, 60, 20, "structure:edge"},
	{"SM_Stair", 300, 200, 300, "structure:stair"},
	{"SM_Bench", 150, 50, 80, "prop:street"},
	{"SM_Bin", 50, 50, 100, "prop:street"},
	{"SM_Lost", 100, 100, 100, "structure:track"},
};

// The full object path, as in "/Game/Kit/SM_Post.SM_Post".
std::string Path(const char* Name)
{
	return std::string("/Game/Kit/") + Name + "." + Name;
}

// Meshes land in the order of Names, not of the table, and tests of default rules and layouts
// depend on that order. A name that is not in the table is skipped without a failure.
FKit MakeKit(std::initializer_list<const char*> Names)
{
	FKit Kit;
	Kit.Name = TEXT("Builders");
	for (const char* Name : Names)
	{
		for (const FPieceSpec& Piece : Pieces)
		{
			if (std::string(Piece.Name) == Name)
				Kit.Meshes.Add(KitTest::MakeMesh({Piece.Name, Piece.X, Piece.Y, Piece.Z, "", Piece.Role}));
		}
	}
	return Kit;
}

// A collision slab 100 cm thick and 1 km square whose upper face lies at Top. It is no mesh of the
// kit, so it carries pieces without ever counting as a host.
json Ground(double Top = 0.0)
{
	return {{"class", "Actor"}, {"label", "Ground"}, {"collision_box", {{"min", {-50000, -50000, Top - 100}}, {"max", {50000, 50000, Top}}}}};
}

// The piece stands with its pivot at height 0. The label comes from the mesh alone, so several
// hosts of one mesh share it and Labelled returns them together.
json Host(const char* Mesh, double X, double Y, std::vector<std::string> Tags = {})
{
	return {{"class", "StaticMeshActor"},
		{"label", std::string("Host_") + Mesh},
		{"mesh", std::string("/Game/Kit/") + Mesh},
		{"location", {X, Y, 0}},
		{"tags", Tags}};
}

// The spline is linear, so its length is the sum of the straight distances between the points, and
// tests can count pieces from the coordinates.
json SplineActor(const char* Tag, std::vector<std::array<double, 3>> Points, bool bClosed)
{
	json P = json::array();
	for (const auto& Point : Points)
		P.push_back({Point[0], Point[1], Point[2]});
	return {{"class", "Actor"}, {"label", std::string("Line_") + Tag}, {"tags", {Tag}}, {"spline", {{"points", P}, {"linear", true}, {"closed", bClosed}}}};
}

json SquareZone(double X0, double Y0, double X1, double Y1)
{
	return SplineActor("CorvantisCityArea", {{X0, Y0, 0}, {X1, Y0, 0}, {X1, Y1, 0}, {X0, Y1, 0}}, true);
}

// The list is copied into an explicit array so that an empty one stays [] instead of becoming
// null.
json Rules(const std::vector<json>& List)
{
	json Array = json::array();
	for (const json& Item : List)
		Array.push_back(Item);
	return {{"rules", Array}};
}

// A host starting with '*' stays the wildcard for any host mesh; another name becomes a full path,
// the form in which hosts are matched.
json Rule(const char* Prop, const char* Host, double Radius, double Share)
{
	return {{"prop", Path(Prop)}, {"host", Host[0] == '*' ? std::string("*") : Path(Host)}, {"radius_cm", Radius}, {"share", Share}};
}

// One piece in world space, used both for what the level holds and for what a test works out
// itself.
struct FPlaced
{
	FVector Location;
	FRotator Rotation;
};

class KitBuilders : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }
	// The global pointer may refer to the Viewport member, which dies with this fixture object, so
	// it is cleared before the next test can follow it.
	void TearDown() override
	{
		GCurrentLevelEditingViewportClient = nullptr;
		FPluginTest::TearDown();
	}

	// A level of just these actors: the ones an earlier load of the same test left go first.
	void Load(const json& Actors, std::initializer_list<const char*> Unloadable = {})
	{
		// Several tests load more than once, so what stood before must not add hosts or catch
		// traces. World settings stay, as they belong to the level and not to a fixture.
		for (AActor* Actor : World()->StandInGetActors())
		{
			if (Actor != World()->GetWorldSettings())
				World()->StandInRemoveFromLevel(Actor);
		}
		json Assets = json::array();
		for (const FPieceSpec& Piece : Pieces)
		{
			json Asset = {
				{"path", std::string("/Game/Kit/") + Piece.Name}, {"class", "StaticMesh"}, {"size", {Piece.X, Piece.Y, Piece.Z}}, {"pivot", "bottom"}};
			// A name given here is still listed as an asset of the level but fails to load, the
			// state of a mesh that has been lost.
			for (const char* Name : Unloadable)
			{
				if (std::string(Name) == Piece.Name)
					Asset["loads"] = false;
			}
			Assets.push_back(Asset);
		}
		FString Error;
		const json Fixture = {{"map", "Builders"}, {"assets", Assets}, {"actors", Actors}};
		// A fatal assertion leaves just this function: after a failed load the calling test
		// carries on with whatever the level then holds.
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(Fixture.dump().c_str()), Error)) << Utf8(Error);
		// Undo counts and titles start from nothing after a load, so a test can expect exactly the
		// steps of its own builds.
		UE::StandIn::ResetTransactions();
	}

	UWorld* World() { return GEditor->GetEditorWorldContext().World(); }

	// An unknown label gives an empty array, so callers that take element 0 rely on the actor
	// being there.
	TArray<AActor*> Labelled(const char* Label)
	{
		TArray<AActor*> Found;
		for (TActorIterator<AActor> It(World()); It; ++It)
		{
			if (Utf8(It->GetActorLabel()) == Label)
				Found.Add(*It);
		}
		return Found;
	}

	// The world-space instances of one mesh on the single output actor of that label.
	std::vector<FPlaced> Instances(const char* Label, const char* Mesh)
	{
		// With no output actor, or more than one, this records a failure and returns an empty
		// list; fatal assertions cannot be used in a function that returns a value. Once a test
		// has built a second output beside the first, it must count with Labelled instead.
		std::vector<FPlaced> Out;
		TArray<AActor*> Outputs = Labelled(Label);
		EXPECT_EQ(Outputs.Num(), 1);
		if (Outputs.Num() != 1)
			return Out;
		TArray<UInstancedStaticMeshComponent*> Components;
		Outputs[0]->GetComponents(Components);
		for (const UInstancedStaticMeshComponent* Component : Components)
		{
			if (Utf8(Component->GetStaticMesh()->GetName()) != Mesh)
				continue;
			// Index order is kept, because tests compare the list position by position with the
			// planned order.
			for (int32 Index = 0; Index < Component->GetInstanceCount(); ++Index)
			{
				FTransform T;
				// The last argument asks for world space; without it the transform would be
				// relative to the component.
				Component->GetInstanceTransform(Index, T, true);
				Out.push_back({T.GetLocation(), T.Rotator()});
			}
		}
		return Out;
	}

	// Runs the builder and turns its answer into json. A test that expects a refusal passes Error
	// to receive the text.
	json Dress(const FKit& Kit, FDressingBuildOptions Options, std::string* Error = nullptr) { return KitTest::ReadBuild(BuildDressing(Kit, Options), Error); }

	json Station(const FKit& Kit, FStationBuildOptions Options, std::string* Error = nullptr) { return KitTest::ReadBuild(BuildStation(Kit, Options), Error); }

	// The kit is taken by value, so the caller's kit keeps its own placement. The json goes
	// through text because the plugin holds placement as its own parsed object. The whole
	// placement is replaced, not merged.
	static FKit WithPlacement(FKit Kit, const json& Placement)
	{
		Kit.Placement = KitTest::ParseObject(Placement.dump());
		return Kit;
	}

	// Kept as a member so that it outlives the global pointer that LookFrom sets.
	FLevelEditorViewportClient Viewport;
	// Without this call there is no current viewport and builders fall back to the world origin,
	// which most position checks here count on.
	void LookFrom(const FVector& Location, const FRotator& Rotation)
	{
		Viewport.SetViewLocation(Location);
		Viewport.SetViewRotation(Rotation);
		GCurrentLevelEditingViewportClient = &Viewport;
	}
};

// Posts standing one after another, 1000 cm apart, along +X from the origin.
json PostRow(int Count, double StartX = 0.0)
{
	// The ground is part of the row, as props need a surface to stand on.
	json Actors = json::array({Ground()});
	for (int Index = 0; Index < Count; ++Index)
		Actors.push_back(Host("SM_Post", StartX + 1000.0 * Index, 0));
	return Actors;
}

// The struct's own defaults. The spacing test passes these while drawing its reference from seed
// 13, so it holds only as long as the default seed is 13 too.
const FDressingBuildOptions DefaultDressing;
} // namespace

TEST(KitBuilderRules, DressingRulesAreTaughtElseLearnedElseOnePerPlainProp)
{
	const json Taught = {{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "SM_Post", 90, 0.5)})}}}};
	const json Learned = {{"learned", {{"dressing", Rules({Rule("SM_Crate", "*", 10, 0.2), Rule("SM_Barrel", "*", 20, 0.3)})}}}};
	// Holds both lists, so the result shows which one wins: the taught one names only the barrel,
	// the learned one the crate and then the barrel.
	json Both = Taught;
	Both["learned"] = Learned["learned"];
	// The taught entry exists but holds no rules, which must count the same as having none, so the
	// learned list is read.
	json EmptyTaught = Learned;
	EmptyTaught["overrides"] = {{"taught_dressing", {{"rules", json::array()}}}};

	// Default rules are expected in this order, less the post, which is no prop, and the bench,
	// which is a street prop.
	FKit Kit = MakeKit({"SM_Post", "SM_Barrel", "SM_Crate", "SM_Bench", "SM_BigProp"});
	struct FCase
	{
		const char* Name;
		json Placement;
		std::vector<std::string> Props;
		std::string From;
	};
	const FCase Cases[] = {
		{"taught beats learned", Both, {Path("SM_Barrel")}, "taught"},
		{"learned", Learned, {Path("SM_Crate"), Path("SM_Barrel")}, "learned"},
		{"an empty taught list is no list", EmptyTaught, {Path("SM_Crate"), Path("SM_Barrel")}, "learned"},
		// Street props are left to the street rules.
		{"defaults", json::object(), {Path("SM_Barrel"), Path("SM_Crate"), Path("SM_BigProp")}, "default"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Kit.Placement = KitTest::ParseObject(Case.Placement.dump());
		const TArray<FDressingRule> Read = ReadDressingRules(Kit);
		std::vector<std::string> Props;
		for (const FDressingRule& R : Read)
		{
			Props.push_back(Utf8(R.Prop));
			EXPECT_EQ(Utf8(R.From), Case.From);
		}
		EXPECT_EQ(Props, Case.Props);
	}
	// The loop looked at prop and source; here the remaining fields of one taught rule are read
	// back unchanged.
	Kit.Placement = KitTest::ParseObject(Taught.dump());
	const FDressingRule First = ReadDressingRules(Kit)[0];
	EXPECT_EQ(Utf8(First.Host), Path("SM_Post"));
	EXPECT_EQ(First.RadiusCm, 90.0);
	EXPECT_EQ(First.Share, 0.5);
	// A listed rule without host, radius and share falls back to 200 cm and 0.05. Those differ
	// from the 150 cm and 0.04 of the rules made up when nothing is listed, so the two sets of
	// defaults must not be merged.
	Kit.Placement = KitTest::ParseObject(R"({"learned": {"dressing": {"rules": [{"prop": "/Game/Kit/SM_Crate.SM_Crate"}]}}})");
	EXPECT_EQ(ReadDressingRules(Kit)[0].RadiusCm, 200.0);
	EXPECT_EQ(ReadDressingRules(Kit)[0].Share, 0.05);

	// Twenty props of the dressing part give sixteen default rules at radius 150 and share 0.04.
	FKit Many;
	for (int Index = 0; Index < 20; ++Index)
	{
		const std::string Name = "SM_Prop" + std::to_string(Index);
		Many.Meshes.Add(KitTest::MakeMesh({Name.c_str(), 50, 50, 50, "", "prop:dressing"}));
	}
	Many.Meshes.Add(KitTest::MakeMesh({"SM_Roof", 50, 50, 50, "", "prop:rooftop"}));
	// The cap keeps the first sixteen in kit order: the last rule is for SM_Prop15, and props 16
	// to 19 get none.
	const TArray<FDressingRule> Defaults = ReadDressingRules(Many);
	ASSERT_EQ(Defaults.Num(), 16);
	EXPECT_EQ(Utf8(Defaults[15].Prop), "/Game/Kit/SM_Prop15.SM_Prop15");
	EXPECT_EQ(Utf8(Defaults[0].Host), "*");
	EXPECT_EQ(Defaults[0].RadiusCm, 150.0);
	EXPECT_EQ(Defaults[0].Share, 0.04);
}

TEST_F(KitBuilders, GetActorSplineComponentFindsTheFirstSpline)
{
	Load({Host("SM_Post", 0, 0), SplineActor("CorvantisTrack", {{0, 0, 0}, {100, 0, 0}}, false)});
	EXPECT_EQ(GetActorSplineComponent(nullptr), nullptr);
	EXPECT_EQ(GetActorSplineComponent(Labelled("Host_SM_Post")[0]), nullptr);
	AActor* Line = Labelled("Line_CorvantisTrack")[0];
	USplineComponent* First = Line->FindComponentByClass<USplineComponent>();
	// Added after the fixture's own spline, so a lookup that took the latest component would
	// return this one.
	USplineComponent* Second = NewObject<USplineComponent>(Line, FName(TEXT("Second")), RF_Transactional);
	Line->AddInstanceComponent(Second);
	EXPECT_EQ(GetActorSplineComponent(Line), First);
}

TEST_F(KitBuilders, DressingHostsAreKitPiecesInTheZoneThatAreNotPropsOrEarlierOutput)
{
	// Of these, just the posts at (0, 0) and (-4999, 4999) count. The stub has a wall role and
	// lies inside the square, but at 149 cm it is too low to be a host; the tagged posts are
	// samples or earlier dressing.
	json Actors = json::array({Ground(),
		Host("SM_Post", 0, 0),
		Host("SM_Stub", 1000, 0),
		Host("SM_BigProp", 2000, 0),
		Host("SM_Post", 3000, 0, {"NorwenthalSample"}),
		Host("SM_Post", 4000, 0, {"NorwenthalDressingProps"}),
		// The square is 100 m wide about the origin: its edge is outside.
		Host("SM_Post", 5000, 0),
		Host("SM_Post", 0, -5000),
		Host("SM_Post", -4999, 4999)});
	Load(Actors);
	// Instances of an instanced component host one by one.
	AActor* Instanced = World()->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
	// The component is built by hand in the order the engine needs: mesh first, then root and
	// registration, then instances, so that their world positions are worked out against a placed
	// component.
	UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Instanced, FName(TEXT("Posts")), RF_Transactional);
	Component->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Kit/SM_Post.SM_Post")));
	Instanced->SetRootComponent(Component);
	Instanced->AddInstanceComponent(Component);
	Component->RegisterComponent();
	// The final true marks the transforms as world space. The instance at y 9000 lies beyond the
	// 5000 cm half width, so two of the three count.
	Component->AddInstances({FTransform(FVector(0, 2000, 0)), FTransform(FVector(0, 3000, 0)), FTransform(FVector(0, 9000, 0))}, false, true);

	const FKit Kit = WithPlacement(
		MakeKit({"SM_Post", "SM_Stub", "SM_BigProp", "SM_Barrel"}), {{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "*", 100, 1.0)})}}}});
	const json Result = Dress(Kit, DefaultDressing);
	// Two single posts and two instances: 2 + 2 = 4.
	EXPECT_EQ(Result["hosts_seen"], 4);
	EXPECT_EQ(Result["zone"], "what stands within a 100 m square in front of the camera (no zone drawn)");
	EXPECT_EQ(Result["from"], "taught");

	// A rule for one host mesh leaves the others without rules: they are no hosts.
	const FKit Narrow = WithPlacement(
		MakeKit({"SM_Post", "SM_Stub", "SM_BigProp", "SM_Barrel"}), {{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "SM_Stub", 100, 1.0)})}}}});
	std::string Error;
	// The posts have no rule here, and the stub, which has one, is too low to be a host. Nothing
	// is left, and the build refuses.
	Dress(Narrow, DefaultDressing, &Error);
	EXPECT_EQ(Error, "Nothing of the kit stands in that zone to dress: build something there first (a city, a station, rooms), or place pieces by hand.");
}

TEST_F(KitBuilders, DrawnZonesReplaceTheSquareAndLinesThatEncloseNothingAreNoZones)
{
	// The posts at x 0 and x 3000 each stand in a drawn square. The one at 1500 is ringed by a
	// track, which is no area, and the one at 20000 is outside everything. Two hosts remain, and
	// the origin square plays no part once a zone is drawn.
	json Actors = json::array({Ground(),
		Host("SM_Post", 0, 0),
		Host("SM_Post", 3000, 0),
		Host("SM_Post", 1500, 0),
		Host("SM_Post", 20000, 0),
		SquareZone(-500, -500, 500, 500),
		SquareZone(2500, -500, 3500, 500),
		// Two points 60 cm apart sample to two points; a long straight line encloses nothing.
		SplineActor("CorvantisCityArea", {{1500, 0, 0}, {1560, 0, 0}}, false),
		SplineActor("CorvantisCityArea", {{1000, 0, 0}, {2000, 0, 0}}, false),
		// Not an area: a track around the middle post.
		SplineActor("CorvantisTrack", {{1000, -500, 0}, {2000, -500, 0}, {2000, 500, 0}, {1000, 500, 0}}, true)});
	Load(Actors);
	const FKit Kit = WithPlacement(MakeKit({"SM_Post", "SM_Barrel"}), {{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "*", 100, 1.0)})}}}});
	const json Result = Dress(Kit, DefaultDressing);
	// Four splines carry the area tag, yet the two that enclose nothing are left out of the count.
	EXPECT_EQ(Result["zone"], "2 drawn zones");
	EXPECT_EQ(Result["hosts_seen"], 2);
	// Sorted by name, "zone" would come after "by_mesh" and "instances", so finding it first shows
	// that the result keeps the order in which it was written.
	EXPECT_EQ(json(Result.begin().key()), "zone");
}

TEST_F(KitBuilders, DressingPlansWhatAnIndependentReferenceOfTheDrawsPlans)
{
	// The order matters: hosts are visited as they were loaded, and each visit moves the random
	// stream on.
	const std::vector<std::pair<double, double>> Posts = {{0, 0}, {1000, 0}, {0, 1000}, {-2000, 300}};
	json Actors = json::array({Ground()});
	for (const auto& P : Posts)
		Actors.push_back(Host("SM_Post", P.first, P.second));
	Load(Actors);
	struct FRef
	{
		const char* Prop;
		double Radius, Share, BottomX, BottomY;
	};
	// Rules under the host's own path come before those for any host.
	const FRef Own{"SM_Crate", 60, 0.7, 0, 0};
	// The taught list below names this rule first, yet the loop tries Own first, because the
	// builder sorts rules for the host's own mesh ahead of "*".
	const FRef Any{"SM_Barrel", 100, 0.5, 0, 0};
	const FKit Kit = WithPlacement(MakeKit({"SM_Post", "SM_Barrel", "SM_Crate"}),
		{{"overrides", {{"taught_dressing", Rules({Rule(Any.Prop, "*", Any.Radius, Any.Share), Rule(Own.Prop, "SM_Post", Own.Radius, Own.Share)})}}}});
	FDressingBuildOptions Options;
	Options.Seed = 13;
	// Density multiplies each share. The crate gets 0.7 * 1.5 = 1.05, which a draw below 1 cannot
	// miss, and the barrel 0.5 * 1.5 = 0.75, so both the certain and the chancy case occur.
	Options.Density = 1.5;
	const json Result = Dress(Kit, Options);

	// Reproduces the builder's draws from the same seed. The sequence per rule is share, angle,
	// distance, yaw: a missed share uses one draw, a prop that is too near uses three and a placed
	// one four. Adding or moving one draw in the builder shifts everything planned after it.
	FReferenceStream Stream(13);
	std::map<std::string, std::vector<FPlaced>> Expected;
	std::vector<std::pair<double, double>> Planned;
	int Hosts = 0;
	for (const auto& P : Posts)
	{
		bool bDressed = false;
		for (const FRef* R : {&Own, &Any})
		{
			if (!(Stream.Draw() < R->Share * Options.Density))
				continue;
			const double Angle = Stream.Draw() * 2.0 * Pi;
			// The host's radius of 7 cm, a fixed clearance of 20 cm, then a random part. For the
			// barrel, radius 100, this spans 27 to 107 cm from the post's centre; for the crate,
			// radius 60, it spans 27 to 67 cm.
			const double Distance = 7.0 + 20.0 + Stream.Draw() * (std::max(R->Radius, 40.0) - 20.0);
			const double X = P.first + Distance * std::cos(Angle), Y = P.second + Distance * std::sin(Angle);
			bool bNear = false;
			// Compares squared distances, 6400 being 80 squared. Planned holds the props of both
			// rules and of earlier hosts, so the spacing applies across meshes and across hosts.
			for (const auto& Q : Planned)
				bNear = bNear || (Q.first - X) * (Q.first - X) + (Q.second - Y) * (Q.second - Y) < 6400.0;
			// The prop is dropped without a second try and before its yaw is drawn.
			if (bNear)
				continue;
			Planned.push_back({X, Y});
			Expected[R->Prop].push_back({FVector(X, Y, 0.0), FRotator(0, Stream.Draw() * 360.0, 0)});
			bDressed = true;
		}
		// A host with both a crate and a barrel counts once.
		Hosts += bDressed ? 1 : 0;
	}
	EXPECT_EQ(Result["instances"], Planned.size());
	EXPECT_EQ(Result["hosts_dressed"], Hosts);
	EXPECT_EQ(Result["kit_instances_by_layer"], json({{"props", Planned.size()}}));
	// Guards against an empty or nearly empty plan, which would let the comparisons below pass
	// without checking much.
	ASSERT_GT(Planned.size(), 2u);
	for (const auto& Entry : Expected)
	{
		SCOPED_TRACE(Entry.first);
		const std::vector<FPlaced> Got = Instances("Norwenthal_Dressing", Entry.first.c_str());
		ASSERT_EQ(Got.size(), Entry.second.size());
		// The result names meshes by their short names, not by their paths.
		EXPECT_EQ(Result["by_mesh"][Entry.first], Entry.second.size());
		for (size_t Index = 0; Index < Got.size(); ++Index)
		{
			EXPECT_NEAR(Got[Index].Location.X, Entry.second[Index].Location.X, 1e-6);
			EXPECT_NEAR(Got[Index].Location.Y, Entry.second[Index].Location.Y, 1e-6);
			EXPECT_NEAR(Got[Index].Location.Z, 0.0, 1e-6);
			// Yaw is drawn from 0 to 360 but read back from a transform as -180 to 180. A drawn
			// 270 returns as -90; the difference of -360 normalizes to 0.
			EXPECT_NEAR(FRotator::NormalizeAxis(Got[Index].Rotation.Yaw - Entry.second[Index].Rotation.Yaw), 0.0, 1e-6);
		}
	}
}

TEST_F(KitBuilders, DressingKeepsPropsEightyCentimetresApartAndWithinTheirRadius)
{
	// The first post's prop lands at C1; the second post stands so that its prop would land Gap cm
	// east of C1 (the draws come from the reference stream).
	for (const double Gap : {79.0, 81.0})
	{
		SCOPED_TRACE(Gap);
		// The draws thrown away are, in order, the first share, the first yaw and the second
		// share. Angle and distance are kept for both props, and 80 is the radius of 100 less the
		// clearance of 20.
		FReferenceStream Stream(13);
		Stream.Draw();
		const double A1 = Stream.Draw() * 2.0 * Pi, D1 = 27.0 + Stream.Draw() * 80.0;
		Stream.Draw();
		Stream.Draw();
		const double A2 = Stream.Draw() * 2.0 * Pi, D2 = 27.0 + Stream.Draw() * 80.0;
		const double C1X = D1 * std::cos(A1), C1Y = D1 * std::sin(A1);
		// Solved backwards: the second prop lands at H2 + D2 * (cos A2, sin A2), so H2 is the
		// wanted spot, C1 moved Gap east, less that offset.
		const double H2X = C1X + Gap - D2 * std::cos(A2), H2Y = C1Y - D2 * std::sin(A2);
		// Neither trace may meet the other post.
		ASSERT_GT(std::hypot(H2X - C1X, H2Y - C1Y), 20.0);
		// A post is 20 cm square, so its corner is about 14.1 cm from its centre; beyond 20 cm a
		// trace straight down misses it and meets the ground.
		ASSERT_GT(std::hypot(C1X + Gap, C1Y), 20.0);
		Load(json::array({Ground(), Host("SM_Post", 0, 0), Host("SM_Post", H2X, H2Y)}));
		const FKit Kit = WithPlacement(MakeKit({"SM_Post", "SM_Barrel"}), {{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "*", 100, 1.0)})}}}});
		const json Result = Dress(Kit, DefaultDressing);
		// At 79 cm the second prop is too near and is dropped, leaving its post undressed. At 81
		// cm both stand.
		EXPECT_EQ(Result["instances"], Gap < 80.0 ? 1 : 2);
		EXPECT_EQ(Result["hosts_dressed"], Gap < 80.0 ? 1 : 2);
	}

	// A radius under 40 cm counts as 40: every prop stands 20 to 40 cm beyond the host's radius (7 cm).
	Load(PostRow(30));
	const FKit Kit = WithPlacement(MakeKit({"SM_Post", "SM_Barrel"}), {{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "*", 10, 1.0)})}}}});
	FDressingBuildOptions Wide;
	// The thirtieth post stands at x 29000. A square of 700 m reaches 35000 cm from the origin and
	// takes in the whole row.
	Wide.SizeM = 700;
	Dress(Kit, Wide);
	const std::vector<FPlaced> Props = Instances("Norwenthal_Dressing", "SM_Barrel");
	ASSERT_EQ(Props.size(), 30u);
	double Farthest = 0.0;
	for (size_t Index = 0; Index < Props.size(); ++Index)
	{
		// Instance N belongs to post N, because a share of 1 dresses every post and props of posts
		// 10 m apart cannot crowd each other.
		const double Distance = std::hypot(Props[Index].Location.X - 1000.0 * Index, Props[Index].Location.Y);
		EXPECT_GE(Distance, 27.0 - 1e-9);
		EXPECT_LE(Distance, 47.0 + 1e-9);
		Farthest = std::max(Farthest, Distance);
	}
	// With the radius of 10 taken as it is, no prop could pass 27 cm. One beyond 40 shows that the
	// radius was raised.
	EXPECT_GT(Farthest, 40.0);
}

TEST_F(KitBuilders, DressingFailsWithItsFourTextsAndLeavesTheLevelAlone)
{
	const FKit Kit = WithPlacement(MakeKit({"SM_Post", "SM_Barrel"}), {{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "*", 100, 1.0)})}}}});
	struct FCase
	{
		const char* Name;
		json Actors;
		FKit Kit;
		bool bNoWorld;
		const char* Error;
	};
	// Each case fails at a later stage than the one before: the editor, the rules, the hosts, then
	// the placing. The row starting at x 6000 lies past the 5000 cm half width. For the ground,
	// the host's centre at 100 less 5000 gives -4900 as the lowest height found.
	const FCase Cases[] = {
		{"no world", PostRow(1), Kit, true, "Unreal Editor is not ready."},
		{"no props", PostRow(1), MakeKit({"SM_Post", "SM_Bench"}), false, "The kit has no props to dress with (analyze_kit: props)."},
		{"no host",
			PostRow(2, 6000),
			Kit,
			false,
			"Nothing of the kit stands in that zone to dress: build something there first (a city, a station, rooms), or place pieces by hand."},
		// The ground lies just below the window of 50 m under the host's centre (1 m up).
		{"no ground",
			json::array({Ground(-4901), Host("SM_Post", 0, 0)}),
			Kit,
			false,
			"No prop found room next to what stands there (or the ground under it): try more amount, or another zone."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Load(Case.Actors);
		const FString Before = World()->StandInDescribeLevels();
		const int32 Notices = GEngine->StandInGetLevelActorListChangedCount();
		// Taken before the context is emptied, since World() reads that context and could not give
		// the world back.
		UWorld* Editor = World();
		if (Case.bNoWorld)
			GEditor->GetEditorWorldContext().SetCurrentWorld(nullptr);
		std::string Error;
		const json Result = Dress(Case.Kit, DefaultDressing, &Error);
		// Put back before the checks, which go through World() again.
		GEditor->GetEditorWorldContext().SetCurrentWorld(Editor);
		EXPECT_EQ(Error, Case.Error);
		// A refused build must not tell the editor that its list of actors changed, nor leave an
		// undo step.
		EXPECT_EQ(GEngine->StandInGetLevelActorListChangedCount(), Notices);
		EXPECT_LE(Result.size(), 1u);
		EXPECT_EQ(World()->StandInDescribeLevels(), Before);
		EXPECT_EQ(UE::StandIn::GetUndoCount(), 0);
	}
	// Just inside the window the prop stands.
	Load(json::array({Ground(-4899), Host("SM_Post", 0, 0)}));
	// The ground is now 2 cm higher than in the failing case, at -4899 against a limit of -4900.
	EXPECT_EQ(Dress(Kit, DefaultDressing)["instances"], 1);
}

TEST_F(KitBuilders, DressingReplacesItsEarlierOutputInOneUndoStepAndRebuildsAtTheSameHeights)
{
	Load(PostRow(6));
	const FKit Kit = WithPlacement(MakeKit({"SM_Post", "SM_Barrel", "SM_Crate"}),
		{{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "*", 100, 1.0), Rule("SM_Crate", "*", 100, 0.5)})}}}});
	// Snapshots of the whole level are compared as text, so undo has to restore everything they
	// describe, not just the number of actors.
	const FString Empty = World()->StandInDescribeLevels();
	const int32 Notices = GEngine->StandInGetLevelActorListChangedCount();
	const json First = Dress(Kit, DefaultDressing);
	// One notice for the whole build, however many instances it places.
	EXPECT_EQ(GEngine->StandInGetLevelActorListChangedCount(), Notices + 1);
	EXPECT_EQ(First["replaced"], 0);
	EXPECT_EQ(First["placed_as"], "Norwenthal_Dressing (Outliner Norwenthal/Dressing)");
	ASSERT_EQ(UE::StandIn::GetUndoTitles().Num(), 1);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles()[0]), "Corvantis: dress the level");
	AActor* Output = Labelled("Norwenthal_Dressing")[0];
	EXPECT_EQ(Output->GetFolderPath(), FName(TEXT("Norwenthal/Dressing")));
	// The host test tags a post with this same name to show that earlier output is not dressed
	// again.
	EXPECT_EQ(Output->Tags, TArray<FName>{FName(TEXT("NorwenthalDressingProps"))});
	EXPECT_EQ(Utf8(Output->GetRootComponent()->GetName()), "Root");
	EXPECT_TRUE(Output->GetRootComponent()->HasAnyFlags(RF_Transactional));
	const std::vector<FPlaced> Props = Instances("Norwenthal_Dressing", "SM_Barrel");
	const FString Dressed = World()->StandInDescribeLevels();

	// In place, the props stand on the ground again, not on the props they replace.
	const json Second = Dress(Kit, DefaultDressing);
	// Seed and hosts are unchanged, so the second plan equals the first. Had the old props still
	// been in the way of the traces, heights could differ.
	EXPECT_EQ(Second["replaced"], 1);
	EXPECT_EQ(Labelled("Norwenthal_Dressing").Num(), 1);
	const std::vector<FPlaced> Again = Instances("Norwenthal_Dressing", "SM_Barrel");
	ASSERT_EQ(Again.size(), Props.size());
	for (size_t Index = 0; Index < Props.size(); ++Index)
		EXPECT_EQ(Again[Index].Location.Z, Props[Index].Location.Z);
	EXPECT_EQ(First["by_mesh"], Second["by_mesh"]);

	// Each build is one undo step that puts the level back exactly.
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(World()->StandInDescribeLevels(), Dressed);
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(World()->StandInDescribeLevels(), Empty);
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	EXPECT_EQ(World()->StandInDescribeLevels(), Dressed);

	FDressingBuildOptions Keep;
	// The redone output is still there, so building without replacing leaves two actors of the
	// same label.
	Keep.bReplace = false;
	EXPECT_EQ(Dress(Kit, Keep)["replaced"], 0);
	EXPECT_EQ(Labelled("Norwenthal_Dressing").Num(), 2);
}

TEST_F(KitBuilders, DressingInstancesOfAMeshThatDoesNotLoadStayCounted)
{
	Load(PostRow(4));
	// The crate measures (its bounds are cached) but fails to load when the output is made.
	const FKit Kit = WithPlacement(MakeKit({"SM_Post", "SM_Barrel", "SM_Crate"}),
		{{"overrides", {{"taught_dressing", Rules({Rule("SM_Barrel", "*", 100, 1.0), Rule("SM_Crate", "*", 100, 1.0)})}}}});
	// Has to come before loading is made to fail: planning needs the crate's size, and this call
	// stores it while the mesh can still be read.
	GetMeshBounds(FString(Path("SM_Crate").c_str()));
	UE::StandIn::SetAssetLoadFails(TEXT("/Game/Kit/SM_Crate.SM_Crate"), true);
	const json Result = Dress(Kit, DefaultDressing);
	UE::StandIn::SetAssetLoadFails(TEXT("/Game/Kit/SM_Crate.SM_Crate"), false);
	EXPECT_EQ(Result["by_mesh"], json({{"SM_Barrel", Instances("Norwenthal_Dressing", "SM_Barrel").size()}}));
	// The total and the layer count what was planned, while by_mesh counts what was really placed.
	// The gap between them is the crates that had no mesh.
	EXPECT_GT(Result["instances"].get<size_t>(), Instances("Norwenthal_Dressing", "SM_Barrel").size());
	EXPECT_EQ(Result["instances"], Result["kit_instances_by_layer"]["props"]);
}

// ---------------------------------------------------------------------------------------------
// Station

namespace
{
// A taught layout with one track mesh, its step in cm and the pieces along it. An empty Items
// still gives a valid layout that lays just the track.
json TaughtTrack(const char* Track, double Step, json Items)
{
	return {{"overrides", {{"taught_sequences", {{"track", Path(Track)}, {"track_step_cm", Step}, {"track_yaw", 0}, {"items", Items}}}}}};
}

// LengthM is in metres. Zero asks for the default, which the tests below see as 120 m, and a drawn
// track sets its own length.
FStationBuildOptions Length(double LengthM, bool bReplace = true)
{
	FStationBuildOptions Options;
	Options.LengthM = LengthM;
	Options.bReplace = bReplace;
	return Options;
}

// Rounded to a thousandth of a cm so that lists can be compared for equality in spite of floating
// point noise.
std::vector<double> Xs(const std::vector<FPlaced>& Placed)
{
	std::vector<double> Out;
	for (const FPlaced& P : Placed)
		Out.push_back(std::round(P.Location.X * 1000.0) / 1000.0);
	return Out;
}
} // namespace

TEST_F(KitBuilders, StationWithoutATrackPieceRefusesWithTheLevelUnchanged)
{
	Load(json::array({Ground()}));
	struct FCase
	{
		const char* Name;
		FKit Kit;
	};
	// The last two kits do hold a track piece. A learned sequence whose step is under 10 cm or
	// missing is refused all the same, not replaced by the default layout.
	const FCase Cases[] = {
		{"no structure:track", MakeKit({"SM_Platform", "SM_Bench"})},
		{"learned step below 10",
			WithPlacement(
				MakeKit({"SM_Track"}), {{"learned", {{"sequences", {{"track", Path("SM_Track")}, {"track_step_cm", 9.5}, {"items", json::array()}}}}}})},
		{"learned step missing", WithPlacement(MakeKit({"SM_Track"}), {{"learned", {{"sequences", {{"track", Path("SM_Track")}, {"items", json::array()}}}}}})},
	};
	const FString Before = World()->StandInDescribeLevels();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::string Error;
		Station(Case.Kit, Length(0), &Error);
		EXPECT_EQ(Error, "The kit has no track piece (analyze_kit: structure:track). Give the track mesh that role with set_kit_roles.");
	}
	EXPECT_EQ(World()->StandInDescribeLevels(), Before);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 0);
}

TEST_F(KitBuilders, StationDefaultLineIsCentredOnTheOriginAlongXWithoutAViewport)
{
	// A drawn track no longer than one piece is passed over.
	Load(json::array({Ground(), SplineActor("CorvantisTrack", {{0, 5000, 0}, {600, 5000, 0}}, false)}));
	// The bench is in the kit but not in the taught items, so it must not appear: a taught layout
	// is not filled up with default props.
	const FKit Kit = WithPlacement(MakeKit({"SM_Track", "SM_Bench"}), TaughtTrack("SM_Track", 600, json::array()));
	const json Result = Station(Kit, Length(0));
	EXPECT_EQ(Result["line"], "a straight 120 m track in front of the camera (no track drawn)");
	EXPECT_EQ(Result["lines"], 1);
	EXPECT_EQ(Result["from"], "taught");
	EXPECT_EQ(Result["pieces_along_the_track"], 0);
	// 120 m is 12000 cm, and 12000 / 600 gives 20 pieces.
	EXPECT_EQ(Result["instances"], 20);
	EXPECT_EQ(Result["kit_instances_by_layer"], json({{"tracks", 20}}));
	EXPECT_EQ(Result["by_mesh"], json({{"SM_Track", 20}}));
	EXPECT_EQ(Result["placed_as"], "Norwenthal_Station (Outliner Norwenthal/Station)");
	const std::vector<FPlaced> Track = Instances("Norwenthal_Station", "SM_Track");
	std::vector<double> Expected;
	// Centres sit half a step into each 600 cm stretch of a line that starts at -6000: -5700,
	// -5100 and so on up to 5700.
	for (int Index = 0; Index < 20; ++Index)
		Expected.push_back(300.0 + 600.0 * Index - 6000.0);
	EXPECT_EQ(Xs(Track), Expected);
	for (const FPlaced& Piece : Track)
	{
		EXPECT_NEAR(Piece.Location.Y, 0.0, 1e-9);
		// The track's centre sits at its own half height above the line: its bottom on the ground.
		EXPECT_NEAR(Piece.Location.Z, 0.0, 1e-9);
		EXPECT_NEAR(Piece.Rotation.Yaw, 0.0, 1e-9);
	}
	AActor* Output = Labelled("Norwenthal_Station")[0];
	EXPECT_EQ(Output->GetFolderPath(), FName(TEXT("Norwenthal/Station")));
	EXPECT_EQ(Output->Tags, TArray<FName>{FName(TEXT("NorwenthalStation"))});
	ASSERT_EQ(UE::StandIn::GetUndoTitles().Num(), 1);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles()[0]), "Corvantis: build a station");

	// Lengths beyond 2 km count as 2 km.
	EXPECT_EQ(Station(Kit, Length(1e9))["line"], "a straight 2000 m track in front of the camera (no track drawn)");
}

TEST_F(KitBuilders, StationItemsRepeatByModeAlongTheTrack)
{
	Load(json::array({Ground()}));
	struct FCase
	{
		const char* Name;
		json Item;
		// Distances run from the start of the track in cm, on a line of 10 m.
		std::vector<double> Distances;
		std::vector<double> Yaws;
	};
	// Side and up are 0 and the yaw is 30, so a piece turned round at the far end shows as 30 +
	// 180 = 210, read back as -150.
	auto Item = [](const char* Mode, double Period, double Phase, double EndCm, const char* End)
	{
		return json({{"mesh", Path("SM_Bench")},
			{"mode", Mode},
			{"side_cm", 0},
			{"up_cm", 0},
			{"yaw", 30},
			{"period_cm", Period},
			{"phase_cm", Phase},
			{"end_cm", EndCm},
			{"end", End}});
	};
	// On 1000 cm, a continuous period of 400 fits twice, centred at 200 and 600. Periodic from 600
	// stops there, as 1800 is past the end. A negative phase starts at 0, and the piece at exactly
	// 1000 is kept. End pieces stand 400 from each end, the far one turned round. Mode and end
	// ignore case; a period of 10 or an unknown mode places nothing.
	const FCase Cases[] = {
		{"continuous 400", Item("continuous", 400, 0, 0, ""), {200, 600}, {30, 30}},
		{"periodic 1200 from 600", Item("Periodic", 1200, 600, 0, ""), {600}, {30}},
		{"periodic from a negative phase", Item("periodic", 500, -100, 0, ""), {0, 500, 1000}, {30, 30, 30}},
		{"end both", Item("end", 0, 0, 400, "both"), {400, 600}, {30, -150}},
		{"end start", Item("end", 0, 0, 100, "start"), {100}, {30}},
		{"end end", Item("end", 0, 0, 100, "END"), {900}, {-150}},
		{"end beyond the line", Item("end", 0, 0, 1200, "both"), {}, {}},
		{"period of 10", Item("continuous", 10, 0, 0, ""), {}, {}},
		{"unknown mode", Item("random", 400, 0, 0, ""), {}, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FKit Kit = WithPlacement(MakeKit({"SM_Track", "SM_Bench"}), TaughtTrack("SM_Track", 600, json::array({Case.Item})));
		const json Result = Station(Kit, Length(10));
		// Counts the items of the layout, including those that end up placing no piece.
		EXPECT_EQ(Result["pieces_along_the_track"], 1);
		std::vector<double> Distances, Yaws;
		if (!Case.Distances.empty())
		{
			for (const FPlaced& P : Instances("Norwenthal_Station", "SM_Bench"))
			{
				// The line runs from x -500; the bench's centre, over its pivot, is on it.
				Distances.push_back(std::round(P.Location.X + 500.0));
				Yaws.push_back(std::round(P.Rotation.Yaw));
			}
			// A layer without pieces is absent from the result instead of being listed with 0.
			EXPECT_EQ(Result["kit_instances_by_layer"]["station_props"], Case.Distances.size());
		}
		else
			EXPECT_FALSE(Result["kit_instances_by_layer"].contains("station_props"));
		EXPECT_EQ(Distances, Case.Distances);
		EXPECT_EQ(Yaws, Case.Yaws);
	}
}

TEST_F(KitBuilders, StationPiecesPutTheirCentreAtTheSideAndHeightAskedInTheTracksFrame)
{
	// A drawn track along +Y: right of the track is -X.
	Load(json::array({Ground(), SplineActor("CorvantisTrack", {{0, 0, 100}, {0, 1000, 100}}, false)}));
	// Placed 500 cm from the start, which on this track is y 500.
	const json Bench = {{"mesh", Path("SM_Bench")}, {"mode", "end"}, {"side_cm", 250}, {"up_cm", 60}, {"yaw", 90}, {"end_cm", 500}, {"end", "start"}};
	const FKit Kit = WithPlacement(MakeKit({"SM_Track", "SM_Bench"}), TaughtTrack("SM_Track", 600, json::array({Bench})));
	const json Result = Station(Kit, Length(0));
	EXPECT_EQ(Result["line"], "1 drawn tracks");
	const std::vector<FPlaced> Placed = Instances("Norwenthal_Station", "SM_Bench");
	ASSERT_EQ(Placed.size(), 1u);
	// Yaw 90 in the frame of a track heading +Y faces -X; the bench's centre (0, 0, 40) turns with it.
	EXPECT_NEAR(FRotator::NormalizeAxis(Placed[0].Rotation.Yaw), 180.0, 1e-6);
	EXPECT_NEAR(Placed[0].Location.X, -250.0, 1e-6);
	EXPECT_NEAR(Placed[0].Location.Y, 500.0, 1e-6);
	// Line height 100, track half height 20, up 60, less the bench's own centre height 40.
	EXPECT_NEAR(Placed[0].Location.Z, 100.0 + 20.0 + 60.0 - 40.0, 1e-6);
}

TEST_F(KitBuilders, StationDefaultLayoutMirrorsEveryPartAndKeepsFourProps)
{
	// The shorter SM_Rail comes first to show that the track is chosen by length and not by order.
	// SM_BigProp is the fifth prop and is left out.
	const FKit Kit = MakeKit(
		{"SM_Rail", "SM_Track", "SM_Platform", "SM_Pillar", "SM_Canopy", "SM_Edge", "SM_Stair", "SM_Bench", "SM_Bin", "SM_Crate", "SM_Barrel", "SM_BigProp"});
	const FStationLayout Layout = ReadStationLayout(Kit);
	EXPECT_EQ(Utf8(Layout.Origin), "default");
	// The longer track piece; along X, so no turn.
	EXPECT_EQ(Utf8(Layout.Track), Path("SM_Track"));
	EXPECT_EQ(Layout.TrackStepCm, 600.0);
	EXPECT_EQ(Layout.TrackYaw, 0.0);
	// Five parts and four props (of five plain and street props), each on both sides.
	ASSERT_EQ(Layout.Items.Num(), 18);
	// O is the near edge of the platform: half the track's width of 300 plus a gap of 80, so 230.
	// D is the platform's depth.
	const double O = 300.0 / 2.0 + 80.0, D = 400.0;
	struct FRow
	{
		const char* Mesh;
		const char* Mode;
		double Side, Up, Yaw, Period, Phase;
	};
	// Up is the height of a piece's centre above the track's centre. The platform's centre at 90 -
	// 50 = 40 puts its top at 90, and the other parts stand on that: a pillar's centre at 225 + 90
	// = 315, the canopy on the pillar at 555. The edge's centre is 30 cm, half its width, inside
	// the platform's far rim. The four props share a period of 1600 and are set 400 apart by
	// phase.
	const FRow Rows[] = {
		{"SM_Platform", "continuous", O + D / 2, 90 - 50, 0, 800, 0},
		{"SM_Pillar", "periodic", O + 0.75 * D, 225 + 90, 0, 1200, 600},
		{"SM_Canopy", "periodic", O + D / 2, 15 + 450 + 90, 0, 800, 400},
		{"SM_Edge", "continuous", O + D - 30, 10 + 90, 0, 800, 0},
		{"SM_Stair", "end", O + D / 2, 150 + 90, 0, 0, 0},
		{"SM_Bench", "periodic", O + 0.6 * D, 40 + 90, 0, 1600, 400},
		{"SM_Bin", "periodic", O + 0.6 * D, 50 + 90, 0, 1600, 800},
		{"SM_Crate", "periodic", O + 0.6 * D, 40 + 90, 0, 1600, 1200},
		{"SM_Barrel", "periodic", O + 0.6 * D, 50 + 90, 0, 1600, 1600},
	};
	// Items come in pairs: 2 * Index is one side, and the next is its mirror with the side negated
	// and a yaw of 180.
	for (int32 Index = 0; Index < 9; ++Index)
	{
		SCOPED_TRACE(Rows[Index].Mesh);
		const FStationItem& Item = Layout.Items[2 * Index];
		const FStationItem& Mirror = Layout.Items[2 * Index + 1];
		EXPECT_EQ(Utf8(Item.Mesh), Path(Rows[Index].Mesh));
		EXPECT_EQ(Utf8(Item.Mode), Rows[Index].Mode);
		EXPECT_DOUBLE_EQ(Item.SideCm, Rows[Index].Side);
		EXPECT_DOUBLE_EQ(Item.UpCm, Rows[Index].Up);
		EXPECT_DOUBLE_EQ(Item.PeriodCm, Rows[Index].Period);
		EXPECT_DOUBLE_EQ(Item.PhaseCm, Rows[Index].Phase);
		EXPECT_DOUBLE_EQ(Mirror.SideCm, -Rows[Index].Side);
		EXPECT_DOUBLE_EQ(Mirror.Yaw, 180.0);
		EXPECT_EQ(Utf8(Mirror.Mesh), Utf8(Item.Mesh));
	}
	// Pair 4 is the stair, so item 8 is its first side.
	EXPECT_EQ(Layout.Items[8].EndCm, 400.0);
	EXPECT_EQ(Utf8(Layout.Items[8].End), "both");

	// With track, platform, pillar, canopy, edge, stair and two street props: 14 items.
	Load(json::array({Ground()}));
	// Five parts and two props on both sides: (5 + 2) * 2 = 14.
	const json Result = Station(MakeKit({"SM_Track", "SM_Platform", "SM_Pillar", "SM_Canopy", "SM_Edge", "SM_Stair", "SM_Bench", "SM_Bin"}), Length(0));
	EXPECT_EQ(Result["pieces_along_the_track"], 14);
	EXPECT_EQ(Result["from"], "default");
	const std::vector<std::string> Layers = {"tracks", "platforms", "structure", "stairs", "station_props"};
	std::vector<std::string> Keys;
	for (const auto& Entry : Result["kit_instances_by_layer"].items())
		Keys.push_back(Entry.key());
	// The layers are compared as a list, so their order is part of what is checked.
	EXPECT_EQ(Keys, Layers);
	std::vector<std::string> ResultKeys;
	for (const auto& Entry : Result.items())
		ResultKeys.push_back(Entry.key());
	EXPECT_EQ(ResultKeys,
		(std::vector<std::string>{
			"line", "kit_instances_by_layer", "by_mesh", "instances", "lines", "pieces_along_the_track", "from", "replaced", "placed_as"}));
	// One stair at both ends of the line, on both sides: 2 * 2.
	EXPECT_EQ(Result["kit_instances_by_layer"]["stairs"], 4);

	// A track piece turned across: it steps by its y size, turned 90 degrees.
	FKit Across = MakeKit({"SM_Rail"});
	// SM_Rail is 100 by 300, so its long side is y. With no other part in the kit the layout holds
	// the track alone.
	const FStationLayout Turned = ReadStationLayout(Across);
	EXPECT_EQ(Turned.TrackStepCm, 300.0);
	EXPECT_EQ(Turned.TrackYaw, 90.0);
	EXPECT_EQ(Turned.Items.Num(), 0);
}

TEST_F(KitBuilders, StationReplacesInOneUndoStepOrAddsBesideAndRebuildsAtTheSameHeight)
{
	Load(json::array({Ground(250)}));
	// Looking east and down from above the origin: the line runs across the view, 40 m ahead.
	LookFrom(FVector(0, 0, 2000), FRotator(-30, 0, 0));
	const FKit Kit = MakeKit({"SM_Track", "SM_Platform", "SM_Stair"});
	const FString Empty = World()->StandInDescribeLevels();
	// 60 m at 600 cm a piece gives the 10 pieces expected below.
	Station(Kit, Length(60));
	const std::vector<FPlaced> First = Instances("Norwenthal_Station", "SM_Track");
	ASSERT_EQ(First.size(), 10u);
	EXPECT_NEAR(First[0].Location.X, 4000.0, 1e-6);
	// The line comes down to the ground at 250 and does not take its height from the camera.
	EXPECT_NEAR(First[0].Location.Z, 250.0, 1e-6);
	// The line may run either way across the view, so only the size of the yaw is checked.
	EXPECT_NEAR(std::abs(First[0].Rotation.Yaw), 90.0, 1e-6);
	const FString Built = World()->StandInDescribeLevels();

	// Same camera and ground, so the heights must match; a line set down on the station it
	// replaces would come out higher.
	const json Again = Station(Kit, Length(60));
	EXPECT_EQ(Again["replaced"], 1);
	const std::vector<FPlaced> Second = Instances("Norwenthal_Station", "SM_Track");
	ASSERT_EQ(Second.size(), First.size());
	for (size_t Index = 0; Index < First.size(); ++Index)
		EXPECT_NEAR(Second[Index].Location.Z, First[Index].Location.Z, 1e-9);

	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(World()->StandInDescribeLevels(), Built);
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(World()->StandInDescribeLevels(), Empty);
	// Brings the first station back, so that the build without replacing has something to stand
	// beside.
	ASSERT_TRUE(UE::StandIn::RedoTransaction());

	EXPECT_EQ(Station(Kit, Length(60, false))["replaced"], 0);
	EXPECT_EQ(Labelled("Norwenthal_Station").Num(), 2);
}

TEST_F(KitBuilders, StationLooksAcrossATopDownCameraAndPlacesItemsWhenTheTrackMeshIsLost)
{
	Load(json::array({Ground()}), {"SM_Lost"});
	// Straight down, the top of the picture toward +Y: the line runs along X under the camera.
	LookFrom(FVector(500, 700, 5000), FRotator(-90, 90, 0));
	// The lost mesh is named by the taught layout alone; SM_Track is in the kit but does not step
	// in for it.
	const FKit Kit = WithPlacement(MakeKit({"SM_Track", "SM_Bench"}),
		TaughtTrack("SM_Lost", 600, json::array({{{"mesh", Path("SM_Bench")}, {"mode", "continuous"}, {"period_cm", 1000}, {"up_cm", 100}}})));
	const json Result = Station(Kit, Length(0));
	EXPECT_EQ(Result["line"], "a straight 120 m track in front of the camera (no track drawn)");
	// 12000 cm at a period of 1000 gives 12 benches. The lost track is missing from the counts,
	// yet the build succeeds.
	EXPECT_EQ(Result["by_mesh"], json({{"SM_Bench", 12}}));
	const std::vector<FPlaced> Benches = Instances("Norwenthal_Station", "SM_Bench");
	ASSERT_EQ(Benches.size(), 12u);
	// Twelve benches leave eleven gaps of 1000 cm; the absolute value allows for either direction
	// of the line.
	EXPECT_NEAR(std::abs(Benches.back().Location.X - Benches.front().Location.X), 11000.0, 1e-6);
	EXPECT_NEAR(Benches.front().Location.Y, 700.0, 1e-6);
	// Lifted by its up alone: the lost track counts as no height. Its centre (40 up) stands at 100.
	EXPECT_NEAR(Benches.front().Location.Z, 60.0, 1e-6);
}

TEST_F(KitBuilders, StationPiecesOnTheLastStretchOfADrawnTrackFollowIt)
{
	// Exactly 1000 cm along +Y: the piece at its very end turns with the track.
	Load(json::array({Ground(), SplineActor("CorvantisTrack", {{0, 0, 0}, {0, 1000, 0}}, false)}));
	const json Item = {{"mesh", Path("SM_Bench")}, {"mode", "periodic"}, {"period_cm", 500}, {"phase_cm", 0}};
	// The step of 100 comes from the layout and not from the 600 cm mesh, which is why 10 pieces
	// are expected on 1000 cm.
	const FKit Kit = WithPlacement(MakeKit({"SM_Track", "SM_Bench"}), TaughtTrack("SM_Track", 100, json::array({Item})));
	const json Result = Station(Kit, Length(0));
	EXPECT_EQ(Result["line"], "1 drawn tracks");
	const std::vector<FPlaced> Benches = Instances("Norwenthal_Station", "SM_Bench");
	ASSERT_EQ(Benches.size(), 3u);
	for (const FPlaced& Bench : Benches)
	{
		EXPECT_NEAR(Bench.Rotation.Yaw, 90.0, 1e-6);
		EXPECT_NEAR(Bench.Location.X, 0.0, 1e-6);
	}
	EXPECT_NEAR(Benches[2].Location.Y, 1000.0, 1e-6);
	EXPECT_EQ(Instances("Norwenthal_Station", "SM_Track").size(), 10u);

	// A length between steps ends on the end point itself.
	FTrackLine Line;
	// Samples lie 50 cm apart except for the last, just 20 cm on. 110 is half way through that
	// short stretch, so it must give y 110; treating it as a full 50 would give 100 + 20 * 10 / 50
	// = 104.
	Line.LengthCm = 120.0;
	Line.Points = {FVector(0, 0, 0), FVector(0, 50, 0), FVector(0, 100, 0), FVector(0, 120, 0)};
	FVector Position, Direction;
	SampleTrackLine(Line, 110.0, Position, Direction);
	EXPECT_NEAR(Position.Y, 110.0, 1e-9);
	EXPECT_NEAR(Direction.Y, 1.0, 1e-9);
	// An ordinary stretch for comparison: half way between the samples at 50 and 100.
	SampleTrackLine(Line, 75.0, Position, Direction);
	EXPECT_NEAR(Position.Y, 75.0, 1e-9);
}

TEST_F(KitBuilders, StationDefaultLineBetweenTwoSamplesEndsOnItsEndPoint)
{
	// 12.25 m: the last 25 cm lie between two samples; an end item 10 cm before the end stands at
	// 1215 cm along a line that runs from -612.5 cm, not on the last sample at 1200 cm.
	Load(json::array({Ground()}));
	const json Item = {{"mesh", Path("SM_Bench")}, {"mode", "end"}, {"end_cm", 10}, {"end", "end"}};
	const FKit Kit = WithPlacement(MakeKit({"SM_Track", "SM_Bench"}), TaughtTrack("SM_Track", 600, json::array({Item})));
	Station(Kit, Length(12.25));
	const std::vector<FPlaced> Benches = Instances("Norwenthal_Station", "SM_Bench");
	ASSERT_EQ(Benches.size(), 1u);
	// 602.5; stopping at the last sample would give 587.5.
	EXPECT_NEAR(Benches[0].Location.X, 1215.0 - 612.5, 1e-6);
}

TEST_F(KitBuilders, StationPiecesOnAVerticalStretchKeepTheirSide)
{
	// A track drawn straight up has no side from the world's up; the frame turns on +X instead, so
	// a piece asked 250 cm to the side still stands off the track, in a valid rotation.
	Load(json::array({Ground(), SplineActor("CorvantisTrack", {{0, 0, 0}, {0, 0, 1000}}, false)}));
	const json Bench = {{"mesh", Path("SM_Bench")}, {"mode", "end"}, {"side_cm", 250}, {"end_cm", 500}, {"end", "start"}};
	const FKit Kit = WithPlacement(MakeKit({"SM_Track", "SM_Bench"}), TaughtTrack("SM_Track", 600, json::array({Bench})));
	Station(Kit, Length(0));
	const std::vector<FPlaced> Placed = Instances("Norwenthal_Station", "SM_Bench");
	ASSERT_EQ(Placed.size(), 1u);
	// A direction parallel to the up axis gives a cross product of zero length, and normalizing
	// that could leave a rotation that is not a number.
	EXPECT_TRUE(FMath::IsFinite(Placed[0].Rotation.Pitch) && FMath::IsFinite(Placed[0].Rotation.Yaw) && FMath::IsFinite(Placed[0].Rotation.Roll));
	// The bench's pivot is 40 cm from its centre and may point sideways here, so it can be as near
	// as 250 - 40 = 210 cm to the track.
	EXPECT_GT(std::hypot(Placed[0].Location.X, Placed[0].Location.Y), 200.0);
}

TEST_F(KitBuilders, StationSampleModeBuildsPlainActorsAlongTheDefaultLineOnly)
{
	Load(json::array({Ground(), SplineActor("CorvantisTrack", {{0, 5000, 0}, {0, 9000, 0}}, false)}));
	const FKit Kit = WithPlacement(MakeKit({"SM_Track"}), TaughtTrack("SM_Track", 600, json::array()));
	// An ordinary station on the drawn track first, to show that the sample neither replaces it
	// nor follows that track.
	Station(Kit, Length(0));
	FStationBuildOptions Sample;
	Sample.LengthM = 12;
	Sample.bSample = true;
	// The given centre takes the place of the camera or the origin.
	Sample.bHasCenter = true;
	Sample.Center = FVector(1000, -2000, 30);
	const json Result = Station(Kit, Sample);
	EXPECT_EQ(Result["line"], "a straight 12 m track in front of the camera (no track drawn)");
	EXPECT_EQ(Result["placed_as"], "actors (kit sample)");
	EXPECT_EQ(Result["replaced"], 0);
	// Still the one from before: the sample makes no actor of this label.
	EXPECT_EQ(Labelled("Norwenthal_Station").Num(), 1);
	// A sample is one actor per piece, numbered from 1. 12 m at 600 cm gives two, so there is no
	// third.
	const TArray<AActor*> First = Labelled("Sample_SM_Track_1");
	ASSERT_EQ(First.Num(), 1);
	EXPECT_EQ(First[0]->GetFolderPath(), FName(TEXT("Norwenthal/KitSample/Station")));
	EXPECT_EQ(First[0]->Tags, TArray<FName>{FName(TEXT("NorwenthalSample"))});
	// The line starts 600 cm before the centre and the first piece sits half a step in: 1000 - 600
	// + 300 = 700.
	EXPECT_NEAR(First[0]->GetActorLocation().X, 1000.0 - 600.0 + 300.0, 1e-6);
	EXPECT_NEAR(First[0]->GetActorLocation().Y, -2000.0, 1e-6);
	EXPECT_EQ(Labelled("Sample_SM_Track_2").Num(), 1);
	EXPECT_EQ(Labelled("Sample_SM_Track_3").Num(), 0);
}
