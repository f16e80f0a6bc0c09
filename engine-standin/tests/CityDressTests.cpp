// The dressing of generated cities in the in-process editor: the pass over fixture cities (generated
// components on the volume and on partition actors), and the watcher driven by the core ticker by
// hand over the stand-in's simulated generation. The simulation is our own; these tests hold the
// plug-in's reading of it.
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "Components/InstancedStaticMeshComponent.h"
#include "Containers/Ticker.h"
#include "City/CorvantisPcgJobs.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Grid/PCGPartitionActor.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "PCGComponent.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "Tools/City/CorvantisCityDress.h"
#include "Tools/City/CorvantisCityDressPass.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using KitTest::json;
using TestSupport::Utf8;

namespace
{
struct FCityPiece
{
	const char* Name;
	double X, Y, Z;
	const char* Role; // empty: not a kit piece
	const char* Pivot = "centre";
	std::array<double, 3> Origin = {0, 0, 0};
};
const FCityPiece CityPieces[] = {
	{"SM_Wall", 300, 20, 300, "facade_module:wall", "bottom"},
	{"SM_Window", 300, 20, 300, "facade_module:window", "bottom"},
	{"SM_Awning", 300, 80, 40, "prop:facade"},
	{"SM_Balcony", 300, 100, 30, "prop:facade"},
	{"SM_Cornice", 300, 40, 40, "prop:facade"},
	{"SM_Sidewalk", 400, 200, 20, "road_piece:sidewalk"},
	{"SM_Walkway", 400, 80, 20, "road_piece:sidewalk"},
	{"SM_Lane", 400, 400, 10, "road_piece:lane"},
	{"SM_Sidewalk_Stone", 100, 100, 10, "ground"},
	{"SM_Lamp", 40, 40, 500, "prop:street", "bottom"},
	{"SM_StreetLamp", 40, 40, 500, "prop:street", "bottom"},
	{"SM_Bench", 150, 50, 80, "prop:street", "origin", {60, 0, 40}},
	{"SM_TrafficLight", 40, 40, 400, "prop:street", "bottom"},
	{"SM_Kiosk", 100, 300, 200, "prop:street"},
	{"SM_Sidewalk_01", 400, 200, 20, ""},
	{"SM_Road_Lane", 400, 400, 10, ""},
};

std::string CityPath(const std::string& Name)
{
	return "/Game/City/" + Name + "." + Name;
}

json CityAssets()
{
	json Assets = json::array();
	for (const FCityPiece& Piece : CityPieces)
	{
		json Asset = {{"path", std::string("/Game/City/") + Piece.Name}, {"class", "StaticMesh"}, {"size", {Piece.X, Piece.Y, Piece.Z}}};
		if (std::string(Piece.Pivot) == "bottom")
			Asset["pivot"] = "bottom";
		else if (std::string(Piece.Pivot) == "origin")
			Asset["origin"] = Piece.Origin;
		Assets.push_back(Asset);
	}
	Assets.push_back({{"path", "/PCGPrimitives/Primitives/Spawn/Spawn_Assets"},
		{"class", "PCGGraph"},
		{"parameters", {{{"name", "Assets"}, {"type", 13}, {"container", "array"}}}}});
	return Assets;
}

// A graph that spawns these meshes, in the city copies folder under Folder (or anywhere by path).
json SpawningGraph(const std::string& Path, const std::vector<std::string>& Meshes)
{
	json Assets = json::array();
	for (const std::string& Mesh : Meshes)
		Assets.push_back(CityPath(Mesh));
	json Nodes = {{{"title", "Source"}, {"position", {0, 0}}}};
	if (!Meshes.empty())
		Nodes.push_back(
			{{"title", "Pieces"}, {"subgraph", "/PCGPrimitives/Primitives/Spawn/Spawn_Assets"}, {"position", {300, 0}}, {"params", {{"Assets", Assets}}}});
	json Graph = {{"path", Path}, {"class", "PCGGraph"}, {"nodes", Nodes}};
	if (!Meshes.empty())
		Graph["edges"] = json::array({json::array({0, "Out", 1, "In"})});
	return Graph;
}

// Companions per tier: an awning on ground walls, a balcony on upper ones, a cornice on top ones,
// each 60 cm in front of the wall.
json TieredRules(double P = 1.0)
{
	json Hosts = json::array();
	const std::pair<const char*, const char*> Tiers[] = {{"ground", "SM_Awning"}, {"upper", "SM_Balcony"}, {"top", "SM_Cornice"}};
	for (const auto& [Tier, Mesh] : Tiers)
		Hosts.push_back({{"host", CityPath("SM_Wall")},
			{"tier", Tier},
			{"sets", {{{"p", P}, {"items", {{{"mesh", CityPath(Mesh)}, {"kind", "attach"}, {"loc", {0, 60, 0}}}}}}}}});
	return {{"learned", {{"hosts", Hosts}}}};
}

FKit CityKit(const json& Placement = json::object(), std::initializer_list<const char*> Leave = {})
{
	FKit Kit;
	Kit.Name = TEXT("Town");
	Kit.Analysis = MakeShared<FJsonObject>();
	for (const FCityPiece& Piece : CityPieces)
	{
		if (std::string(Piece.Role).empty() ||
			std::find_if(Leave.begin(), Leave.end(), [&](const char* L) { return std::string(L) == Piece.Name; }) != Leave.end())
			continue;
		FKitMesh Mesh = KitTest::MakeMesh({Piece.Name, Piece.X, Piece.Y, Piece.Z, "", Piece.Role});
		Mesh.Path = FString(CityPath(Piece.Name).c_str());
		Kit.Meshes.Add(Mesh);
	}
	Kit.Placement = KitTest::ParseObject(Placement.dump());
	return Kit;
}

FTransform At(double X, double Y, double Z, double Yaw = 0.0, FVector Scale = FVector(1, 1, 1))
{
	return FTransform(FRotator(0, Yaw, 0), FVector(X, Y, Z), Scale);
}

class CityDress : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }
	void TearDown() override
	{
		GEditor->PlayWorld = nullptr;
		FPluginTest::TearDown();
	}

	// The city assets and these graphs with the first call, and these actors (added to the level:
	// later calls use labels of their own).
	void Load(const json& Graphs, const json& Actors)
	{
		json Assets = json::array();
		if (!bAssetsLoaded)
		{
			Assets = CityAssets();
			for (const json& Graph : Graphs)
				Assets.push_back(Graph);
			bAssetsLoaded = true;
		}
		FString Error;
		const json Fixture = {{"map", "Town"}, {"assets", Assets}, {"actors", Actors}};
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(Fixture.dump().c_str()), Error)) << Utf8(Error);
	}
	bool bAssetsLoaded = false;

	// Volumes labelled by Labels running the city graph "Town", whose record says the street props
	// are left to the dressing when bDressAfter.
	void LoadCities(std::initializer_list<const char*> Labels, const char* DressAfter = "1", const char* KitName = "Town")
	{
		json Actors = json::array();
		double X = 0;
		for (const char* Label : Labels)
		{
			Actors.push_back(
				{{"class", "PCGVolume"}, {"label", Label}, {"graph", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph"}, {"location", {X, 0, 0}}});
			X += 100000;
		}
		Load(json::array({{{"path", "/Game/Norwenthal/Cities/Town/CityGraph"}, {"class", "PCGGraph"}}}), Actors);
		json Record = {{"__kit", KitName}};
		if (DressAfter)
			Record["__dress_after"] = DressAfter;
		WriteRecord("Town", Record);
	}

	static void WriteRecord(const char* Segment, const json& Record)
	{
		ASSERT_TRUE(
			FFileHelper::SaveStringToFile(FString(Record.dump().c_str()), *(FPaths::ProjectSavedDir() + TEXT("Norwenthal/Cities/") + Segment + TEXT(".json"))));
	}

	static UWorld* World() { return GEditor->GetEditorWorldContext().World(); }

	static AActor* Actor(const char* Label)
	{
		for (AActor* Found : World()->StandInGetActors())
			if (Found->GetActorLabel() == Label)
				return Found;
		return nullptr;
	}
	static UPCGComponent* Pcg(const char* Label)
	{
		AActor* Volume = Actor(Label);
		return Volume ? Volume->FindComponentByClass<UPCGComponent>() : nullptr;
	}

	// Instances of the mesh at these transforms, in a component tagged as generation makes them.
	static UInstancedStaticMeshComponent* AddGenerated(
		AActor* Owner, const std::string& Mesh, const std::vector<FTransform>& Transforms, const char* Tag = nullptr)
	{
		UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Owner, NAME_None, RF_Transactional);
		Component->SetStaticMesh(Cast<UStaticMesh>(UE::StandIn::FindAsset(FString(CityPath(Mesh).c_str()))));
		Component->ComponentTags.Add(FName(Tag ? Tag : "PCG Generated Component"));
		Owner->AddInstanceComponent(Component);
		Component->RegisterComponent();
		for (const FTransform& Transform : Transforms)
			Component->AddInstance(Transform, true);
		return Component;
	}

	// A partition actor holding a local component of the city's component.
	static AActor* AddPartition(const char* Label)
	{
		const FTransform Origin;
		APCGPartitionActor* Partition = Cast<APCGPartitionActor>(World()->SpawnActor(APCGPartitionActor::StaticClass(), &Origin));
		UPCGComponent* Local = NewObject<UPCGComponent>(Partition, FName(TEXT("PCGComponent")), RF_Transactional);
		Partition->AddInstanceComponent(Local);
		Local->RegisterComponent();
		Partition->StandInAddLocalComponent(Pcg(Label), Local);
		return Partition;
	}

	static json Dress(const char* Label, const FKit& Kit) { return KitTest::ToJson(DressCityFromKit(World(), Actor(Label), Pcg(Label), Kit)); }

	// The dress components of the actor: mesh -> tags, each once (a second component of a mesh shows
	// as "twice"), the component named from "NorwenthalDress_" and the mesh's name.
	static std::map<std::string, std::vector<std::string>> DressComponents(const AActor* Owner)
	{
		std::map<std::string, std::vector<std::string>> Out;
		TArray<UInstancedStaticMeshComponent*> Components;
		Owner->GetComponents(Components);
		for (const UInstancedStaticMeshComponent* Component : Components)
		{
			if (!Component->ComponentHasTag(FName(TEXT("NorwenthalDressing"))))
				continue;
			const std::string Mesh = Utf8(Component->GetStaticMesh()->GetName());
			EXPECT_EQ(Utf8(Component->GetName()).rfind("NorwenthalDress_" + Mesh, 0), 0u) << Utf8(Component->GetName());
			std::vector<std::string>& Tags = Out[Mesh];
			if (!Tags.empty())
				Tags = {"twice"};
			else
				for (const FName& Tag : Component->ComponentTags)
					Tags.push_back(Utf8(Tag.ToString()));
		}
		return Out;
	}

	// The world transforms of the dress instances of a mesh, in order.
	static std::vector<FTransform> DressOf(const AActor* Owner, const char* Mesh)
	{
		std::vector<FTransform> Out;
		TArray<UInstancedStaticMeshComponent*> Components;
		Owner->GetComponents(Components);
		for (const UInstancedStaticMeshComponent* Component : Components)
		{
			if (!Component->ComponentHasTag(FName(TEXT("NorwenthalDressing"))) || Component->GetStaticMesh()->GetName() != Mesh)
				continue;
			for (int32 Index = 0; Index < Component->GetInstanceCount(); ++Index)
			{
				FTransform Transform;
				Component->GetInstanceTransform(Index, Transform, true);
				Out.push_back(Transform);
			}
		}
		return Out;
	}

	static int DressedTags(const AActor* Owner)
	{
		int Count = 0;
		for (const FName& Tag : Owner->Tags)
			Count += Tag == FName(TEXT("NorwenthalDressed")) ? 1 : 0;
		return Count;
	}
};

void ExpectAt(const FTransform& Transform, double X, double Y, double Z)
{
	EXPECT_NEAR(Transform.GetLocation().X, X, 1e-6);
	EXPECT_NEAR(Transform.GetLocation().Y, Y, 1e-6);
	EXPECT_NEAR(Transform.GetLocation().Z, Z, 1e-6);
}

void ExpectSame(const FTransform& Actual, const FTransform& Expected)
{
	ExpectAt(Actual, Expected.GetLocation().X, Expected.GetLocation().Y, Expected.GetLocation().Z);
	EXPECT_NEAR(Actual.GetScale3D().X, Expected.GetScale3D().X, 1e-6);
	EXPECT_NEAR(Actual.GetScale3D().Y, Expected.GetScale3D().Y, 1e-6);
	EXPECT_NEAR(Actual.GetScale3D().Z, Expected.GetScale3D().Z, 1e-6);
	EXPECT_NEAR(Actual.Rotator().Pitch, Expected.Rotator().Pitch, 1e-6);
	EXPECT_NEAR(Actual.Rotator().Yaw, Expected.Rotator().Yaw, 1e-6);
	EXPECT_NEAR(Actual.Rotator().Roll, Expected.Rotator().Roll, 1e-6);
}
} // namespace

