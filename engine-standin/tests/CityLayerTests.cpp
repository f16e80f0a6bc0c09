// Filling a copied city graph from a kit: the layers, the road grammar copies, the city graph record
// and the layer report, on the PCG Primitives fixture graphs with kits shaped like users' kits.
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "CorvantisCityGraphs.h"
#include "CorvantisCityLayers.h"
#include "CorvantisGraphLinks.h"
#include "City/CorvantisGraphNames.h"
#include "CorvantisGraphParams.h"
#include "CorvantisRoadGrammar.h"
#include "Editor.h"
#include "FileHelpers.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "PCGGraph.h"
#include "PCGSubgraph.h"
#include "StandInFixture.h"
#include "Tools/City/CorvantisCityGraphRecord.h"
#include "ToolsetLibrary.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <filesystem>
#include <fstream>

namespace CityLayerTest
{
using KitTest::json;
using TestSupport::Utf8;

const char* CircularCityPath = "/PCGPrimitives/Examples/City/City_Circular_1km_2_arteries_NoAssetLibrary.City_Circular_1km_2_arteries_NoAssetLibrary";

// The library graphs the kit layers add as nodes; tests that need one missing leave it out.
const char* PlaceOnSpline = R"({"path": "/PCGPrimitives/Primitives/Place/Place_OnSpline", "class": "PCGGraph",
	"parameters": [{"name": "Spacing", "type": 6, "value": 1000}, {"name": "Offset", "type": 11, "struct": "Vector"},
	{"name": "FollowCurve", "type": 1, "value": false}]})";
const char* ExtractBounds = R"({"path": "/PCGPrimitives/Primitives/Extract/Extract_Bounds", "class": "PCGGraph",
	"parameters": [{"name": "CombineAllInputsIntoSinglePoint", "type": 1, "value": true}]})";
const char* FillAreas = R"({"path": "/PCGPrimitives/Primitives/Fill/Fill_Areas_WithFittingAssets", "class": "PCGGraph",
	"parameters": [{"name": "Assets", "type": 13, "container": "array"}, {"name": "SpawnAssets", "type": 1, "value": false}]})";

// A kit of the fixture file as the scan leaves it at the given import scale, its roles those the
// file gives, its meshes under the kit's folder.
FKit LoadRealKit(const char* File, const char* Name, double Scale = 3.0)
{
	std::ifstream In(std::string(CORVANTIS_REAL_KITS) + "/" + File);
	const json Fixture = json::parse(In);
	FKit Kit;
	Kit.Name = FString(Name);
	const std::string Folder = Fixture["folder"].get<std::string>();
	for (const json& Family : Fixture["families"])
	{
		const FString Role(Family["role"].get<std::string>().c_str());
		for (const json& P : Family["pieces"])
		{
			FKitMesh Mesh;
			Mesh.Name = FString(P[0].get<std::string>().c_str());
			Mesh.Path = FString(Folder.c_str()) + TEXT("/") + Mesh.Name + TEXT(".") + Mesh.Name;
			Mesh.Size = FVector(P[1].get<double>() * Scale, P[2].get<double>() * Scale, P[3].get<double>() * Scale);
			if (!Role.Split(TEXT(":"), &Mesh.Category, &Mesh.Part))
				Mesh.Category = Role;
			Mesh.Family = FString(Family["family"].get<std::string>().c_str());
			Kit.Meshes.Add(Mesh);
		}
	}
	return Kit;
}

json LayerJson(const TSharedPtr<FJsonObject>& Object)
{
	return KitTest::ToJson(Object);
}

json ReadJsonFile(const FString& Path)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
		return json();
	return json::parse(Utf8(Text));
}

std::vector<std::string> Changes(const json& Used, const std::string& Node)
{
	std::vector<std::string> Out;
	for (const json& Record : Used)
		if (Node.empty() || Record["node"] == Node)
			Out.push_back(Record["role"].get<std::string>() + ": " + Record["change"].get<std::string>());
	return Out;
}
} // namespace CityLayerTest

using namespace CityLayerTest;

class CityLayers : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }

	void LoadFile(const char* Path)
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixtureFile(FString(Path), Error)) << Utf8(Error);
	}

	void Load(const std::string& Assets)
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString((R"({"assets": [)" + Assets + R"(], "actors": []})").c_str()), Error)) << Utf8(Error);
	}

	// The library fixtures with the primitives the layers add.
	void LoadLibrary()
	{
		LoadFile(CORVANTIS_CITIES_FIXTURE);
		LoadFile(CORVANTIS_GRAMMAR_FIXTURE);
		Load(std::string(PlaceOnSpline) + "," + ExtractBounds + "," + FillAreas);
	}

	static UPCGGraph* Graph(const std::string& Path) { return Cast<UPCGGraph>(UE::StandIn::FindAsset(FString(Path.c_str()))); }

	static UPCGNode* Node(const UPCGGraph* In, const char* Title)
	{
		for (UPCGNode* Each : In->GetNodes())
			if (Each->NodeTitle == FName(Title))
				return Each;
		return nullptr;
	}

	static UPCGGraphInstance* Instance(const UPCGNode* Of)
	{
		const UPCGSubgraphSettings* Settings = Of ? Cast<UPCGSubgraphSettings>(Of->GetSettings()) : nullptr;
		return Settings ? Cast<UPCGGraphInstance>(Settings->GetSubgraphInterface()) : nullptr;
	}

	static std::string Param(const UPCGNode* Of, const char* Name) { return Utf8(GetRawParamText(Instance(Of), FString(Name))); }

	// The kit's meshes as the project holds them, so that grammar rules can refer to them.
	void LoadMeshes(const FKit& Kit)
	{
		std::string Assets;
		for (const FKitMesh& Mesh : Kit.Meshes)
		{
			FString Package, Name;
			Mesh.Path.Split(TEXT("."), &Package, &Name);
			Assets += (Assets.empty() ? "" : ",") + KitTest::Mesh(Utf8(Package), Mesh.Size.X, Mesh.Size.Y, Mesh.Size.Z).dump();
		}
		Load(Assets);
	}

	UPCGGraph* Fill(const FKit& Kit, const FString& Grammar, const FCityLayerFillOptions& Options, json& OutReport, const char* Source = CircularCityPath)
	{
		LoadMeshes(Kit);
		FString Message;
		TSharedPtr<FJsonObject> Report = MakeShared<FJsonObject>();
		UPCGGraph* Copy = FillCityLayersFromKit(Graph(Source), Kit, TEXT("Town"), Grammar, Options, Message, Report);
		EXPECT_NE(Copy, nullptr) << Utf8(Message);
		OutReport = LayerJson(Report);
		return Copy;
	}
};

