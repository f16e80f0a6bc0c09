// Rewiring a city graph's arteries, streets and outline to the user's road splines, on the library's
// fixture city graphs and on small graphs made for one case each.
#include "PluginTestSupport.h"

#include "CorvantisArterySplines.h"
#include "CorvantisCityGraphs.h"
#include "CorvantisGraphLinks.h"
#include "City/CorvantisRoadSplines.h"
#include "FileHelpers.h"
#include "PCGGraph.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "StandInFixture.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <nlohmann/json.hpp>
#include <string>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
// The primitive subgraphs whose paths tell what a node does.
const char* ArteryPrimitives = R"(
	{"path": "/PCGPrimitives/Primitives/Create/Create_Spline_line", "class": "PCGGraph"},
	{"path": "/PCGPrimitives/Primitives/Transform/Transform_Spline_Offset", "class": "PCGGraph"},
	{"path": "/PCGPrimitives/Primitives/Create/Create_Spline_Shape", "class": "PCGGraph"},
	{"path": "/PCGPrimitives/Primitives/Subdivide/Subdivide_Areas_withSpline", "class": "PCGGraph"},
	{"path": "/PCGPrimitives/Primitives/Grammar/Assign_ShapeGrammarDefinition", "class": "PCGGraph"})";

// The tests compare this text and the three below it word for word with what the plug-in reports,
// so a change of wording there has to be made here as well.
const char* ArteryNote = "Roads follow the splines as drawn (end them at the city's edge). The graph still adds its smaller streets inside the blocks the "
						 "splines leave: fewer with larger DistrictSizeLimit / BlockWidth (set_pcg_params). Moving a tagged spline regenerates the city.";
const char* NoChainText = "This city graph has no artery chain (nodes titled Artery making or reshaping a line) to replace with the splines.";
const char* StreetsMissing = "streets: no Subdivide_Areas_withSpline or collector road grammar node to feed";
const char* AreaMissing = "area: no city shape node (Create_Spline_Shape) to replace; the graph's own outline stays";

// Turns a report into a value the tests can compare whole. As json is nlohmann's ordered_json
// here, two objects are equal only when their keys also stand in the same order, so the expected
// reports below fix the order of the members too.
json ReportJson(const FJsonObject& Report)
{
	FString Text;
	// The serializer takes a shared reference, so the report, which the tests keep on the stack,
	// is first copied into a shared object.
	FJsonSerializer::Serialize(MakeShared<FJsonObject>(Report), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return json::parse(Utf8(Text));
}

// Every link of the graph as "From.Pin>To.Pin", node by node, and each node's place.
std::string DescribeWiring(const UPCGGraph* Graph)
{
	// One string holds titles, places and links, so comparing it before and after a call shows a
	// moved node, an added node or a changed link at once. It can also be searched for a single
	// link, written for example as "Artery Line.Out>Arteries Offset.In".
	std::string Text;
	for (const UPCGNode* Node : Graph->GetNodes())
	{
		Text += Utf8(Node->NodeTitle.ToString()) + "@" + std::to_string(Node->PositionX) + "," + std::to_string(Node->PositionY) + " ";
		for (const FPcgOutputLink& Link : CollectOutputLinks(Node))
			Text += Utf8(Node->NodeTitle.ToString() + TEXT(".") + Link.OutPin.ToString() + TEXT(">") + Link.ToNode->NodeTitle.ToString() + TEXT(".") +
						Link.ToPin.ToString()) +
				" ";
	}
	return Text;
}

// The outgoing links of the nodes with this title, each as "Out>Blocks.In " with a space after it,
// in the order CollectOutputLinks gives them. Nodes that share a title have their links run
// together, and the result is empty both for a node without links and for a title no node has.
std::string LinksOf(const UPCGGraph* Graph, const char* Title)
{
	std::string Text;
	for (const UPCGNode* Node : Graph->GetNodes())
		if (Node->NodeTitle == FName(Title))
			for (const FPcgOutputLink& Link : CollectOutputLinks(Node))
				Text += Utf8(Link.OutPin.ToString() + TEXT(">") + Link.ToNode->NodeTitle.ToString() + TEXT(".") + Link.ToPin.ToString()) + " ";
	return Text;
}

// Gives the first node in the graph's order that carries the title, or null, so the tests assert
// on the result before they read its position.
const UPCGNode* NodeTitled(const UPCGGraph* Graph, const char* Title)
{
	for (const UPCGNode* Node : Graph->GetNodes())
		if (Node->NodeTitle == FName(Title))
			return Node;
	return nullptr;
}

// The default tags with the street and area tags set to None, for tests that look at the arteries
// alone: the report then has no "streets", "area" or "missing" member.
FRoadSplineTags AvenuesOnly()
{
	FRoadSplineTags Tags = GetDefaultRoadSplineTags();
	Tags.Streets = FName();
	Tags.Area = FName();
	return Tags;
}
} // namespace