TEST_F(CityDress, FacadeTiersScalesAndRulesOnTheVolumeAndItsPartitions)
{
	LoadCities({"PCG_City_Town"});
	AActor* City = Actor("PCG_City_Town");
	ASSERT_NE(City, nullptr);
	// A stack of three walls on the volume; two ground walls, one 31 cm off to the side of the wall
	// below it; five scaled walls, two of them stretched; a window without any rule.
	AddGenerated(City, "SM_Wall", {At(0, 0, 0), At(0, 0, 300), At(0, 0, 600), At(1000, 0, 0), At(1031, 0, 300)});
	AActor* Partition = AddPartition("PCG_City_Town");
	AddGenerated(Partition,
		"SM_Wall",
		{At(3000, 0, 0, 0, FVector(1.02, 1, 1)),
			At(4000, 0, 0, 0, FVector(1, 0.971, 1)),
			At(5000, 0, 0, 0, FVector(1.04, 1, 1)),
			At(6000, 0, 0, 0, FVector(1, 1, 1.03)),
			At(7000, 0, 0, 0, FVector(-1, 1, 1))});
	AddGenerated(City, "SM_Window", {At(9000, 0, 0)});
	// What the user added, or what is not generated, is never read.
	AddGenerated(City, "SM_Wall", {At(20000, 0, 0)}, "Untagged");

	const FKit Kit = CityKit(TieredRules());
	json Result;
	for (int Round = 0; Round < 2; ++Round)
		Result = Dress("PCG_City_Town", Kit);
	EXPECT_EQ(Result, json::parse(R"({"by_layer":{"facade_props":8},"by_mesh":{"SM_Awning":6,"SM_Balcony":1,"SM_Cornice":1},"instances":8,
			"facade_pieces_dressed":8,"stretched_pieces_skipped":2,"sidewalk_pieces":0,"sidewalk_corners":0,"street_items":0,"rules":3})"));
	// Dressed twice: one set of components and one tag.
	EXPECT_EQ(DressComponents(City),
		(std::map<std::string, std::vector<std::string>>{{"SM_Awning", {"NorwenthalDressing", "NorwenthalLayer_facade_props"}},
			{"SM_Balcony", {"NorwenthalDressing", "NorwenthalLayer_facade_props"}},
			{"SM_Cornice", {"NorwenthalDressing", "NorwenthalLayer_facade_props"}}}));
	EXPECT_EQ(DressedTags(City), 1);
	EXPECT_TRUE(DressComponents(Partition).empty());
	const std::vector<FTransform> Balconies = DressOf(City, "SM_Balcony");
	ASSERT_EQ(Balconies.size(), 1u);
	ExpectAt(Balconies[0], 0, 60, 300);
	const std::vector<FTransform> Cornices = DressOf(City, "SM_Cornice");
	ASSERT_EQ(Cornices.size(), 1u);
	ExpectAt(Cornices[0], 0, 60, 600);
	// The generated pieces are not counted as dress, and the dress is not read as generated pieces.
	EXPECT_EQ(CountPcgInstances(World(), City, Pcg("PCG_City_Town")), 11);

	// The report's count of the dress.
	TMap<FString, int32> ByLayer;
	TMap<FString, int32> ByMesh;
	ByLayer.Add(TEXT("facade_props"), 4);
	EXPECT_TRUE(CountDressInstancesByLayer(City, ByLayer, ByMesh));
	EXPECT_EQ(ByLayer.FindRef(TEXT("FACADE_PROPS")), 12);
	EXPECT_EQ(ByMesh.FindRef(TEXT("SM_Awning")), 6);

	RemoveCityDress(City);
	EXPECT_TRUE(DressComponents(City).empty());
	EXPECT_EQ(DressedTags(City), 0);
	EXPECT_EQ(CountPcgInstances(World(), City, Pcg("PCG_City_Town")), 11);
	// Without the world, the actor or the component nothing is touched.
	EXPECT_EQ(KitTest::ToJson(DressCityFromKit(World(), City, nullptr, Kit)), json::parse(R"({"error":"no city volume"})"));
	EXPECT_EQ(KitTest::ToJson(DressCityFromKit(nullptr, City, Pcg("PCG_City_Town"), Kit)), json::parse(R"({"error":"no city volume"})"));
	EXPECT_EQ(DressedTags(City), 0);
}