namespace CityLayerTest
{
const char* DemoBuildings = "/PCGPrimitives/Grammar/DataAsset/Bldg_Demo/SGD_Bldg_Demo.SGD_Bldg_Demo";
const char* RoadsGrammar = "/PCGPrimitives/Grammar/DataAsset/Roads/SGD_Roads.SGD_Roads";
const char* RetroGrammar = "/Game/Norwenthal/Grammar/Retro_Urban/SGD_Retro_Urban.SGD_Retro_Urban";
const char* CopyPath = "/Game/Norwenthal/Cities/Town/City_Circular_1km_2_arteries_NoAssetLibrary_Kit";

// A grammar node titled Title drawing the grammar, placed at row Row.
std::string GrammarNode(const char* Title, const char* Grammar, int Row)
{
	return std::string(R"({"title": ")") + Title + R"(", "subgraph": "/PCGPrimitives/Primitives/Grammar/ShapeGrammar_Spline", "position": [400, )" +
		std::to_string(Row * 300) + R"(], "params": {"ShapeGrammarDefinition": ")" + Grammar + R"("}})";
}

FKit KitWithout(FKit Kit, std::initializer_list<const char*> Categories)
{
	Kit.Meshes.RemoveAll(
		[&Categories](const FKitMesh& Mesh)
		{
			for (const char* Category : Categories)
				if (Mesh.Category == FString(Category))
					return true;
			return false;
		});
	return Kit;
}
} // namespace CityLayerTest

TEST_F(CityLayers, AModularKitFillsTheLibrarysCityRecordsItsMeshesAndReportsEveryLayer)
{
	LoadLibrary();
	const FKit Kit = LoadRealKit("retro-urban.json", "Retro Urban");
	json Report;
	UPCGGraph* Copy = Fill(Kit, FString(RetroGrammar), FCityLayerFillOptions(), Report);
	ASSERT_NE(Copy, nullptr);

	const std::string RoadCopy = "/Game/Norwenthal/Grammar/Retro_Urban/Road/SGD_Roads_Retro_Urban.SGD_Roads_Retro_Urban";
	EXPECT_EQ(Report["graph"], std::string(CopyPath) + ".City_Circular_1km_2_arteries_NoAssetLibrary_Kit");
	EXPECT_EQ(Report["kit_name"], "Retro Urban");
	const json Layers = json::parse(R"({
		"buildings": {"uses": "kit", "pieces": 36},
		"roads": {"uses": "kit", "pieces": 8},
		"sidewalks": {"uses": "epic", "why": "this city graph has no node for this layer the kit can fill"},
		"rooftops": {"uses": "epic", "why": "this city graph has no node for this layer the kit can fill"},
		"ground": {"uses": "epic", "why": "this city graph has no node for this layer the kit can fill"},
		"street_props": {"uses": "epic", "why": "this city graph has no node for this layer the kit can fill"},
		"facade_props": {"uses": "kit", "pieces": 11},
		"trees": {"uses": "kit", "pieces": 3}})");
	EXPECT_EQ(Report["layers"].dump(), Layers.dump());
	// The library's road grammar draws both the roads and the sidewalks: one copy serves both nodes,
	// the second told without the piece list.
	EXPECT_EQ(Changes(Report["used"], ""),
		(std::vector<std::string>{
			"roads: road grammar -> " + RoadCopy + " (pavement-straight-curb, pavement-straight, road-asphalt-straight)",
			"roads: road grammar -> " + RoadCopy,
			"buildings: shape grammar -> " + std::string(RetroGrammar),
			"facade_props: 11 balconies, awnings, doors and other pieces placed on the generated facades after generation, where the kit's examples put them",
			"trees: 3 tree meshes",
			"ground: not used: the graph's ground cells are much larger than the kit's 2 ground tiles, which would be stretched; the landscape shows instead",
		}));
	EXPECT_EQ(Report.size(), 4u);
	EXPECT_EQ(Param(Node(Copy, "Roads"), "ShapeGrammarDefinition"), RoadCopy);
	EXPECT_EQ(Param(Node(Copy, "Sidewalks"), "ShapeGrammarDefinition"), RoadCopy);

	// The nested districts graph got a copy of its own in the city folder; the library keeps its own.
	UPCGGraph* Districts = Instance(Node(Copy, "Districts"))->GetGraph();
	EXPECT_EQ(Utf8(Districts->GetPathName()), "/Game/Norwenthal/Cities/Town/City_Districts.City_Districts");
	EXPECT_EQ(Param(Node(Districts, "Buildings"), "ShapeGrammarDefinition"), RetroGrammar);
	EXPECT_EQ(Param(Node(Graph("/PCGPrimitives/Examples/City/Subgraphs/City_Districts.City_Districts"), "Buildings"), "ShapeGrammarDefinition"), DemoBuildings);

