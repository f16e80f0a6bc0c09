// Role texts, the first role guess from a name, the layer tables and the kit model's small operations.
#include "KitTestSupport.h"

#include "Misc/Paths.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "UObject/Object.h"

#include <thread>

using namespace KitTest;

TEST(KitRoles, GuessFromNameWordsAndSize)
{
	struct FCase
	{
		const char* Name;
		double X, Y, Z;
		const char* Expected;
	};
	for (const FCase& C : {
			 FCase{"SM_ACUnit_02", 100, 100, 100, "prop:rooftop"},
			 FCase{"SM_Farola", 30, 30, 450, "prop:street"},
			 FCase{"SM_Farola", 30, 30, 60, "prop"}, // too low to stand in the street
			 FCase{"SM_Farola", 4, 30, 450, "prop"}, // too thin
			 FCase{"SM_Sign_Shop", 100, 10, 250, "prop"}, // a sign without a street word
			 FCase{"SM_TrafficSign", 10, 10, 300, "prop:street"},
			 FCase{"SM_Streetlight_Tall", 20, 20, 500, "prop:street"},
			 FCase{"Roble_Grande", 500, 500, 900, "tree"},
			 FCase{"SM_Road_Lane_4m", 400, 800, 20, "road_piece:lane"},
			 FCase{"SM_Road_Curve", 800, 800, 20, "road_piece"},
			 FCase{"SM_Acera_01", 400, 200, 60, "road_piece"}, // too high for a sidewalk
			 FCase{"SM_Acera_01", 400, 200, 20, "road_piece:sidewalk"},
			 FCase{"SM_Road_Crosswalk", 400, 400, 1, "road_piece:marking"},
			 FCase{"SM_Curb_Straight", 400, 30, 30, "road_piece:curb"},
			 FCase{"SM_Floor_Tile", 200, 200, 10, "ground"},
			 FCase{"SM_Floor_Tile_Decal", 200, 200, 10, "unknown"},
			 FCase{"SM_Floor_Tile", 1200, 200, 10, "unknown"},
			 FCase{"SM_Car_Red", 450, 200, 150, "prop"},
			 FCase{"Win_Frame", 100, 20, 300, "facade_module:window"},
			 FCase{"SM_Window_Small", 100, 20, 60, "unknown"},
			 FCase{"Cornice_Long", 300, 30, 40, "facade_module:roof"},
			 FCase{"SM_Puerta_Tienda", 300, 30, 320, "facade_module:door"},
			 FCase{"SM_A01", 400, 20, 320, "facade_module:wall"},
			 FCase{"SM_Block", 1200, 1000, 900, "building"},
			 FCase{"SM_House", 10, 10, 10, "building"},
			 FCase{"SM_House", 2000, 2000, 2000, "building"},
			 FCase{"SM_Thing", 50, 50, 50, "unknown"},
		 })
	{
		FKitMesh Mesh;
		Mesh.Name = FString(C.Name);
		Mesh.Size = FVector(C.X, C.Y, C.Z);
		Mesh.GuessRoleFromWords();
		EXPECT_EQ(Role(Mesh), C.Expected) << C.Name << " " << C.X << " x " << C.Y << " x " << C.Z;
	}
}

TEST(KitRoles, NamesLowerTheSameInEveryCulture)
{
	for (const auto& [Name, Lower] : std::vector<std::pair<const char*, const char*>>{
			 {"BañoÁtico", "bañoático"},
			 {"ÑANDÚ_Üéx×2", "ñandú_üéx×2"},
			 {"Interiors_SM_WALL", "interiors_sm_wall"},
			 {"", ""},
		 })
	{
		EXPECT_EQ(Utf8(LowerCaseName(FString(Name))), Lower) << Name;
	}
}

TEST(KitRoles, SplitNameWordsKeepsLettersAndSplitsAtCaseChanges)
{
	struct FCase
	{
		const char* Name;
		std::vector<std::string> Tokens;
	};
	for (const FCase& C : {
			 FCase{"SM_WallWindow01", {"sm", "wall", "window"}},
			 FCase{"HVACUnit_B", {"hvac", "unit", "b"}},
			 FCase{"ACUnit", {"ac", "unit"}},
			 FCase{"", {}},
			 FCase{"__01__", {}},
			 FCase{"BañoÁtico", {"baño", "ático"}},
			 FCase{"/Game/Cities/Harbor", {"game", "cities", "harbor"}},
		 })
	{
		const FNameWords Words = SplitNameWords(FString(C.Name));
		EXPECT_EQ(Strings(Words.Tokens), C.Tokens) << C.Name;
		EXPECT_EQ(Utf8(Words.Text), Utf8(LowerCaseName(FString(C.Name)))) << C.Name;
	}
}