TEST_F(CityDress, DressKeepsItsWorldTransformsUnderAScaledTurnedVolume)
{
	LoadCities({"PCG_City_Town"});
	AActor* City = Actor("PCG_City_Town");
	ASSERT_NE(City, nullptr);
	USceneComponent* Root = City->GetRootComponent();
	ASSERT_NE(Root, nullptr);
	Root->SetRelativeScale3D(FVector(60, 40, 10));
	Root->SetRelativeRotation(FRotator(0, 20, 0));
	AddGenerated(City, "SM_Wall", {At(0, 0, 0), At(0, 0, 300), At(0, 0, 600)});
	Dress("PCG_City_Town", CityKit(TieredRules()));

	TArray<UInstancedStaticMeshComponent*> Components;
	City->GetComponents(Components);
	int Dressed = 0;
	for (const UInstancedStaticMeshComponent* Component : Components)
	{
		if (!Component->ComponentHasTag(FName(TEXT("NorwenthalDressing"))))
			continue;
		++Dressed;
		EXPECT_TRUE(Component->IsUsingAbsoluteLocation());
		EXPECT_TRUE(Component->IsUsingAbsoluteRotation());
		EXPECT_TRUE(Component->IsUsingAbsoluteScale());
		ExpectSame(Component->GetComponentTransform(), FTransform::Identity);
	}
	EXPECT_GT(Dressed, 0);
	const std::vector<FTransform> Balconies = DressOf(City, "SM_Balcony");
	ASSERT_EQ(Balconies.size(), 1u);
	ExpectAt(Balconies[0], 0, 60, 300);
	EXPECT_NEAR(Balconies[0].GetScale3D().X, 1.0, 1e-9);
	EXPECT_NEAR(Balconies[0].Rotator().Yaw, 0.0, 1e-9);

	// Changing the volume afterwards leaves the dress where it was put.
	const std::vector<FTransform> Before = DressOf(City, "SM_Cornice");
	ASSERT_EQ(Before.size(), 1u);
	ExpectAt(Before[0], 0, 60, 600);
	Root->SetRelativeScale3D(FVector(2, 3, 4));
	Root->SetRelativeRotation(FRotator(0, -35, 0));
	const std::vector<FTransform> After = DressOf(City, "SM_Cornice");
	ASSERT_EQ(After.size(), 1u);
	ExpectSame(After[0], Before[0]);
}