	// Saved: the copy, its nested copy and the road grammar with its rules.
	const TArray<FString>& Saved = UEditorLoadingAndSavingUtils::StandInGetSavedPackages();
	for (const char* Package : {CopyPath,
			 "/Game/Norwenthal/Cities/Town/City_Districts",
			 "/Game/Norwenthal/Grammar/Retro_Urban/Road/SGD_Roads_Retro_Urban",
			 "/Game/Norwenthal/Grammar/Retro_Urban/Road/SGR_Road_Sidewalk_Retro_Urban",
			 "/Game/Norwenthal/Grammar/Retro_Urban/Road/SGR_Road_Lanes_Retro_Urban"})
		EXPECT_TRUE(Saved.Contains(FString(Package))) << Package;

	// The record: every mesh with its last layer, in first-use order, then the kit and the flag.
	const json Record = ReadJsonFile(CityGraphRecordPath(Copy));
	ASSERT_TRUE(Record.is_object());
	std::vector<std::string> Keys;
	for (const auto& [Key, Value] : Record.items())
		Keys.push_back(Key);
	EXPECT_EQ(Record.size(), 3u + 50u + 11u + 3u + 3u);
	EXPECT_EQ(Keys.front(), "/Game/RetroUrban/pavement-straight-curb.pavement-straight-curb");
	EXPECT_EQ(Record["/Game/RetroUrban/pavement-straight.pavement-straight"], "roads");
	EXPECT_EQ(Record["/Game/RetroUrban/wall-a-window.wall-a-window"], "buildings");
	EXPECT_EQ(Record["/Game/RetroUrban/balcony-a.balcony-a"], "facade_props");
	EXPECT_EQ(Record["/Game/RetroUrban/tree-pine.tree-pine"], "trees");
	EXPECT_FALSE(Record.contains("/Game/RetroUrban/door-a.door-a") && Record["/Game/RetroUrban/door-a.door-a"] == "buildings");
	EXPECT_EQ(std::vector<std::string>(Keys.end() - 3, Keys.end()), (std::vector<std::string>{"__kit", "__dress_after", "__label"}));
	EXPECT_EQ(Record["__label"], "Town");
	EXPECT_EQ(Record["__kit"], "Retro Urban");
	EXPECT_EQ(Record["__dress_after"], "1");
	bool bDress = false;
	EXPECT_EQ(Utf8(ReadDressAfterList(Copy, &bDress)), "Retro Urban");
	EXPECT_TRUE(bDress);
	EXPECT_EQ(ReadCityGraphRecord(Copy).Num(), 67);
}

TEST_F(CityLayers, BuildingNodesTakeTheGrammarOrKitBuildingsOrStayAsTheyAre)
{
	LoadLibrary();
	const FKit Suburban = LoadRealKit("suburban-roads.json", "Suburban");
	const FKit Retro = LoadRealKit("retro-urban.json", "Retro Urban");

	// A grammar for a kit without facade modules: the layer is filled, no mesh is recorded for it.
	json Report;
	UPCGGraph* Copy = Fill(Suburban, FString(RetroGrammar), FCityLayerFillOptions(), Report);
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Report["layers"]["buildings"].dump(), R"({"uses":"kit","pieces":23})");
	const json Record = ReadJsonFile(CityGraphRecordPath(Copy));
	EXPECT_EQ(Record["__kit"], "Suburban");
	for (const auto& [Mesh, Layer] : Record.items())
		EXPECT_NE(Layer, "buildings") << Mesh;

	// No grammar and no buildings: the building nodes stay as they are and nothing is said of them.
	Copy = Fill(KitWithout(Retro, {"facade_module", "building"}), FString(), FCityLayerFillOptions(), Report);
	ASSERT_NE(Copy, nullptr);
	UPCGNode* Buildings = Node(Instance(Node(Copy, "Districts"))->GetGraph(), "Buildings");
	EXPECT_EQ(Param(Buildings, "ShapeGrammarDefinition"), DemoBuildings);
	EXPECT_TRUE(Buildings->GetSettings()->bEnabled);
	for (const json& Record : Report["used"])
		EXPECT_NE(Record["role"], "buildings") << Record.dump();
	EXPECT_EQ(Report["layers"]["buildings"].dump(),
		R"J({"uses":"epic","why":"the kit has no facade_module:wall or building piece (set_kit_roles can give a mesh that role)"})J");
}