class ArterySplines : public FPluginTest
{
protected:
	// The tests call the plug-in's functions directly, so the settings given here turn off the
	// server's automatic start.
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }

	// A graph at /Game/Graphs/<Name> with the primitives beside it.
	UPCGGraph* MakeGraph(const std::string& Name, const std::string& Nodes, const std::string& Edges)
	{
		FString Error;
		// Nodes and Edges are the insides of JSON arrays, without the outer brackets. An edge
		// names its nodes by their zero-based place in Nodes: [0, "Out", 1, "In"] links the first
		// node's Out to the second's In.
		const std::string Fixture = std::string(R"({"assets": [)") + ArteryPrimitives + R"(, {"path": "/Game/Graphs/)" + Name +
			R"(", "class": "PCGGraph", "nodes": [)" + Nodes + R"(], "edges": [)" + Edges + "]}]}";
		// An ASSERT cannot be used in a function that returns a value, so a failed load is only
		// noted here, and each caller checks the returned pointer for null before going on.
		EXPECT_TRUE(UE::StandIn::LoadFixture(FString(Fixture.c_str()), Error)) << Utf8(Error);
		// An asset is looked up by its package path and, after a dot, its object name, which are
		// alike here: /Game/Graphs/TwoExits.TwoExits.
		return Cast<UPCGGraph>(UE::StandIn::FindAsset(FString(("/Game/Graphs/" + Name + "." + Name).c_str())));
	}

	static bool WasSaved(const UPCGGraph* Graph) { return UEditorLoadingAndSavingUtils::StandInGetSavedPackages().Contains(Graph->GetPackage()->GetName()); }
};