TEST_F(CityDress, SeedsFollowTheWholeCentimetreAndTheNameWithoutCase)
{
	const FString Wall(TEXT("/Game/City/SM_Wall.SM_Wall"));
	const uint32 Seed = MakePlacementSeed(FVector(100.0, 5, 7), Wall);
	EXPECT_EQ(MakePlacementSeed(FVector(100.4, 5, 7), Wall), Seed);
	EXPECT_EQ(MakePlacementSeed(FVector(99.5, 5, 7), Wall), Seed);
	EXPECT_NE(MakePlacementSeed(FVector(100.6, 5, 7), Wall), Seed);
	EXPECT_EQ(MakePlacementSeed(FVector(100.0, 5, 7), Wall.ToUpper()), Seed);
	EXPECT_NE(MakePlacementSeed(FVector(100.0, 5, 7), TEXT("/Game/City/SM_Window.SM_Window")), Seed);
	EXPECT_NE(MakePlacementSeed(FVector(5, 100.0, 7), Wall), Seed);
	// Beyond the 64-bit range a coordinate saturates; one that is not a number counts as 0.
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();
	EXPECT_EQ(MakePlacementSeed(FVector(NaN, 5, 7), Wall), MakePlacementSeed(FVector(0, 5, 7), Wall));
	EXPECT_EQ(MakePlacementSeed(FVector(1e300, 5, 7), Wall), MakePlacementSeed(FVector(1e30, 5, 7), Wall));
	EXPECT_EQ(MakePlacementSeed(FVector(-1e300, 5, 7), Wall), MakePlacementSeed(FVector(-1e19, 5, 7), Wall));
	EXPECT_EQ(MakePlacementSeed(FVector(Inf, 5, 7), Wall), MakePlacementSeed(FVector(0, 5, 7), Wall));

	// Two cities of the same pieces are dressed alike when half the walls draw a companion.
	LoadCities({"PCG_City_A", "PCG_City_B"});
	std::vector<FTransform> Walls;
	for (int Index = 0; Index < 40; ++Index)
		Walls.push_back(At(Index * 400.0, 0, 0));
	AddGenerated(Actor("PCG_City_A"), "SM_Wall", Walls);
	AddGenerated(Actor("PCG_City_B"), "SM_Wall", Walls);
	const FKit Kit = CityKit(TieredRules(0.5));
	const json A = Dress("PCG_City_A", Kit);
	const json B = Dress("PCG_City_B", Kit);
	EXPECT_EQ(A, B);
	EXPECT_GT(A["instances"].get<int>(), 5);
	EXPECT_LT(A["instances"].get<int>(), 35);
	const std::vector<FTransform> AwningsA = DressOf(Actor("PCG_City_A"), "SM_Awning");
	const std::vector<FTransform> AwningsB = DressOf(Actor("PCG_City_B"), "SM_Awning");
	ASSERT_EQ(AwningsA.size(), AwningsB.size());
	for (size_t Index = 0; Index < AwningsA.size(); ++Index)
		EXPECT_TRUE(AwningsA[Index].GetLocation() == AwningsB[Index].GetLocation()) << Index;
}

TEST_F(CityDress, SidewalksByRoleOrByNameAndTheRecordsDressAfterFlag)
{
	const json Lamps = {{"overrides", {{"street", {{"SM_Lamp", {{"spacing_cm", 100}}}}}}}};
	struct FCase
	{
		const char* Name;
		const char* DressAfter;
		std::vector<std::string> Sidewalks;
		std::initializer_list<const char*> Leave;
		json Placement;
		int Pieces;
		int Items;
		int Corners;
	};
	// A sidewalk and a crossing one at each of three places; a lane across from each.
	const FCase Cases[] = {
		{"by role; the named mesh outside the kit is no sidewalk", "1", {"SM_Sidewalk", "SM_Sidewalk_01"}, {}, Lamps, 6, 3, 6},
		{"by name when no piece has the role", "1", {"SM_Sidewalk_01", "SM_Sidewalk_Stone"}, {"SM_Sidewalk", "SM_Walkway"}, Lamps, 6, 3, 6},
		{"dress after missing", nullptr, {"SM_Sidewalk"}, {}, Lamps, 6, 0, 0},
		{"dress after 0", "0", {"SM_Sidewalk"}, {}, Lamps, 6, 0, 0},
		{"every street rule switched off",
			"1",
			{"SM_Sidewalk"},
			{},
			json::parse(R"({"overrides": {"disabled": ["street:sm_lamp", "street:sm_streetlamp",
			"street:sm_bench", "street:sm_trafficlight", "street:sm_kiosk"]}})"),
			6,
			0,
			6},
	};
	int Number = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::string Label = "PCG_City_" + std::to_string(Number++);
		LoadCities({Label.c_str()}, Case.DressAfter);
		AActor* City = Actor(Label.c_str());
		for (int Place = 0; Place < 3; ++Place)
		{
			const double X = Place * 5000.0;
			for (const std::string& Mesh : Case.Sidewalks)
			{
				// The second mesh lies 30 m off, so that each place holds one crossing pair of the first.
				const double Off = &Mesh == &Case.Sidewalks[0] ? 0.0 : 30000.0;
				AddGenerated(City, Mesh, {At(X + Off, 0, 0), At(X + Off + 200, 300, 0, 90)});
			}
			AddGenerated(City, "SM_Lane", {At(X - 600, 1000, 0)});
		}
		const json Result = Dress(Label.c_str(), CityKit(Case.Placement, Case.Leave));
		EXPECT_EQ(Result["sidewalk_pieces"], Case.Pieces) << Result.dump();
		EXPECT_EQ(Result["street_items"].get<int>() > 0 ? 3 : 0, Case.Items) << Result.dump();
		EXPECT_EQ(Result["sidewalk_corners"], Case.Corners) << Result.dump();
	}
}