TEST_F(CityLayers, TwoBuildingNodesOnOneLotPinEachGetKitBuildingsThatStayFed)
{
	LoadLibrary();
	Load(std::string(R"({"path": "/Game/Graphs/TwoBlocks", "class": "PCGGraph", "nodes": [
		{"title": "Lots", "position": [0, 0]},
		)") +
		GrammarNode("Old Town", DemoBuildings, 0) + "," + GrammarNode("New Town", DemoBuildings, 2) +
		R"(, {"title": "Roofs", "position": [400, 900]}],
		"edges": [[0, "Out", 1, "In"], [0, "Out", 2, "In"], [0, "Out", 3, "In"]]})");
	const FKit Kit = LoadRealKit("suburban-roads.json", "Suburban");
	struct FCase
	{
		bool bRealSize;
		const char* How;
		const char* Feeds; // what the lots feed besides the switched-off grammar nodes
	} Cases[] = {
		{true, "real size, only where they fit", "Norwenthal_Buildings"},
		{false, "one per lot, fitted to it, proportions kept: on small lots they shrink, see shrunk in list_pcg_volumes", "Norwenthal_Lot_Points"},
	};
	for (const FCase& Case : Cases)
	{
		FCityLayerFillOptions Options;
		Options.bRealSize = Case.bRealSize;
		json Report;
		UPCGGraph* Copy = Fill(Kit, FString(), Options, Report, "/Game/Graphs/TwoBlocks.TwoBlocks");
		ASSERT_NE(Copy, nullptr);
		const std::string Note = std::string("buildings: 23 building meshes to place on the lots (") + Case.How + "); grammar node off";
		EXPECT_EQ(Changes(Report["used"], "Old Town"), (std::vector<std::string>{Note + "; roof branch off: Roofs"})) << Case.How;
		EXPECT_EQ(Changes(Report["used"], "New Town"), (std::vector<std::string>{Note})) << Case.How;
		std::multiset<std::string> Fed;
		for (const FPcgOutputLink& Link : CollectOutputLinks(Node(Copy, "Lots")))
			Fed.insert(Utf8(Link.ToNode->NodeTitle.ToString()));
		EXPECT_EQ(Fed, (std::multiset<std::string>{"Old Town", "New Town", Case.Feeds, Case.Feeds})) << Case.How;
		int32 KitBuildings = 0;
		for (const UPCGNode* Each : Copy->GetNodes())
		{
			if (Each->NodeTitle != FName(TEXT("Norwenthal_Buildings")))
				continue;
			++KitBuildings;
			UPCGNode* Up = nullptr;
			FName UpPin, InPin;
			EXPECT_TRUE(FindFirstUpstreamLink(Each, Up, UpPin, InPin)) << Case.How;
			EXPECT_EQ(Param(Each, "Assets").substr(0, 40), "(\"/Game/SuburbanRoads/building-type-a.bu") << Case.How;
		}
		EXPECT_EQ(KitBuildings, 2) << Case.How;
		EXPECT_FALSE(Node(Copy, "Old Town")->GetSettings()->bEnabled);
		EXPECT_FALSE(Node(Copy, "New Town")->GetSettings()->bEnabled);
		EXPECT_EQ(ReadJsonFile(CityGraphRecordPath(Copy))["/Game/SuburbanRoads/building-shed.building-shed"], "buildings");
	}
}

TEST_F(CityLayers, MissingLibraryPrimitivesLeaveTheGrammarNodeOnAndSaySo)
{
	LoadFile(CORVANTIS_CITIES_FIXTURE);
	LoadFile(CORVANTIS_GRAMMAR_FIXTURE);
	Load(std::string(R"({"path": "/Game/Graphs/Block", "class": "PCGGraph", "nodes": [{"title": "Lots", "position": [0, 0]}, )") +
		GrammarNode("Block", DemoBuildings, 0) + R"(, {"title": "Unfed", "subgraph": "/PCGPrimitives/Primitives/Grammar/ShapeGrammar_Spline",
		"params": {"ShapeGrammarDefinition": ")" +
		DemoBuildings + R"("}}], "edges": [[0, "Out", 1, "In"]]})");
	const FKit Kit = LoadRealKit("suburban-roads.json", "Suburban");
	const std::string Missing = "buildings: not changed: PCG Primitives' Spawn_Assets, Extract_Bounds or Fill_Areas_WithFittingAssets is missing";
	// Fit without Extract_Bounds, then real size without Fill_Areas_WithFittingAssets.
	for (bool bRealSize : {false, true})
	{
		FCityLayerFillOptions Options;
		Options.bRealSize = bRealSize;
		json Report;
		UPCGGraph* Copy = Fill(Kit, FString(), Options, Report, "/Game/Graphs/Block.Block");
		ASSERT_NE(Copy, nullptr);
		EXPECT_EQ(Changes(Report["used"], "Block"), (std::vector<std::string>{Missing})) << bRealSize;
		EXPECT_EQ(Changes(Report["used"], "Unfed"), (std::vector<std::string>{"buildings: not changed: the grammar node has no input to feed the buildings"}));
		EXPECT_TRUE(Node(Copy, "Block")->GetSettings()->bEnabled);
		EXPECT_EQ(CollectOutputLinks(Node(Copy, "Lots")).Num(), 1);
		EXPECT_EQ(Report["layers"]["buildings"]["why"], "this city graph has no node for this layer the kit can fill");
		Load(ExtractBounds);
	}
}

TEST_F(CityLayers, SpawnerNodesTakeRooftopPropsOrNoteTheGroundTilesOrAreLeftAlone)
{
	LoadLibrary();
	Load(R"({"path": "/PCG/DebugObjects/PCG_Cube", "class": "StaticMesh", "size": [100, 100, 100]},
		{"path": "/Game/Graphs/Roofs", "class": "PCGGraph", "nodes": [
		{"title": "Roof Cubes", "subgraph": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "params": {"Assets": ["/PCG/DebugObjects/PCG_Cube.PCG_Cube"]}},
		{"title": "Ground Cells", "position": [0, 300]},
		{"title": "Cell Spawn", "subgraph": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "position": [400, 300]},
		{"title": "Lots", "position": [0, 600]},
		{"title": "Lot Spawn", "subgraph": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "position": [400, 600]}],
		"edges": [[1, "Out", 2, "In"], [3, "Out", 4, "In"]]})");
	FKit Suburban = LoadRealKit("suburban-roads.json", "Suburban");
	FKitMesh Flowers = Suburban.Meshes.Last();
	for (const FKitMesh& Mesh : Suburban.Meshes)
		if (Mesh.Category == TEXT("ground"))
			Flowers = Mesh;
	Flowers.Name = TEXT("grass-flowers");
	Flowers.Path = TEXT("/Game/SuburbanRoads/grass-flowers.grass-flowers");
	Suburban.Meshes.Add(Flowers);
	const char* Cube = "(\"/PCG/DebugObjects/PCG_Cube.PCG_Cube\")";

	// Without rooftop props the debug cubes stay, and the library's spawner is not copied.
	json Report;
	UPCGGraph* Copy = Fill(Suburban, FString(), FCityLayerFillOptions(), Report, "/Game/Graphs/Roofs.Roofs");
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Param(Node(Copy, "Roof Cubes"), "Assets"), Cube);
	EXPECT_EQ(Utf8(Instance(Node(Copy, "Roof Cubes"))->GetGraph()->GetPathName()), "/PCGPrimitives/Primitives/Spawn/Spawn_Assets.Spawn_Assets");
	EXPECT_EQ(Changes(Report["used"], ""),
		(std::vector<std::string>{"ground: not used: the graph's ground cells are much larger than the kit's 3 ground tiles, which would be stretched; the "
								  "landscape shows instead"}));
	EXPECT_EQ(Param(Node(Copy, "Cell Spawn"), "Assets"), "()");

	Copy = Fill(LoadRealKit("retro-urban.json", "Retro Urban"), FString(), FCityLayerFillOptions(), Report, "/Game/Graphs/Roofs.Roofs");
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Changes(Report["used"], "Roof Cubes"), (std::vector<std::string>{"rooftops: 5 rooftop props instead of the debug cubes"}));
	EXPECT_EQ(Param(Node(Copy, "Roof Cubes"), "Assets").rfind("(\"/Game/RetroUrban/roof-metal-poles.roof-metal-poles\",", 0), 0u);
	EXPECT_EQ(Param(Node(Copy, "Roof Cubes"), "MatchScaleToInputBounds"), "False");
	EXPECT_EQ(Param(Node(Copy, "Roof Cubes"), "UniformScale"), "True");
	EXPECT_EQ(Report["layers"]["rooftops"].dump(), R"({"uses":"kit","pieces":5})");
}