TEST(KitRoles, ShortWordsMatchWholeTokensAndLongOnesAnywhere)
{
	struct FCase
	{
		const char* Name;
		const char* Word;
		bool bExpected;
	};
	for (const FCase& C : {
			 FCase{"SM_Window", "win", false},
			 FCase{"SM_Win_01", "win", true},
			 FCase{"SM_Benches", "bench", true},
			 FCase{"SM_Lamps", "lamp", true},
			 FCase{"SM_Streetlight", "street", true}, // six letters: found inside the run-together word
			 FCase{"SM_Streetlight", "light", false}, // five letters: needs a token of its own
			 FCase{"SM_STREETLIGHT", "street", true},
			 FCase{"SM_Lampshade", "lamp", false},
		 })
	{
		EXPECT_EQ(SplitNameWords(FString(C.Name)).TokensContainWord({FString(C.Word)}), C.bExpected) << C.Name << " / " << C.Word;
	}
	EXPECT_FALSE(SplitNameWords(TEXT("SM_Lamp")).TokensContainWord({}));
}

TEST(KitRoles, NormalizeRoleNameAcceptsOnlyKnownRoles)
{
	struct FCase
	{
		const char* Given;
		bool bOk;
		const char* Category;
		const char* Part;
	};
	for (const FCase& C : {
			 FCase{" Prop:Street ", true, "prop", "street"},
			 FCase{"bush", true, "nature", "bush"},
			 FCase{"Facade:Window ", true, "facade_module", "window"},
			 FCase{"excluded:architecture", true, "structure", ""},
			 FCase{"station", true, "structure", ""},
			 FCase{"ignore", true, "unknown", ""},
			 FCase{"Excluded", true, "excluded", "manual"},
			 FCase{"decal", true, "excluded", "decal"},
			 FCase{"road:lane", true, "road_piece", "lane"},
			 FCase{"building:top", true, "building_part", "top"},
			 FCase{"facade:shopfront", true, "facade_module", "door"},
			 FCase{"prop:assembly", true, "prop", "attached"},
			 FCase{"TREE", true, "tree", ""},
			 FCase{"tree:oak", false, "", ""},
			 FCase{"road", false, "", ""},
			 FCase{"", false, "", ""},
			 FCase{"facade_module:", false, "", ""},
		 })
	{
		FString Category = TEXT("x");
		FString Part = TEXT("x");
		ASSERT_EQ(NormalizeRoleName(FString(C.Given), Category, Part), C.bOk) << C.Given;
		if (C.bOk)
		{
			EXPECT_EQ(Utf8(Category), C.Category) << C.Given;
			EXPECT_EQ(Utf8(Part), C.Part) << C.Given;
		}
	}
}

TEST(KitRoles, KnownRolesAndLayerTablesAreBuiltOnceEvenWhenThreadsAskTogether)
{
	std::vector<const void*> Seen(8);
	std::vector<std::thread> Threads;
	for (int Index = 0; Index < 8; ++Index)
	{
		Threads.emplace_back([&Seen, Index] { Seen[Index] = Index % 2 ? (const void*)&GetKnownRoles() : (const void*)&GetPurposeLayers(TEXT("nature")); });
	}
	for (std::thread& T : Threads)
		T.join();
	for (int Index = 2; Index < 8; ++Index)
		EXPECT_EQ(Seen[Index], Seen[Index % 2]);

	const TArray<FString>& Roles = GetKnownRoles();
	ASSERT_EQ(Roles.Num(), 53);
	EXPECT_EQ(Utf8(Roles[0]), "facade_module:wall");
	EXPECT_EQ(Utf8(Roles[7]), "building");
	EXPECT_EQ(Utf8(Roles[13]), "road_piece");
	EXPECT_EQ(Utf8(Roles[52]), "unknown");
	for (const FString& Role : Roles)
	{
		FString Category, Part;
		EXPECT_TRUE(NormalizeRoleName(Role, Category, Part)) << Utf8(Role);
	}
	EXPECT_EQ(GetCityLayers().Num(), 8);
	EXPECT_EQ(GetPurposeLayers(TEXT("Station")).Num(), 5);
	EXPECT_EQ(GetPurposeLayers(TEXT("interior")).Num(), 6);
	EXPECT_EQ(GetPurposeLayers(TEXT("dressing")).Num(), 2);
	EXPECT_EQ(GetPurposeLayers(TEXT("city")).Num(), 0);
}