TEST_F(CityDress, TheRoadSideComesFromLanesAcrossThenFromTheNearestFacade)
{
	const json CurbLamps = {{"overrides", {{"street", {{"SM_Lamp", {{"zone", "curb"}}}}}}}};
	struct FCase
	{
		const char* Name;
		const char* Sidewalk;
		std::vector<std::pair<std::string, FTransform>> Others;
		bool bSegment;
		double CurbY;
	};
	// The sidewalk SM_Sidewalk runs along X, 200 cm wide (its curb point 55 cm off its centre line),
	// its top at z = 10.
	const FCase Cases[] = {
		{"a lane 1499 cm across", "SM_Sidewalk", {{"SM_Lane", At(0, 1499, 0)}}, true, 55},
		{"a lane 1499 cm across on the other side", "SM_Sidewalk", {{"SM_Lane", At(0, -1499, 0)}}, true, -55},
		{"a lane 1501 cm across, the facade decides", "SM_Sidewalk", {{"SM_Lane", At(0, 1501, 0)}, {"SM_Wall", At(0, 500, 0)}}, true, -55},
		{"a lane lying along the sidewalk says nothing", "SM_Sidewalk", {{"SM_Road_Lane", At(1400, 100, 0)}}, false, 0},
		{"an 80 cm sidewalk puts both points on its centre line", "SM_Walkway", {{"SM_Lane", At(0, 1000, 0)}}, true, 0},
	};
	int Number = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::string Label = "PCG_City_" + std::to_string(Number++);
		LoadCities({Label.c_str()});
		AActor* City = Actor(Label.c_str());
		AddGenerated(City, Case.Sidewalk, {At(0, 0, 0)});
		for (const auto& [Mesh, Transform] : Case.Others)
			AddGenerated(City, Mesh, {Transform});
		const json Result = Dress(Label.c_str(), CityKit(CurbLamps, {"SM_StreetLamp", "SM_Bench", "SM_TrafficLight", "SM_Kiosk"}));
		const std::vector<FTransform> Items = DressOf(City, "SM_Lamp");
		ASSERT_EQ(Items.size(), Case.bSegment ? 1u : 0u) << Result.dump();
		if (Case.bSegment)
			ExpectAt(Items[0], 0, Case.CurbY, 10);
	}
	// The building line of the 80 cm sidewalk is its centre line too.
	LoadCities({"PCG_City_Line"});
	AddGenerated(Actor("PCG_City_Line"), "SM_Walkway", {At(0, 0, 0)});
	AddGenerated(Actor("PCG_City_Line"), "SM_Lane", {At(0, 1000, 0)});
	Dress("PCG_City_Line",
		CityKit({{"overrides", {{"street", {{"SM_Lamp", {{"zone", "building_line"}}}}}}}}, {"SM_StreetLamp", "SM_Bench", "SM_TrafficLight", "SM_Kiosk"}));
	const std::vector<FTransform> Items = DressOf(Actor("PCG_City_Line"), "SM_Lamp");
	ASSERT_EQ(Items.size(), 1u);
	ExpectAt(Items[0], 0, 0, 10);
}

TEST_F(CityDress, CornersSpacingKindOrderAndYawOfStreetItems)
{
	LoadCities({"PCG_City_Town"});
	AActor* City = Actor("PCG_City_Town");
	// A run of twenty sidewalks along X, the road at +Y; at its start a sidewalk crossing at a right
	// angle, midpoints 465 cm apart; far off, two parallel sidewalks 100 cm apart.
	std::vector<FTransform> Run;
	for (int Index = 0; Index < 20; ++Index)
		Run.push_back(At(Index * 400.0, 0, 0));
	Run.push_back(At(-400, 250, 0, 90));
	Run.push_back(At(50000, 0, 0));
	Run.push_back(At(50000, 100, 0));
	AddGenerated(City, "SM_Sidewalk", Run);
	std::vector<FTransform> Lanes;
	for (int Index = 0; Index < 20; ++Index)
		Lanes.push_back(At(Index * 400.0, 1000, 0));
	Lanes.push_back(At(50000, 1200, 0));
	AddGenerated(City, "SM_Lane", Lanes);
	const json Placement = json::parse(R"({"overrides": {"street": {
		"SM_TrafficLight": {"at": "corner", "spacing_cm": 100, "zone": "curb"},
		"SM_Lamp": {"spacing_cm": 2000, "zone": "curb"},
		"SM_StreetLamp": {"kind": "Lamp", "spacing_cm": 2000, "zone": "curb"},
		"SM_Bench": {"spacing_cm": 100, "zone": "building_line"}}}})");
	const json Result = Dress("PCG_City_Town", CityKit(Placement, {"SM_Kiosk"}));
	EXPECT_EQ(Result["sidewalk_pieces"], 23);
	EXPECT_EQ(Result["sidewalk_corners"], 2) << Result.dump();
	// Kinds in the order traffic_light, lamp (Lamp with it), bench.
	std::vector<std::string> Order;
	for (const auto& [Mesh, Count] : Result["by_mesh"].items())
		Order.push_back(Mesh);
	ASSERT_GE(Order.size(), 3u) << Result.dump();
	EXPECT_EQ(Order.front(), "SM_TrafficLight");
	EXPECT_EQ(Order.back(), "SM_Bench");

	// Two corners, their curb points 396 cm apart: the traffic light kind, spaced at least 300 cm,
	// stands at both.
	EXPECT_EQ(DressOf(City, "SM_TrafficLight").size(), 2u);
	// One lamp every 20 m along the run, of either lamp mesh, in curb point order.
	std::vector<double> LampX;
	for (const char* Mesh : {"SM_Lamp", "SM_StreetLamp"})
		for (const FTransform& Lamp : DressOf(City, Mesh))
			LampX.push_back(Lamp.GetLocation().X);
	std::sort(LampX.begin(), LampX.end());
	for (size_t Index = 1; Index < LampX.size(); ++Index)
		EXPECT_GE(LampX[Index] - LampX[Index - 1], 2000.0);
	EXPECT_GE(LampX.size(), 4u);
	// No two items of any kinds closer than 150 cm.
	std::vector<FVector> Items;
	for (const char* Mesh : {"SM_TrafficLight", "SM_Lamp", "SM_StreetLamp", "SM_Bench"})
		for (const FTransform& Item : DressOf(City, Mesh))
			Items.push_back(Item.GetLocation());
	EXPECT_EQ(Result["street_items"], (int)Items.size());
	for (size_t A = 0; A < Items.size(); ++A)
		for (size_t B = A + 1; B < Items.size(); ++B)
			EXPECT_GE(std::hypot(Items[A].X - Items[B].X, Items[A].Y - Items[B].Y), 150.0) << A << " " << B;
	// The bench leans to +X from its pivot: that side faces the road (+Y).
	const std::vector<FTransform> Benches = DressOf(City, "SM_Bench");
	ASSERT_FALSE(Benches.empty());
	EXPECT_NEAR(Benches[0].Rotator().Yaw, 90.0, 1e-6);

	// A corner kind with spacing 100 cm keeps 300 cm: two corners whose curb points are 261 cm apart
	// get one item.
	LoadCities({"PCG_City_Corner"});
	AddGenerated(Actor("PCG_City_Corner"), "SM_Sidewalk", {At(0, 0, 0), At(0, 200, 0, 90)});
	AddGenerated(Actor("PCG_City_Corner"), "SM_Lane", {At(-600, -600, 0)});
	const json Corner = Dress("PCG_City_Corner", CityKit(Placement, {"SM_Kiosk", "SM_Lamp", "SM_StreetLamp", "SM_Bench"}));
	EXPECT_EQ(Corner["sidewalk_corners"], 2) << Corner.dump();
	EXPECT_EQ(Corner["street_items"], 1) << Corner.dump();

	// A mesh centred on its pivot and longer in Y runs along the sidewalk: turned -90 from it.
	LoadCities({"PCG_City_Kiosk"});
	AddGenerated(Actor("PCG_City_Kiosk"), "SM_Sidewalk", {At(0, 0, 0, 30)});
	AddGenerated(Actor("PCG_City_Kiosk"), "SM_Lane", {At(-500, 866, 0)});
	Dress("PCG_City_Kiosk",
		CityKit(json::parse(R"({"overrides": {"street": {"SM_Kiosk": {"kind": "kiosk"}}}})"), {"SM_Lamp", "SM_StreetLamp", "SM_Bench", "SM_TrafficLight"}));
	const std::vector<FTransform> Kiosks = DressOf(Actor("PCG_City_Kiosk"), "SM_Kiosk");
	ASSERT_EQ(Kiosks.size(), 1u);
	EXPECT_NEAR(Kiosks[0].Rotator().Yaw, 30.0 - 90.0, 1e-6);
}