TEST_F(CityLayers, NestedGraphsAreCopiedAndFilledTwoLevelsDownButNotThree)
{
	LoadLibrary();
	const std::string TreesNode =
		R"({"title": "Trees", "subgraph": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "params": {"Assets": ["/PCGPrimitives/Nature/Meshes/SM_Tree_Broadleaf.SM_Tree_Broadleaf"]}})";
	auto Level = [&TreesNode](const char* Name, const char* Inner)
	{
		return std::string(R"({"path": "/Game/Nest/)") + Name + R"(", "class": "PCGGraph", "nodes": [)" + TreesNode +
			(Inner ? std::string(R"(, {"title": "Inner", "subgraph": "/Game/Nest/)") + Inner + R"("})" : std::string()) + "]}";
	};
	Load(Level("Third", nullptr) + "," + Level("Second", "Third") + "," + Level("First", "Second") + "," + Level("City", "First"));
	json Report;
	UPCGGraph* Copy = Fill(LoadRealKit("retro-urban.json", "Retro Urban"), FString(), FCityLayerFillOptions(), Report, "/Game/Nest/City.City");
	ASSERT_NE(Copy, nullptr);
	UPCGGraph* First = Instance(Node(Copy, "Inner"))->GetGraph();
	UPCGGraph* Second = Instance(Node(First, "Inner"))->GetGraph();
	UPCGGraph* Third = Instance(Node(Second, "Inner"))->GetGraph();
	EXPECT_EQ(Utf8(First->GetPathName()), "/Game/Norwenthal/Cities/Town/First.First");
	EXPECT_EQ(Utf8(Second->GetPathName()), "/Game/Norwenthal/Cities/Town/Second.Second");
	EXPECT_EQ(Utf8(Third->GetPathName()), "/Game/Nest/Third.Third");
	EXPECT_EQ(Param(Node(Second, "Trees"), "Assets").substr(0, 32), "(\"/Game/RetroUrban/tree-large.tr");
	EXPECT_EQ(Param(Node(Third, "Trees"), "Assets"), "(\"/PCGPrimitives/Nature/Meshes/SM_Tree_Broadleaf.SM_Tree_Broadleaf\")");
	EXPECT_EQ(Changes(Report["used"], "Trees").size(), 3u);
}

TEST_F(CityLayers, AFailedSaveOrRecordIsReportedAndTheCopyStillServes)
{
	LoadLibrary();
	const FKit Kit = LoadRealKit("retro-urban.json", "Retro Urban");
	const FString RecordFile = FPaths::ProjectSavedDir() + TEXT("Norwenthal/Cities/Town.json");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT(R"({"__kit": "Old Kit", "__dress_after": "1"})"), *RecordFile));
	namespace fs = std::filesystem;
	const std::string RecordError = "Could not write the city graph record: facade and street props will not be added after generation.";

	// A read-only record and a refused package.
	fs::permissions(Utf8(RecordFile), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
	UEditorLoadingAndSavingUtils::StandInSetSaveRefused(FString(CopyPath), true);
	json Report;
	UPCGGraph* Copy = Fill(Kit, FString(RetroGrammar), FCityLayerFillOptions(), Report);
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Report["save_error"], "Could not save the city graph copies.");
	EXPECT_EQ(Report["record_error"], RecordError);
	EXPECT_EQ(Report["layers"]["buildings"]["uses"], "kit");
	EXPECT_EQ(Utf8(ReadDressAfterList(Copy)), "Old Kit");
	UEditorLoadingAndSavingUtils::StandInSetSaveRefused(FString(CopyPath), false);
	fs::permissions(Utf8(RecordFile), fs::perms::owner_write, fs::perm_options::add);

	// A disk that refuses the record's move into place.
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	Copy = Fill(Kit, FString(RetroGrammar), FCityLayerFillOptions(), Report);
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_FALSE(Report.contains("save_error"));
	EXPECT_EQ(Report["record_error"], RecordError);
	EXPECT_EQ(Utf8(ReadDressAfterList(Copy)), "Old Kit");

	Copy = Fill(Kit, FString(RetroGrammar), FCityLayerFillOptions(), Report);
	EXPECT_FALSE(Report.contains("save_error"));
	EXPECT_FALSE(Report.contains("record_error"));
	EXPECT_EQ(Utf8(ReadDressAfterList(Copy)), "Retro Urban");
}