TEST_F(ArterySplines, TheLibrarysCityGraphsTakeTheirArteriesFromTheAvenueSplines)
{
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_CITIES_FIXTURE), Error)) << Utf8(Error);
	struct FCase
	{
		// Replaced lists the chain's nodes in the order the report gives them. Exit is the node
		// whose links out of the chain are cut, and Consumer the "Node.Pin" it used to feed.
		const char* Style;
		std::vector<std::string> Replaced;
		const char* Exit;
		// The chain's own links, kept.
		const char* Inner;
		const char* Consumer;
		// Where the new nodes should stand, 400 left of the exit: -100 goes with an exit at 300,
		// and -400 with one at 0.
		int32 X;
	} Cases[] = {
		{"circular", {"Artery Line", "Arteries Offset"}, "Arteries Offset", "Artery Line.Out>Arteries Offset.In", "Subdivide Blocks.In", -100},
		{"medieval", {"Arteries"}, "Arteries", "", "Subdivide Streets.In", -400},
	};
	for (const FCase& Case : Cases)
	{
		FString Path, Message;
		// The rewiring changes the graph it is given and saves it, so it is run on a copy of the
		// library's graph.
		UPCGGraph* City = CopyCityGraph(ResolveCityGraph(FString(Case.Style), Path, Message), TEXT("Town"), TEXT("_Roads"), Message);
		ASSERT_NE(City, nullptr) << Utf8(Message);

		FJsonObject Report;
		ASSERT_TRUE(ReplaceArteriesWithSplines(City, GetDefaultRoadSplineTags(), Report, Message)) << Utf8(Message);
		// The whole report is compared, so an extra member fails the test as well. Neither graph
		// has anything for streets to feed or an outline shape to replace, and the two are
		// reported differently: the street node is still made, with an empty "feeds", while "area"
		// is an empty object. Each adds its line to "missing", and the call still succeeds.
		const json Expected = {{"source", "splines"},
			{"avenue_nodes", {"Norwenthal_Splines_CorvantisAvenue", "Norwenthal_Splines_CorvantisRoad"}},
			{"avenues_feed", {Case.Consumer}},
			{"replaced", Case.Replaced},
			{"streets", {{"node", "Norwenthal_Splines_CorvantisStreet"}, {"feeds", json::array()}}},
			{"area", json::object()},
			{"missing", {StreetsMissing, AreaMissing}},
			{"note", ArteryNote}};
		EXPECT_EQ(ReportJson(Report), Expected) << Case.Style;
		// The chain stays, cut loose from the city; the two avenue nodes stand 400 left of its exit,
		// one row apart, and the street node below them.
		EXPECT_EQ(LinksOf(City, Case.Exit), "") << Case.Style;
		const std::string Wiring = DescribeWiring(City);
		EXPECT_TRUE(Wiring.find(Case.Inner) != std::string::npos) << Case.Style;
		// The space at the end is the one LinksOf puts after each link. With it the comparison
		// also shows that the avenue node feeds this one pin and nothing else.
		const std::string Fed = std::string("Out>") + Case.Consumer + " ";
		EXPECT_EQ(LinksOf(City, "Norwenthal_Splines_CorvantisAvenue"), Fed) << Case.Style;
		EXPECT_EQ(LinksOf(City, "Norwenthal_Splines_CorvantisRoad"), Fed) << Case.Style;
		const UPCGNode* Road = NodeTitled(City, "Norwenthal_Splines_CorvantisRoad");
		const UPCGNode* Street = NodeTitled(City, "Norwenthal_Splines_CorvantisStreet");
		ASSERT_TRUE(Road && Street) << Case.Style;
		// A row is 200 high, so below an exit at height 0 the second avenue node stands at 200 and
		// the street node at 400.
		EXPECT_EQ(std::make_pair(Road->PositionX, Road->PositionY), std::make_pair(Case.X, 200)) << Case.Style;
		EXPECT_EQ(std::make_pair(Street->PositionX, Street->PositionY), std::make_pair(Case.X, 400)) << Case.Style;
		EXPECT_TRUE(WasSaved(City)) << Case.Style;
	}
}

TEST_F(ArterySplines, OnlyTheFirstExitsConsumersAreFedAndEveryExitIsCut)
{
	// Counted from 0, the chain is nodes 0, 1 and 4. Node 0 feeds node 1 inside the chain and two
	// pins of Blocks outside it; node 1 feeds Roads and the plain Offset, both outside. That makes
	// two exits, of which node 0 comes first.
	UPCGGraph* Graph = MakeGraph("TwoExits",
		R"({"title": "Artery Line", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line", "position": [100, 50]},
		   {"title": "Artery Offset", "subgraph": "/PCGPrimitives/Primitives/Transform/Transform_Spline_Offset", "position": [300, 300]},
		   {"title": "Blocks", "inputs": ["In", "Bounds"]},
		   {"title": "Roads"},
		   {"title": "Artery Stub", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line"},
		   {"title": "Offset", "subgraph": "/PCGPrimitives/Primitives/Transform/Transform_Spline_Offset"},
		   {"title": "Artery Sketch"})",
		R"([0, "Out", 1, "In"], [0, "Out", 2, "In"], [0, "Out", 2, "Bounds"], [1, "Out", 3, "In"], [1, "Out", 5, "In"], [6, "Out", 3, "In"])");
	ASSERT_NE(Graph, nullptr);
	FJsonObject Report;
	FString Message;
	ASSERT_TRUE(ReplaceArteriesWithSplines(Graph, AvenuesOnly(), Report, Message)) << Utf8(Message);
	const json Result = ReportJson(Report);
	// Two avenue nodes feeding the same pins name each pin once; a node titled Artery that runs no
	// line primitive is no part of the chain, and neither is an offset without the word.
	EXPECT_EQ(Result["avenues_feed"], json({"Blocks.In", "Blocks.Bounds"}));
	// Artery Stub is listed although it has no links: the title and the primitive make a node part
	// of the chain, not its wiring.
	EXPECT_EQ(Result["replaced"], json({"Artery Line", "Artery Offset", "Artery Stub"}));
	EXPECT_FALSE(Result.contains("streets") || Result.contains("area") || Result.contains("missing"));
	// Of the first exit's three links only the one inside the chain is left. The second exit loses
	// both of its links, and no avenue node takes over Roads or Offset.
	EXPECT_EQ(LinksOf(Graph, "Artery Line"), "Out>Artery Offset.In ");
	EXPECT_EQ(LinksOf(Graph, "Artery Offset"), "");
	EXPECT_EQ(LinksOf(Graph, "Artery Sketch"), "Out>Roads.In ");
	EXPECT_EQ(LinksOf(Graph, "Norwenthal_Splines_CorvantisAvenue"), "Out>Blocks.In Out>Blocks.Bounds ");
	const UPCGNode* Avenue = NodeTitled(Graph, "Norwenthal_Splines_CorvantisAvenue");
	const UPCGNode* Road = NodeTitled(Graph, "Norwenthal_Splines_CorvantisRoad");
	ASSERT_TRUE(Avenue && Road);
	// The place is reckoned from the first exit at (100, 50): 100 - 400 = -300, at the same
	// height, and the second node one row of 200 lower, at 250.
	EXPECT_EQ(std::make_pair(Avenue->PositionX, Avenue->PositionY), std::make_pair(-300, 50));
	EXPECT_EQ(std::make_pair(Road->PositionX, Road->PositionY), std::make_pair(-300, 250));
}