TEST_F(CityDress, StoresAtMost600000InstancesAndSaysItStopped)
{
	LoadCities({"PCG_City_Town"});
	AActor* City = Actor("PCG_City_Town");
	// 7,000 ground walls with a set of 100 awnings each: 700,000 placements.
	json Items = json::array();
	for (int Index = 0; Index < 100; ++Index)
		Items.push_back({{"mesh", CityPath("SM_Awning")}, {"kind", "attach"}, {"loc", {0, 60, Index}}});
	const json Placement = {{"learned", {{"hosts", {{{"host", CityPath("SM_Wall")}, {"tier", "ground"}, {"sets", {{{"p", 1}, {"items", Items}}}}}}}}}};
	std::vector<FTransform> Walls;
	for (int Index = 0; Index < 7000; ++Index)
		Walls.push_back(At((Index % 100) * 400.0, (Index / 100) * 400.0, 0));
	AddGenerated(City, "SM_Wall", Walls);
	const json Result = Dress("PCG_City_Town", CityKit(Placement));
	EXPECT_EQ(Result["instances"], 600000);
	EXPECT_EQ(Result["facade_pieces_dressed"], 7000);
	EXPECT_EQ(Result["by_layer"], json({{"facade_props", 600000}}));
	EXPECT_EQ(Result["capped"], "stopped at 600000 pieces");

	// The report's counts: nothing without dress (the maps as they were), the component's instances
	// under its layer tag otherwise.
	LoadCities({"PCG_City_Plain"});
	TMap<FString, int32> ByLayer;
	TMap<FString, int32> ByMesh;
	ByLayer.Add(TEXT("facades"), 3);
	EXPECT_FALSE(CountDressInstancesByLayer(Actor("PCG_City_Plain"), ByLayer, ByMesh));
	EXPECT_FALSE(CountDressInstancesByLayer(nullptr, ByLayer, ByMesh));
	EXPECT_EQ(ByLayer.Num(), 1);
	EXPECT_EQ(ByMesh.Num(), 0);
	UInstancedStaticMeshComponent* Twelve = AddGenerated(Actor("PCG_City_Plain"), "SM_Balcony", std::vector<FTransform>(12, At(0, 0, 0)), "NorwenthalDressing");
	Twelve->ComponentTags.Add(FName(TEXT("NorwenthalLayer_facade_props")));
	EXPECT_TRUE(CountDressInstancesByLayer(Actor("PCG_City_Plain"), ByLayer, ByMesh));
	EXPECT_EQ(ByLayer.FindRef(TEXT("facade_props")), 12);
	EXPECT_EQ(ByMesh.FindRef(TEXT("SM_Balcony")), 12);
}

namespace
{
// The watcher on cities the stand-in generates: walls (or nothing) in the volume's box.
class CityDressWatcher : public CityDress
{
protected:
	void LoadGenerating(const json& Volumes, const char* KitName = "Town")
	{
		Load(json::array({SpawningGraph("/Game/Norwenthal/Cities/Town/CityGraph", {"SM_Wall"}),
				 SpawningGraph("/Game/Norwenthal/Cities/Empty/CityGraph", {}),
				 SpawningGraph("/Game/PCG/Elsewhere", {"SM_Wall"})}),
			Volumes);
		WriteRecord("Town", {{"__kit", KitName}, {"__dress_after", "1"}});
		WriteRecord("Empty", {{"__kit", KitName}, {"__dress_after", "1"}});
		SaveKit();
	}

	static json Volume(const char* Label, const char* Graph, int Ticks, double X = 0)
	{
		return {{"class", "PCGVolume"}, {"label", Label}, {"graph", Graph}, {"location", {X, 0, 0}}, {"scale", {10, 10, 2}}, {"generation_ticks", Ticks}};
	}