TEST_F(CityLayers, ARoadOnlyRebuildAfterAKitBuildLeavesTheNeutralRecord)
{
	LoadLibrary();
	json Report;
	UPCGGraph* KitCopy = Fill(LoadRealKit("retro-urban.json", "Retro Urban"), FString(RetroGrammar), FCityLayerFillOptions(), Report);
	ASSERT_NE(KitCopy, nullptr);
	FString Message;
	UPCGGraph* Roads = CopyCityGraph(Graph(CircularCityPath), TEXT("Town"), TEXT("_Roads"), Message);
	ASSERT_NE(Roads, nullptr) << Utf8(Message);
	ASSERT_TRUE(WriteRoadOnlyCityGraphRecord(Roads, TEXT("Town")));
	EXPECT_EQ(ReadJsonFile(CityGraphRecordPath(Roads)).dump(), R"({"__kit":"","__dress_after":"0","__label":"Town"})");
	for (const UPCGGraph* InFolder : {Roads, KitCopy})
	{
		bool bDress = true;
		EXPECT_EQ(Utf8(ReadDressAfterList(InFolder, &bDress)), "");
		EXPECT_FALSE(bDress);
		EXPECT_EQ(ReadCityGraphRecord(InFolder).Num(), 0);
	}
	EXPECT_FALSE(WriteRoadOnlyCityGraphRecord(nullptr, TEXT("Town")));
}

namespace CityLayerTest
{
const char* LanesRule = "/PCGPrimitives/Grammar/DataAsset/Roads/SGR_Road_Lanes.SGR_Road_Lanes";

// A member of a read Blueprint record, by its authored name without blanks (the engine adds an index
// and an id to it).
json Member(const json& Record, const std::string& Name)
{
	for (const auto& [Key, Value] : Record.items())
		if (Key == Name || Key.rfind(Name + "_", 0) == 0)
			return Value;
	return json();
}

json FirstModule(UObject* Rule)
{
	const TSharedPtr<FJsonObject> Properties = GetObjectPropertiesJson(Rule, {TEXT("rule")});
	if (!Properties.IsValid())
		return json();
	return Member(LayerJson(Properties)["rule"], "modulesInfos")[0];
}

FKitMesh RoadPiece(const char* Name, double X, double Y, const char* Part)
{
	FKitMesh Mesh;
	Mesh.Name = FString(Name);
	Mesh.Path = FString(TEXT("/Game/Streets/")) + Mesh.Name + TEXT(".") + Mesh.Name;
	Mesh.Size = FVector(X, Y, 20);
	Mesh.Category = TEXT("road_piece");
	Mesh.Part = FString(Part);
	return Mesh;
}
} // namespace CityLayerTest

TEST_F(CityLayers, ModuleMeshesFindTheKitsRoadPieceByTheirWords)
{
	FKit Kit;
	Kit.Meshes = {RoadPiece("pavement-straight", 300, 300, "sidewalk"),
		RoadPiece("pavement-curb-a", 300, 45, "curb"),
		RoadPiece("pavement-curb-b", 300, 60, "curb"),
		RoadPiece("road-crossing", 300, 300, "marking"),
		RoadPiece("road-straight", 300, 300, "lane")};
	const FKit Lined = [&Kit]
	{
		FKit Copy = Kit;
		Copy.Meshes.Add(RoadPiece("road-line-white", 300, 30, "marking"));
		return Copy;
	}();
	const FKit Spanish = [&Kit]
	{
		FKit Copy = Kit;
		Copy.Meshes.Add(RoadPiece("marca-linea-central", 300, 30, "marking"));
		return Copy;
	}();
	struct FCase
	{
		const FKit* Kit;
		const char* Module;
		const char* Expected;
	} Cases[] = {
		{&Kit, "/PCGPrimitives/Grammar/Meshes/SM_Sidewalk_Curb.SM_Sidewalk_Curb", "pavement-curb-b"},
		{&Kit, "/PCGPrimitives/Grammar/Meshes/SM_KerbStone.SM_KerbStone", "pavement-curb-b"},
		{&Kit, "/PCGPrimitives/Grammar/Meshes/SM_Road_Sidewalk.SM_Road_Sidewalk", "pavement-straight"},
		{&Kit, "/PCGPrimitives/Grammar/Meshes/SM_Road_Lane.SM_Road_Lane", "road-straight"},
		{&Kit, "/PCGPrimitives/Grammar/Meshes/SM_Asphalt.SM_Asphalt", "road-straight"},
		{&Kit, "/PCGPrimitives/Grammar/Meshes/SM_Lane_Divider.SM_Lane_Divider", ""},
		{&Lined, "/PCGPrimitives/Grammar/Meshes/SM_Lane_Divider.SM_Lane_Divider", "road-line-white"},
		{&Lined, "/PCGPrimitives/Grammar/Meshes/SM_Median_Separator.SM_Median_Separator", "road-line-white"},
		{&Spanish, "/PCGPrimitives/Grammar/Meshes/SM_Lane_Divider.SM_Lane_Divider", "marca-linea-central"},
	};
	for (const FCase& Case : Cases)
	{
		const FCityLayerFill Fill(*Case.Kit);
		const FKitMesh* Piece = FindRoadPieceForModule(Fill, FString(Case.Module));
		EXPECT_EQ(Piece ? Utf8(Piece->Name) : std::string(), Case.Expected) << Case.Module;
	}
}