TEST_F(ArterySplines, AGraphWithNothingToReplaceOrNoAvenueNodeStaysAsItWas)
{
	struct FCase
	{
		const char* Name;
		const char* Nodes;
		const char* Edges;
		// Set for the case that takes the avenue tags away. Its graph has a chain that could be
		// replaced, so the refusal comes from the tags alone.
		bool bNoAvenues;
		const char* Message;
	} Cases[] = {
		// The chain only feeds itself; the stub has no link at all.
		{"Loop",
			R"({"title": "Artery A", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line"},
			   {"title": "Arteries B", "subgraph": "/PCGPrimitives/Primitives/Transform/Transform_Spline_Offset"},
			   {"title": "Artery C", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line"}, {"title": "Blocks"})",
			R"([0, "Out", 1, "In"], [1, "Out", 0, "In"])",
			false,
			NoChainText},
		{"Plain",
			R"({"title": "Main Line", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line"}, {"title": "Blocks"})",
			R"([0, "Out", 1, "In"])",
			false,
			NoChainText},
		// The arteries are not cut before a spline node exists to take their place.
		{"NoAvenues",
			R"({"title": "Artery Line", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line"}, {"title": "Blocks"})",
			R"([0, "Out", 1, "In"])",
			true,
			"No spline input node could be made for the avenue tags; the arteries were left as they were."},
	};
	for (const FCase& Case : Cases)
	{
		UPCGGraph* Graph = MakeGraph(Case.Name, Case.Nodes, Case.Edges);
		ASSERT_NE(Graph, nullptr) << Case.Name;
		// Wiring and dirty flag are taken before the call, because a refused call must leave both
		// as they were, whatever state loading the fixture left the package in.
		const std::string Before = DescribeWiring(Graph);
		const bool bWasDirty = Graph->GetPackage()->IsDirty();
		FRoadSplineTags Tags = GetDefaultRoadSplineTags();
		if (Case.bNoAvenues)
			Tags.Avenues.Reset();
		FJsonObject Report;
		FString Message;
		EXPECT_FALSE(ReplaceArteriesWithSplines(Graph, Tags, Report, Message)) << Case.Name;
		EXPECT_EQ(Utf8(Message), Case.Message) << Case.Name;
		EXPECT_EQ(DescribeWiring(Graph), Before) << Case.Name;
		// A refusal is told through Message alone, and the report stays empty.
		EXPECT_EQ(Report.Values.Num(), 0) << Case.Name;
		EXPECT_FALSE(WasSaved(Graph)) << Case.Name;
		EXPECT_EQ(Graph->GetPackage()->IsDirty(), bWasDirty) << Case.Name;
	}
	FJsonObject Report;
	FString Message;
	// A null graph is refused with a message of its own, so a caller can pass on a failed look-up.
	EXPECT_FALSE(ReplaceArteriesWithSplines(nullptr, GetDefaultRoadSplineTags(), Report, Message));
	EXPECT_EQ(Utf8(Message), "No city graph.");
}