	// The profile of the kit "Town": the city pieces with their roles, and ground walls with awnings.
	static void SaveKit()
	{
		FKit Kit;
		Kit.Name = TEXT("Town");
		Kit.Folders.Add(TEXT("/Game/City"));
		for (const FCityPiece& Piece : CityPieces)
			Kit.HandRoles.Add(FString(CityPath(Piece.Name).c_str()), std::string(Piece.Role).empty() ? FString(TEXT("excluded")) : FString(Piece.Role));
		Kit.Placement = KitTest::ParseObject(TieredRules().dump());
		ASSERT_TRUE(SaveKitProfile(Kit));
	}

	// The core ticker by hand, Seconds on the test clock in one-second steps (the generation
	// scheduler ticks once a step).
	static void Advance(int Seconds)
	{
		for (int Step = 0; Step < Seconds; ++Step)
			FTSTicker::GetCoreTicker().Tick(1.0f);
	}

	static bool IsDressed(const char* Label) { return DressedTags(Actor(Label)) == 1 && !DressComponents(Actor(Label)).empty(); }
};
} // namespace

TEST_F(CityDressWatcher, RegistersOnceAndUnregistersWithoutOne)
{
	LoadGenerating(json::array({Volume("PCG_City_Town", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph", 1)}));
	Advance(2);
	EXPECT_EQ(GetWatchedCityCount(), 1);
	const int32 Tickers = FTSTicker::GetCoreTicker().StandInNumTickers();
	RegisterCityDressTicker();
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), Tickers);
	UnregisterCityDressTicker();
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), Tickers - 1);
	EXPECT_EQ(GetWatchedCityCount(), 0);
	// Without a ticker only the sets are emptied.
	UnregisterCityDressTicker();
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), Tickers - 1);
	RegisterCityDressTicker();
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), Tickers);
	// The unbound city no longer hears its generation until a tick finds it again.
	Pcg("PCG_City_Town")->GenerateLocal(true);
	Advance(1);
	EXPECT_FALSE(IsCityDressPending(Pcg("PCG_City_Town")));
}