TEST_F(CityLayers, ARuleCopyTakesThePiecesMeshAxisAndLengthOnce)
{
	LoadLibrary();
	struct FCase
	{
		const char* Name;
		std::vector<FKitMesh> Pieces;
		const char* Mesh;
		const char* Axis;
		double Size;
		bool bGuessSize;
	} Cases[] = {
		{"wide first", {RoadPiece("road-wide-a", 400, 300, "lane"), RoadPiece("road-wide-b", 300, 400, "lane")}, "road-wide-a", "X", 400, false},
		{"long across", {RoadPiece("road-long", 300, 1200, "lane")}, "road-long", "Y", 1200, false},
		{"unmeasured", {RoadPiece("road-flat", 0, 0, "lane")}, "road-flat", "X", 400, false},
	};
	for (const FCase& Case : Cases)
	{
		FKit Kit;
		Kit.Name = FString(Case.Name);
		for (const FKitMesh& Piece : Case.Pieces)
			Kit.Meshes.Add(Piece);
		LoadMeshes(Kit);
		FCityLayerFill Fill(Kit);
		TArray<FString> Pieces;
		const FString Copy = CopyRoadRuleForKit(Fill, FString(LanesRule), TEXT("roads"), Pieces);
		const std::string Suffix = Utf8(MakeContentName(Kit.Name, TEXT("Kit")));
		EXPECT_EQ(Utf8(Copy), "/Game/Norwenthal/Grammar/" + Suffix + "/Road/SGR_Road_Lanes_" + Suffix + ".SGR_Road_Lanes_" + Suffix) << Case.Name;
		const json Module = FirstModule(UE::StandIn::FindAsset(Copy));
		EXPECT_EQ(Member(Module, "mesh")["refPath"], "/Game/Streets/" + std::string(Case.Mesh) + "." + Case.Mesh) << Case.Name;
		EXPECT_EQ(Member(Module, "meshForwardAxis"), Case.Axis) << Case.Name;
		EXPECT_EQ(Member(Module, "size"), Case.Size) << Case.Name;
		EXPECT_EQ(Member(Module, "guessSize"), Case.bGuessSize) << Case.Name;
		EXPECT_EQ(Member(Module, "guessPivotOffset"), true) << Case.Name;
		EXPECT_EQ(Member(Module, "symbol"), "Lane1") << Case.Name;
		EXPECT_EQ(KitTest::Strings(Pieces), (std::vector<std::string>{Case.Mesh})) << Case.Name;

		// Worked on once per fill: the second call is the cached answer and names no piece again.
		TArray<FString> Again;
		EXPECT_EQ(CopyRoadRuleForKit(Fill, FString(LanesRule), TEXT("roads"), Again), Copy);
		EXPECT_EQ(Again.Num(), 0);
	}
	// The library's rule is left as it was.
	EXPECT_EQ(
		Member(FirstModule(UE::StandIn::FindAsset(TEXT("/PCGPrimitives/Grammar/DataAsset/Roads/SGR_Road_Lanes.SGR_Road_Lanes"))), "meshForwardAxis"), "Y");

	// Nothing of the kit fits, or the rule does not load: no copy, and the answer is kept.
	FKit Trees = LoadRealKit("retro-urban.json", "Trees");
	Trees = KitWithout(Trees, {"road_piece"});
	FCityLayerFill Fill(Trees);
	TArray<FString> Pieces;
	EXPECT_EQ(Utf8(CopyRoadRuleForKit(Fill, FString(LanesRule), TEXT("roads"), Pieces)), "");
	EXPECT_EQ(Utf8(CopyRoadRuleForKit(Fill, TEXT("/Game/Nowhere/SGR_None.SGR_None"), TEXT("roads"), Pieces)), "");
	EXPECT_EQ(Fill.RoadRuleCopies.Num(), 2);
	EXPECT_EQ(UE::StandIn::FindAsset(TEXT("/Game/Norwenthal/Grammar/Trees/Road/SGR_Road_Lanes_Trees.SGR_Road_Lanes_Trees")), nullptr);
}