TEST(KitRoles, DescribeKitLayersPerPurpose)
{
	const FKit Kit = MakeKit({
		{"SM_Lane_A", 400, 800, 20, "", "road_piece:lane"},
		{"SM_Lane_B", 400, 800, 20, "", "ROAD_PIECE:Lane"},
		{"SM_Wall", 400, 20, 300, "", "facade_module:wall"},
		{"SM_Pillar", 50, 50, 400, "", "structure:pillar"},
	});
	const json City = ToJson(DescribeKitLayers(Kit, TEXT("")));
	std::vector<std::string> Keys;
	for (const auto& Item : City.items())
		Keys.push_back(Item.key());
	EXPECT_EQ(Keys, (std::vector<std::string>{"buildings", "roads", "sidewalks", "rooftops", "ground", "street_props", "facade_props", "trees"}));
	EXPECT_EQ(City["roads"], json::parse(R"({"pieces":2,"uses":"kit","examples":["SM_Lane_A","SM_Lane_B"]})"));
	EXPECT_EQ(City["sidewalks"], json::parse(R"({"pieces":0,"uses":"epic","missing_role":"road_piece:sidewalk"})"));
	EXPECT_EQ(City["buildings"]["pieces"], 1);
	EXPECT_EQ(ToJson(DescribeKitLayers(Kit, TEXT("CITY"))), City);

	const json Station = ToJson(DescribeKitLayers(Kit, TEXT("Station")));
	Keys.clear();
	for (const auto& Item : Station.items())
		Keys.push_back(Item.key());
	EXPECT_EQ(Keys, (std::vector<std::string>{"tracks", "platforms", "structure", "stairs", "station_props"}));
	EXPECT_EQ(Station["structure"], json::parse(R"({"pieces":1,"uses":"kit","examples":["SM_Pillar"]})"));
	EXPECT_EQ(ToJson(DescribeKitLayers(Kit, TEXT("garden"))), json::object());

	FKit Many;
	for (int Index = 0; Index < 5; ++Index)
		Many.Meshes.Add(MakeMesh({Index % 2 ? "SM_T_Odd" : "SM_T_Even", 1, 1, 1, "", "tree"}));
	EXPECT_EQ(
		ToJson(DescribeKitLayers(Many, TEXT("nature")))["trees"], json::parse(R"({"pieces":5,"uses":"kit","examples":["SM_T_Even","SM_T_Odd","SM_T_Even"]})"));
}

TEST(KitRoles, CityGraphRecordPathIsNamedByTheGraphsFolder)
{
	struct FCase
	{
		const char* Package;
		std::string Expected; // relative to the project's Saved folder; empty for no record
	};
	for (const FCase& C : {
			 FCase{"/Game/Norwenthal/Cities/Harbor/CityGraph", "Norwenthal/Cities/Harbor.json"},
			 FCase{"/Game/CityGraph", "Norwenthal/Cities/Game.json"},
			 FCase{"/CityGraph", ""},
			 FCase{"", "Norwenthal/Cities/Engine.json"}, // outside packages: the transient package
		 })
	{
		UObject Graph;
		Graph.StandInSetName(TEXT("CityGraph"));
		Graph.StandInSetPackageName(FString(C.Package));
		const FString Path = CityGraphRecordPath(&Graph);
		EXPECT_EQ(Utf8(Path), C.Expected.empty() ? std::string() : Utf8(FPaths::ProjectSavedDir()) + C.Expected) << C.Package;
	}
	EXPECT_EQ(Utf8(CityGraphRecordPath(nullptr)), "");
}