TEST_F(ArterySplines, StreetsFeedSecondaryInputsAndCollectorsAndTheAreaTakesTheCitysOutline)
{
	// Counted from 0, Lanes (3) feeds the Other pin of Collector Roads (2) and also Local Roads
	// (4), while Collectors Unfed (5) has no link at all. District Shape (6) and City Contour (7)
	// both feed Blocks.Bounds, and City Contour feeds Lanes from its second output, Extra.
	UPCGGraph* Graph = MakeGraph("Streets",
		R"({"title": "Artery Line", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line"},
		   {"title": "Blocks", "subgraph": "/PCGPrimitives/Primitives/Subdivide/Subdivide_Areas_withSpline",
		    "inputs": ["In", "Secondary Roads", "Bounds", "secondaryExtra"]},
		   {"title": "Collector Roads", "subgraph": "/PCGPrimitives/Primitives/Grammar/Assign_ShapeGrammarDefinition", "inputs": ["Spline", "Other"]},
		   {"title": "Lanes"},
		   {"title": "Local Roads", "subgraph": "/PCGPrimitives/Primitives/Grammar/Assign_ShapeGrammarDefinition"},
		   {"title": "Collectors Unfed", "subgraph": "/PCGPrimitives/Primitives/Grammar/Assign_ShapeGrammarDefinition"},
		   {"title": "District Shape", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_Shape", "position": [0, 600]},
		   {"title": "City Contour", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_Shape", "position": [50, 900],
		    "outputs": ["Out", "Extra"]})",
		R"([0, "Out", 1, "In"], [3, "Out", 2, "Other"], [3, "Out", 4, "In"], [6, "Out", 1, "Bounds"], [7, "Out", 1, "Bounds"], [7, "Extra", 3, "In"])");
	ASSERT_NE(Graph, nullptr);
	FJsonObject Report;
	FString Message;
	ASSERT_TRUE(ReplaceArteriesWithSplines(Graph, GetDefaultRoadSplineTags(), Report, Message)) << Utf8(Message);
	const json Result = ReportJson(Report);
	// On the subdivide node, the pins with "secondary" in their name are fed, in either case of
	// the first letter. On the collector it is the pin already linked, Other, and not Spline,
	// which comes first. Local Roads is left out for its title, and Collectors Unfed has no linked
	// pin to join.
	EXPECT_EQ(Result["streets"],
		json({{"node", "Norwenthal_Splines_CorvantisStreet"}, {"feeds", {"Blocks.Secondary Roads", "Blocks.secondaryExtra", "Collector Roads.Other"}}}));
	EXPECT_EQ(Result["area"], json({{"node", "Norwenthal_Splines_CorvantisCityArea"}, {"replaced", "City Contour"}, {"feeds", {"Blocks.Bounds", "Lanes.In"}}}));
	EXPECT_FALSE(Result.contains("missing"));
	// The collector keeps its own input beside the street's; the outline's every link moved over.
	EXPECT_EQ(LinksOf(Graph, "Lanes"), "Out>Collector Roads.Other Out>Local Roads.In ");
	EXPECT_EQ(LinksOf(Graph, "City Contour"), "");
	EXPECT_EQ(LinksOf(Graph, "District Shape"), "Out>Blocks.Bounds ");
	// The link that left City Contour by Extra now leaves by Out, so the outline's links move over
	// whichever output they came from.
	EXPECT_EQ(LinksOf(Graph, "Norwenthal_Splines_CorvantisCityArea"), "Out>Blocks.Bounds Out>Lanes.In ");
	const UPCGNode* Area = NodeTitled(Graph, "Norwenthal_Splines_CorvantisCityArea");
	ASSERT_NE(Area, nullptr);
	// Placed like the avenue nodes, 400 left of the node it replaces and at the same height: 50 -
	// 400 = -350.
	EXPECT_EQ(std::make_pair(Area->PositionX, Area->PositionY), std::make_pair(-350, 900));
}