// Off until the street prop points' parameter write goes in: Spacing and FollowCurve keep the graph's values.
TEST_F(CityLayers, SidewalkNodesGetTheirGrammarAndTheStreetPropsOnce)
{
	LoadLibrary();
	const std::string Sidewalks = R"({"path": "/PCGPrimitives/Grammar/DataAsset/Roads/SGD_Sidewalks",
		"class": "/PCGPrimitives/Grammar/BP/BP_ShapeGrammarDefinition.BP_ShapeGrammarDefinition_C",
		"references": ["/PCGPrimitives/Grammar/DataAsset/Roads/SGR_Road_Sidewalk"],
		"properties": {"Slots": [{"symbol": "Walk", "size": 330,
			"shape Grammar Rules": [{"refPath": "/PCGPrimitives/Grammar/DataAsset/Roads/SGR_Road_Sidewalk.SGR_Road_Sidewalk"}]}]}})";
	const char* Grammar = "/PCGPrimitives/Grammar/DataAsset/Roads/SGD_Sidewalks.SGD_Sidewalks";
	Load(Sidewalks + R"(, {"path": "/Game/Graphs/Streets", "class": "PCGGraph", "nodes": [{"title": "Streets", "position": [0, 0]}, )" +
		GrammarNode("North Walk", Grammar, 0) + "," + GrammarNode("South Walk", Grammar, 1) + R"(], "edges": [[0, "Out", 1, "In"], [0, "Out", 2, "In"]]})");
	const FKit Kit = LoadRealKit("retro-urban.json", "Retro Urban");
	const std::string Copy = "/Game/Norwenthal/Grammar/Retro_Urban/Road/SGD_Sidewalks_Retro_Urban.SGD_Sidewalks_Retro_Urban";
	const std::string Walk = "sidewalks: road grammar -> " + Copy;

	// Left to the dressing pass: said once, at the first sidewalk.
	json Report;
	UPCGGraph* Filled = Fill(Kit, FString(), FCityLayerFillOptions(), Report, "/Game/Graphs/Streets.Streets");
	ASSERT_NE(Filled, nullptr);
	EXPECT_EQ(Changes(Report["used"], "North Walk"),
		(std::vector<std::string>{Walk + " (pavement-straight-curb, pavement-straight)",
			"street_props: 5 street props placed on the sidewalks after generation, by kind (curb, corners, building line)"}));
	EXPECT_EQ(Changes(Report["used"], "South Walk"), (std::vector<std::string>{Walk}));
	EXPECT_EQ(Report["layers"]["sidewalks"].dump(), R"({"uses":"kit","pieces":2})");
	EXPECT_EQ(Report["layers"]["street_props"].dump(), R"({"uses":"kit","pieces":5})");
	EXPECT_EQ(Filled->GetNodes().Num(), 3);

	// As graph nodes, the spacing clamped to 2 m..200 m.
	struct FCase
	{
		double SpacingCm;
		const char* Said;
	} Cases[] = {{5000, "50"}, {10, "2"}, {1e9, "200"}};
	for (const FCase& Case : Cases)
	{
		FCityLayerFillOptions Options;
		Options.bDressAfterGeneration = false;
		Options.StreetPropSpacingCm = Case.SpacingCm;
		Filled = Fill(Kit, FString(), Options, Report, "/Game/Graphs/Streets.Streets");
		ASSERT_NE(Filled, nullptr);
		EXPECT_EQ(Changes(Report["used"], ""),
			(std::vector<std::string>{Walk + " (pavement-straight-curb, pavement-straight)",
				std::string("street_props: 5 street props every ") + Case.Said + " m along the sidewalks",
				Walk}));
		UPCGNode* Points = Node(Filled, "Norwenthal_Street_Prop_Points");
		UPCGNode* Props = Node(Filled, "Norwenthal_Street_Props");
		ASSERT_TRUE(Points && Props);
		EXPECT_EQ(Filled->GetNodes().Num(), 5);
		// Two sidewalk nodes, one pair of prop nodes and one change for them.
		EXPECT_EQ(Changes(Report["used"], "North Walk").size(), 2u);
		EXPECT_EQ(Changes(Report["used"], "South Walk"), (std::vector<std::string>{Walk}));
		EXPECT_EQ(std::stod(Param(Points, "Spacing")), std::stod(Case.Said) * 100.0);
		EXPECT_EQ(Param(Points, "FollowCurve"), "True");
		EXPECT_EQ(Points->PositionY, 300);
		EXPECT_EQ(Props->PositionX, 800);
		UPCGNode* Up = nullptr;
		FName UpPin, InPin;
		ASSERT_TRUE(FindFirstUpstreamLink(Props, Up, UpPin, InPin));
		EXPECT_EQ(Up, Points);
		ASSERT_TRUE(FindFirstUpstreamLink(Points, Up, UpPin, InPin));
		EXPECT_EQ(Up, Node(Filled, "Streets"));
		EXPECT_EQ(ReadJsonFile(CityGraphRecordPath(Filled))["/Game/RetroUrban/detail-bench.detail-bench"], "street_props");
		EXPECT_EQ(ReadJsonFile(CityGraphRecordPath(Filled))["__dress_after"], "0");
	}
}

TEST_F(CityLayers, StreetPropNodesThatCannotBeMadeAreSaidNotAdded)
{
	LoadFile(CORVANTIS_CITIES_FIXTURE);
	LoadFile(CORVANTIS_GRAMMAR_FIXTURE);
	Load(std::string(R"({"path": "/Game/Graphs/Walk", "class": "PCGGraph", "nodes": [{"title": "Streets"}, )") +
		GrammarNode("Walk", "/Game/Missing/SGD_Sidewalk.SGD_Sidewalk", 0) + R"(], "edges": [[0, "Out", 1, "In"]]})");
	FCityLayerFillOptions Options;
	Options.bDressAfterGeneration = false;
	json Report;
	UPCGGraph* Filled = Fill(LoadRealKit("retro-urban.json", "Retro Urban"), FString(), Options, Report, "/Game/Graphs/Walk.Walk");
	ASSERT_NE(Filled, nullptr);
	// The grammar does not load: the node keeps it, and only the props are spoken of.
	EXPECT_EQ(Changes(Report["used"], ""), (std::vector<std::string>{"street_props: not added: PCG Primitives' Place_OnSpline or Spawn_Assets is missing"}));
	EXPECT_EQ(Param(Node(Filled, "Walk"), "ShapeGrammarDefinition"), "/Game/Missing/SGD_Sidewalk.SGD_Sidewalk");
}

TEST_F(CityLayers, AKitNameBecomesAPackageSafeRoadGrammarFolder)
{
	LoadLibrary();
	FKit Kit = LoadRealKit("suburban-roads.json", "../Town Kit");
	json Report;
	UPCGGraph* Copy = Fill(Kit, FString(), FCityLayerFillOptions(), Report);
	ASSERT_NE(Copy, nullptr);
	const std::string Safe = "/Game/Norwenthal/Grammar/Town_Kit/Road/SGD_Roads_Town_Kit.SGD_Roads_Town_Kit";
	EXPECT_EQ(Param(Node(Copy, "Roads"), "ShapeGrammarDefinition"), Safe);
	EXPECT_NE(UE::StandIn::FindAsset(FString(Safe.c_str())), nullptr);
	EXPECT_NE(UE::StandIn::FindAsset(TEXT("/Game/Norwenthal/Grammar/Town_Kit/Road/SGR_Road_Lanes_Town_Kit.SGR_Road_Lanes_Town_Kit")), nullptr);
	EXPECT_EQ(Report["kit_name"], "../Town Kit");
	EXPECT_EQ(ReadJsonFile(CityGraphRecordPath(Copy))["__kit"], "../Town Kit");
}