TEST(KitModel, FindMeshesByRoleAndKitKind)
{
	FKit Kit = MakeKit({
		{"SM_Oak", 1, 1, 1, "", "tree"},
		{"SM_Pine", 1, 1, 1, "", "tree:conifer"},
		{"SM_Lane", 1, 1, 1, "", "road_piece:lane"},
		{"SM_Walk", 1, 1, 1, "", "road_piece:sidewalk"},
		{"SM_Odd", 1, 1, 1, "", ""},
	});
	const auto Names = [](const auto& Found)
	{
		std::vector<std::string> Out;
		for (const FKitMesh* Mesh : Found)
			Out.push_back(Utf8(Mesh->Name));
		return Out;
	};
	EXPECT_EQ(Names(Kit.FindMeshesByRole(TEXT("Tree"), TEXT(""))), (std::vector<std::string>{"SM_Oak", "SM_Pine"}));
	EXPECT_EQ(Names(Kit.FindMeshesByRole(TEXT("road_piece"), TEXT("LANE"))), (std::vector<std::string>{"SM_Lane"}));
	EXPECT_EQ(Names(Kit.FindMeshesByRole(TEXT(""), TEXT(""))), (std::vector<std::string>{"SM_Odd"}));
	EXPECT_EQ(Names(static_cast<const FKit&>(Kit).FindMeshesByRole(TEXT("road_piece"), TEXT(""))), (std::vector<std::string>{"SM_Lane", "SM_Walk"}));
	Kit.FindMeshesByRole(TEXT("tree"), TEXT("conifer"))[0]->Part = TEXT("pine");
	EXPECT_EQ(Role(Kit.Meshes[1]), "tree:pine");

	struct FCase
	{
		std::vector<const char*> Roles;
		const char* Kind;
	};
	for (const FCase& C : {
			 FCase{{"facade_module:window", "building"}, "mixed"},
			 FCase{{"facade_module:wall", "tree"}, "modular"},
			 FCase{{"building", "tree"}, "whole_buildings"},
			 FCase{{"tree", "road_piece:lane", "prop"}, "trees_only"},
			 FCase{{"prop", "prop:street"}, "none"},
			 FCase{{"facade_module:door", "facade_module:corner"}, "none"},
			 FCase{{}, "none"},
		 })
	{
		FKit Roles;
		for (const char* R : C.Roles)
			Roles.Meshes.Add(MakeMesh({"SM_X", 1, 1, 1, "", R}));
		Roles.ClassifyKitKind();
		EXPECT_EQ(Utf8(Roles.Kind), C.Kind);
	}
}

TEST(KitModel, PurposesQuantilesAndSizes)
{
	FKit Kit;
	EXPECT_TRUE(GetKitPurposes(Kit).IsEmpty());
	Kit.Analysis = MakeShared<FJsonObject>();
	EXPECT_TRUE(GetKitPurposes(Kit).IsEmpty());
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(TEXT(R"({"purposes":[{"id":"station","score":1},3,{"id":"city"}]})"))), Kit.Analysis);
	EXPECT_EQ(Strings(GetKitPurposes(Kit)), (std::vector<std::string>{"station", "city"}));

	struct FCase
	{
		std::vector<double> Numbers;
		double Q;
		double Expected;
	};
	for (const FCase& C : {
			 FCase{{330, 300, 320, 310}, 0.5, 320},
			 FCase{{}, 0.5, 0},
			 FCase{{7}, 0.5, 7},
			 FCase{{300, 310, 320}, 0.5, 310},
			 FCase{{1, 2, 3, 4, 5}, 0.0, 1},
			 FCase{{1, 2, 3, 4, 5}, 1.0, 5},
			 FCase{{1, 2, 3, 4, 5}, 0.125, 2}, // 0.5 rounds up
			 FCase{{1, 2, 3}, 7.0, 3},
			 FCase{{1, 2, 3}, -1.0, 1},
			 FCase{{1, 2, 3}, 1.0e300, 3},
		 })
	{
		TArray<double> Numbers;
		for (double N : C.Numbers)
			Numbers.Add(N);
		EXPECT_EQ(RoundedQuantileOf(Numbers, C.Q), C.Expected) << C.Q;
	}
	EXPECT_EQ(ToJson(MakeSizeJson(400, 20.5, 300)), json::parse(R"({"x":400,"y":20.5,"z":300})"));
}