TEST_F(ArterySplines, TheOutlineIsTheOnlyShapeOrTheOneTitledAsTheCitys)
{
	struct FCase
	{
		const char* Name;
		// The titles of the graph's shape nodes, in order. A single shape is taken whatever its
		// title; among several, one has to be picked out by its title, and where none can be, no
		// outline is replaced.
		std::vector<std::string> Shapes;
		// Null where no shape may be taken as the outline.
		const char* Replaced;
	} Cases[] = {
		{"OneShape", {"Whatever"}, "Whatever"},
		{"Contour", {"District Shape", "Town Contour", "City Limits"}, "Town Contour"},
		{"Boundaries", {"Inner", "Outer Boundaries"}, "Outer Boundaries"},
		{"NoWord", {"Shape A", "Shape B", "Shape C"}, nullptr},
		{"Untitled", {"", "", ""}, nullptr},
		{"NoShape", {}, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		std::string Nodes = R"({"title": "Artery Line", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_line"}, {"title": "Blocks"})";
		std::string Edges = R"([0, "Out", 1, "In"])";
		for (size_t Index = 0; Index < Case.Shapes.size(); ++Index)
		{
			Nodes += R"(, {"title": ")" + Case.Shapes[Index] + R"(", "subgraph": "/PCGPrimitives/Primitives/Create/Create_Spline_Shape"})";
			// Artery Line and Blocks are nodes 0 and 1, so the shapes start at 2: the third shape
			// of "Contour" is node 4.
			Edges += R"(, [)" + std::to_string(2 + Index) + R"(, "Out", 1, "In"])";
		}
		UPCGGraph* Graph = MakeGraph(Case.Name, Nodes, Edges);
		ASSERT_NE(Graph, nullptr) << Case.Name;
		FRoadSplineTags Tags = AvenuesOnly();
		// A tag other than the default shows that the new node's title is made from the tag, here
		// Norwenthal_Splines_Zone. With the street tag still None, the only line "missing" can
		// hold is the one about the area.
		Tags.Area = FName(TEXT("Zone"));
		FJsonObject Report;
		FString Message;
		ASSERT_TRUE(ReplaceArteriesWithSplines(Graph, Tags, Report, Message)) << Case.Name;
		const json Result = ReportJson(Report);
		if (Case.Replaced)
		{
			EXPECT_EQ(Result["area"]["replaced"], Case.Replaced) << Case.Name;
			EXPECT_EQ(Result["area"]["node"], "Norwenthal_Splines_Zone") << Case.Name;
			EXPECT_FALSE(Result.contains("missing")) << Case.Name;
		}
		else
		{
			EXPECT_EQ(Result["area"], json::object()) << Case.Name;
			EXPECT_EQ(Result["missing"], json({AreaMissing})) << Case.Name;
			// Without an outline to replace, no area node is added to the graph, unlike the street
			// node, which is made even when it feeds nothing.
			EXPECT_EQ(NodeTitled(Graph, "Norwenthal_Splines_Zone"), nullptr) << Case.Name;
		}
	}
}

TEST(ArteryNodeHelpers, TitlesPathsAndStringLists)
{
	// Both helpers accept a null node and give an empty string for it.
	EXPECT_EQ(Utf8(GetSubgraphPath(nullptr)), "");
	EXPECT_EQ(Utf8(GetNodeTitleText(nullptr)), "");
	const TArray<TSharedPtr<FJsonValue>> Values = StringsToJsonArray({TEXT("b"), TEXT("a"), TEXT("b")});
	ASSERT_EQ(Values.Num(), 3);
	// The list is neither sorted nor rid of duplicates, so b, a, b comes back as "bab".
	EXPECT_EQ(Utf8(Values[0]->AsString() + Values[1]->AsString() + Values[2]->AsString()), "bab");
}