TEST_F(CityDressWatcher, ADeletedCityIsLetGoBeforeItIsCollected)
{
	LoadGenerating(json::array({Volume("PCG_City_Town", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph", 1)}));
	Advance(2);
	ASSERT_EQ(GetWatchedCityCount(), 1);
	UPCGComponent* Component = Pcg("PCG_City_Town");
	ASSERT_NE(Component, nullptr);
	ASSERT_TRUE(Component->OnPCGGraphGeneratedDelegate.IsBound());

	ASSERT_TRUE(World()->EditorDestroyActor(Actor("PCG_City_Town"), true));
	for (int Tick = 0; Tick < 3; ++Tick)
	{
		Advance(2);
		EXPECT_EQ(GetWatchedCityCount(), 0) << Tick;
		EXPECT_FALSE(Component->OnPCGGraphStartGeneratingDelegate.IsBound()) << Tick;
		EXPECT_FALSE(Component->OnPCGGraphGeneratedDelegate.IsBound()) << Tick;
		EXPECT_FALSE(Component->OnPCGGraphCleanedDelegate.IsBound()) << Tick;
	}
}

TEST_F(CityDressWatcher, DressesOnTheSecondTickAfterAGenerationAndAgainAfterARegeneration)
{
	LoadGenerating(json::array({Volume("PCG_City_Town", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph", 7)}));
	UPCGComponent* Component = Pcg("PCG_City_Town");
	Advance(2);
	ASSERT_EQ(GetWatchedCityCount(), 1);
	// A seven-second generation: the watcher's ticks come at 4, 6, 8 and 10 s.
	Component->GenerateLocal(true);
	Advance(6);
	EXPECT_TRUE(Component->IsGenerating());
	EXPECT_FALSE(IsCityDressPending(Component));
	Advance(1);
	EXPECT_FALSE(Component->IsGenerating());
	EXPECT_TRUE(IsCityDressPending(Component));
	Advance(1);
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	Advance(2);
	EXPECT_TRUE(IsDressed("PCG_City_Town"));
	EXPECT_FALSE(IsCityDressPending(Component));
	const size_t Awnings = DressOf(Actor("PCG_City_Town"), "SM_Awning").size();
	EXPECT_GT(Awnings, 0u);

	// Regenerating: the start takes the dress and the tag away at once; dressed again afterwards.
	Component->GenerateLocal(true);
	EXPECT_EQ(DressedTags(Actor("PCG_City_Town")), 0);
	EXPECT_TRUE(DressComponents(Actor("PCG_City_Town")).empty());
	Advance(12);
	EXPECT_TRUE(IsDressed("PCG_City_Town"));
	EXPECT_EQ(DressOf(Actor("PCG_City_Town"), "SM_Awning").size(), Awnings);

	// A generation cancelled after its start took the dress: dressed again from what stands.
	Component->StandInSetGenerating(true);
	EXPECT_EQ(DressedTags(Actor("PCG_City_Town")), 0);
	Component->StandInSetGenerating(false);
	EXPECT_TRUE(IsCityDressPending(Component));
	Advance(4);
	EXPECT_TRUE(IsDressed("PCG_City_Town"));

	// Cleaned: undressed, and not pending.
	Component->CleanupLocal(true);
	EXPECT_EQ(DressedTags(Actor("PCG_City_Town")), 0);
	Advance(6);
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	EXPECT_FALSE(IsCityDressPending(Component));
}

TEST_F(CityDressWatcher, APartitionedCityWaitsForItsCellsAndAGrowingCount)
{
	LoadGenerating(json::array({Volume("PCG_City_Town", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph", 1)}));
	UPCGComponent* Component = Pcg("PCG_City_Town");
	Component->SetIsPartitioned(true);
	Component->StandInSetPartitionCells(2);
	Component->StandInSetGenerationTicks(1, 4);
	Advance(2);
	Component->GenerateLocal(true);
	// The city's own task ends at once; its cells 5 and 9 seconds after the start.
	Advance(1);
	EXPECT_TRUE(IsCityDressPending(Component));
	Advance(7);
	EXPECT_TRUE(IsCityDressPending(Component));
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	// The local components are never watched themselves.
	EXPECT_EQ(GetWatchedCityCount(), 1);
	// The last cell is done at 11 s; the tick at 12 s records the count. A component that appears before the
	// next tick makes the count grow: one more tick.
	Advance(2);
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	AddGenerated(Actor("PCG_City_Town"), "SM_Wall", {At(0, 0, 0)});
	Advance(2);
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	Advance(2);
	EXPECT_TRUE(IsDressed("PCG_City_Town"));
	// The cells' pieces are dressed on the city actor.
	TArray<AActor*> Partitions;
	for (AActor* Found : World()->StandInGetActors())
		if (Cast<APCGPartitionActor>(Found))
			Partitions.Add(Found);
	EXPECT_EQ(Partitions.Num(), 2);
	EXPECT_GT(DressOf(Actor("PCG_City_Town"), "SM_Awning").size(), 1u);
}

TEST_F(CityDressWatcher, ZeroInstancesOtherFoldersAndPlayInEditor)
{
	LoadGenerating(json::array({Volume("PCG_City_Empty", "/Game/Norwenthal/Cities/Empty/CityGraph.CityGraph", 1, 0),
		Volume("PCG_City_Elsewhere", "/Game/PCG/Elsewhere.Elsewhere", 1, 50000),
		Volume("PCG_City_Town", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph", 1, 100000)}));
	Advance(2);
	// The graph in another folder is not watched.
	EXPECT_EQ(GetWatchedCityCount(), 2);
	Pcg("PCG_City_Empty")->GenerateLocal(true);
	Pcg("PCG_City_Elsewhere")->GenerateLocal(true);
	Pcg("PCG_City_Town")->GenerateLocal(true);
	Advance(1);
	EXPECT_TRUE(IsCityDressPending(Pcg("PCG_City_Empty")));
	EXPECT_FALSE(IsCityDressPending(Pcg("PCG_City_Elsewhere")));
	// Played in the editor: nothing settles until play ends.
	GEditor->PlayWorld = World();
	Advance(8);
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	EXPECT_TRUE(IsCityDressPending(Pcg("PCG_City_Town")));
	GEditor->PlayWorld = nullptr;
	Advance(4);
	EXPECT_TRUE(IsDressed("PCG_City_Town"));
	// Zero instances: recorded, then dropped without a dress.
	EXPECT_FALSE(IsCityDressPending(Pcg("PCG_City_Empty")));
	EXPECT_EQ(DressedTags(Actor("PCG_City_Empty")), 0);
	EXPECT_EQ(DressedTags(Actor("PCG_City_Elsewhere")), 0);
}

// A drag of a gizmo or a slider keeps a transaction open across ticks: the dress waits for its end,
// whether the ticker or a job status would dress the city, so that it is an undo step of its own and
// one undo of the move does not take it away.
TEST_F(CityDressWatcher, ACityStaysPendingWhileTheUserIsInTheMiddleOfATransaction)
{
	LoadGenerating(json::array({Volume("PCG_City_Town", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph", 1)}));
	AActor* City = Actor("PCG_City_Town");
	Advance(2);
	Pcg("PCG_City_Town")->GenerateLocal(true);
	Advance(1);
	ASSERT_TRUE(IsCityDressPending(Pcg("PCG_City_Town")));

	const int32 Steps = UE::StandIn::GetUndoCount();
	GEditor->BeginTransaction(TEXT("Drag"), FText::FromString(TEXT("Move Actor")), City);
	City->Modify();
	City->SetActorLocation(City->GetActorLocation() + FVector(500.0, 0.0, 0.0));
	Advance(8);
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	EXPECT_TRUE(IsCityDressPending(Pcg("PCG_City_Town")));
	// Nor is it dressed by a job status asked meanwhile (pcg_job_status dresses a finished city).
	EXPECT_EQ(DressPcgCity(World(), City, Pcg("PCG_City_Town")), nullptr);
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	EXPECT_TRUE(IsCityDressPending(Pcg("PCG_City_Town")));
	GEditor->EndTransaction();
	EXPECT_FALSE(GEditor->IsTransactionActive());
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 1);

	Advance(4);
	ASSERT_TRUE(IsDressed("PCG_City_Town"));
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 2);
	// Undoing the dress keeps the move; undoing the move keeps no dress of the drag.
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_FALSE(IsDressed("PCG_City_Town"));
	EXPECT_EQ(DressedTags(City), 0);
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(DressedTags(City), 0);
}

TEST_F(CityDressWatcher, DressPcgCitySkipsDressedCitiesUnlessForcedAndKeepsPendingWhenTheKitIsGone)
{
	LoadGenerating(json::array({Volume("PCG_City_Town", "/Game/Norwenthal/Cities/Town/CityGraph.CityGraph", 1)}));
	UPCGComponent* Component = Pcg("PCG_City_Town");
	AActor* City = Actor("PCG_City_Town");
	Component->GenerateLocal(true);
	Advance(1);
	EXPECT_EQ(DressPcgCity(World(), nullptr, Component), nullptr);
	EXPECT_EQ(DressPcgCity(World(), City, nullptr), nullptr);
	const json First = KitTest::ToJson(DressPcgCity(World(), City, Component));
	EXPECT_EQ(First["kit"], "Town");
	EXPECT_TRUE(First["placement"].is_string());
	EXPECT_GT(First["facade_pieces_dressed"].get<int>(), 0);
	// The call watches the city from now on.
	EXPECT_EQ(GetWatchedCityCount(), 1);
	// Dressed: null without reading the record, even one that no longer names a kit; forced, dressed again.
	WriteRecord("Town", {{"__dress_after", "1"}});
	EXPECT_EQ(DressPcgCity(World(), City, Component), nullptr);
	WriteRecord("Town", {{"__kit", "Town"}, {"__dress_after", "1"}});
	EXPECT_EQ(KitTest::ToJson(DressPcgCity(World(), City, Component, true))["facade_pieces_dressed"], First["facade_pieces_dressed"]);
	EXPECT_EQ(DressedTags(City), 1);

	// A record naming a kit that does not load: null, and a pending entry stays.
	WriteRecord("Town", {{"__kit", "Nope"}, {"__dress_after", "1"}});
	Component->GenerateLocal(true);
	Advance(1);
	ASSERT_TRUE(IsCityDressPending(Component));
	EXPECT_EQ(DressPcgCity(World(), City, Component), nullptr);
	EXPECT_TRUE(IsCityDressPending(Component));
	EXPECT_EQ(DressedTags(City), 0);
}
