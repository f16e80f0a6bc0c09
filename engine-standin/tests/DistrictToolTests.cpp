// describe_district and build_district on the stand-in editor: the plan's clamps, the limits, what
// the build places and where, labels, and the one undo step (kept, or never opened when nothing could
// be placed).
#include "PluginTestSupport.h"

#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/PointLight.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "EngineUtils.h"
#include "Materials/MaterialInterface.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandIn/ObjectLoading.h"
#include "StandInFixture.h"
#include "Tools/City/CorvantisDistrictPlan.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "ActorFactories/ActorFactory.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
// The engine cube (pivot in the middle), a tree standing on its pivot, a material, and a floor whose
// top is 100 cm up, so that a trace that hits it is told from one that does not.
const json DistrictFixture = {
	{"map", "DistrictLevel"},
	{"assets",
		{
			{{"path", "/Engine/BasicShapes/Cube"}, {"class", "StaticMesh"}, {"size", {100, 100, 100}}, {"pivot", "center"}},
			{{"path", "/Game/District/SM_Tree"}, {"class", "StaticMesh"}, {"size", {100, 100, 500}}, {"pivot", "bottom"}},
			{{"path", "/Game/District/SM_Lamp"}, {"class", "StaticMesh"}, {"size", {20, 20, 400}}, {"pivot", "bottom"}},
			{{"path", "/Game/District/SM_Ground"}, {"class", "StaticMesh"}, {"size", {400000, 400000, 100}}, {"pivot", "bottom"}},
			{{"path", "/Game/District/M_Road"}, {"class", "Material"}},
		}},
	{"actors", {{{"asset", "/Game/District/SM_Ground"}, {"label", "Ground"}, {"location", {0, 0, 0}}, {"folder", "Terrain"}}}},
};

std::vector<FString> GLoadedDistrictAssets;
void RecordDistrictLoad(UObject* Object)
{
	GLoadedDistrictAssets.push_back(Object->GetPathName());
}

class DistrictTools : public FPluginTest
{
protected:
	void SetUp() override { StartWith(""); }

	void StartWith(const std::string& Settings)
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n" + Settings);
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(DistrictFixture.dump().c_str()), Error)) << Utf8(Error);
	}

	json Call(const std::string& Tool, const json& Arguments) { return CallText(Tool, Arguments.dump()); }
	json CallText(const std::string& Tool, const std::string& ArgumentsText)
	{
		const TSharedRef<FJsonObject> Result = Server().DispatchTool(FString(Tool.c_str()), Parse(ArgumentsText)).ToJson();
		FString Text;
		FJsonSerializer::Serialize(Result, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return json::parse(Utf8(Text));
	}
	static TSharedPtr<FJsonObject> Parse(const std::string& Text)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text.c_str())), Object);
		return Object;
	}

	UWorld* World() { return GEditor->GetEditorWorldContext().World(); }
	std::string Level() { return Utf8(World()->StandInDescribeLevels()); }
	AActor* Find(const char* Label) { return FindActorByNameOrLabel(World(), FString(Label)); }
	std::vector<std::string> LabelsIn(const char* Folder)
	{
		std::vector<std::string> Labels;
		for (TActorIterator<AActor> It(World()); It; ++It)
			if (IsActorInFolder(*It, FString(Folder)))
				Labels.push_back(Utf8(It->GetActorLabel()));
		return Labels;
	}

	// A call that must leave the level as it was, with no undo step.
	json ExpectUnchanged(const std::string& Tool, const json& Arguments)
	{
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		const json Result = Call(Tool, Arguments);
		EXPECT_EQ(Level(), Before) << Result.dump();
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps) << Result.dump();
		return Result;
	}

	// A build that must be one undo step that puts the level back exactly, and redo forward again.
	json ExpectOneUndoStep(const json& Arguments)
	{
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		const json Result = Call("build_district", Arguments);
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 1) << Result.dump();
		if (UE::StandIn::GetUndoCount() == Steps + 1)
		{
			EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis Build District");
			const std::string After = Level();
			EXPECT_TRUE(GEditor->UndoTransaction());
			EXPECT_EQ(Level(), Before);
			EXPECT_TRUE(GEditor->RedoTransaction());
			EXPECT_EQ(Level(), After);
		}
		return Result;
	}

	static std::string Describe(const AActor* Actor)
	{
		const FVector L = Actor->GetActorLocation();
		const FVector S = Actor->GetActorScale3D();
		const UStaticMeshComponent* Mesh = Actor->FindComponentByClass<UStaticMeshComponent>();
		return Utf8(FString::Printf(TEXT("%.6f %.6f %.6f %.6f %.6f %.6f %.6f %s"),
			L.X,
			L.Y,
			L.Z,
			Actor->GetActorRotation().Yaw,
			S.X,
			S.Y,
			S.Z,
			Mesh && Mesh->GetStaticMesh() ? *Mesh->GetStaticMesh()->GetName() : TEXT("")));
	}

	static json Blocks(int X, int Y, json More = json::object())
	{
		More["blocks_x"] = X;
		More["blocks_y"] = Y;
		return More;
	}
};

TEST_F(DistrictTools, ThePlanReadsDefaultsClampsAndBadRequests)
{
	struct FCase
	{
		const char* Arguments;
		const char* Error;
		std::function<void(const FDistrictPlan&)> Check;
	};
	const FCase Cases[] = {
		{R"({"blocks_x": 0.5, "blocks_y": 1})", "blocks_x and blocks_y must be between 1 and 40", nullptr},
		{R"({"blocks_x": 1, "blocks_y": 41})", "blocks_x and blocks_y must be between 1 and 40", nullptr},
		{R"({"blocks_x": 40.5, "blocks_y": 1})", "blocks_x and blocks_y must be between 1 and 40", nullptr},
		{R"({"blocks_x": "3", "blocks_y": 1})", "blocks_x and blocks_y are required", nullptr},
		{R"({"blocks_y": 1})", "blocks_x and blocks_y are required", nullptr},
		{R"({"blocks_x": 1, "blocks_y": 1, "x": 1e300})",
			"x and y would put the district outside the world (more than 4398046511104 cm from the origin)",
			nullptr},
		{R"({"blocks_x": 3.9, "blocks_y": 1})",
			"",
			[](const FDistrictPlan& P)
			{
				EXPECT_EQ(P.BlocksX, 3);
				EXPECT_EQ(P.LotCm, 4000.0);
				EXPECT_EQ(P.StreetCm, 1200.0);
				EXPECT_EQ(P.SidewalkCm, 200.0);
				EXPECT_EQ(P.Seed, 1);
				EXPECT_EQ(Utf8(P.Folder), "City/District");
				EXPECT_EQ(P.FloorsMin, 2);
				EXPECT_EQ(P.FloorsMax, 6);
				ASSERT_EQ(P.Buildings.Num(), 1);
				EXPECT_EQ(Utf8(P.Buildings[0]), "/Engine/BasicShapes/Cube.Cube");
				EXPECT_EQ(Utf8(P.Road), "/Engine/BasicShapes/Cube.Cube");
				EXPECT_TRUE(P.bGround && P.bLights && !P.bReplace);
			}},
		{R"({"blocks_x": 1, "blocks_y": 1, "sidewalk_cm": 1000, "floors_min": 5, "floors_max": 3, "folder": "  Town/A  "})",
			"",
			[](const FDistrictPlan& P)
			{
				EXPECT_EQ(P.SidewalkCm, 540.0);
				EXPECT_EQ(P.FloorsMin, 5);
				EXPECT_EQ(P.FloorsMax, 5);
				EXPECT_EQ(Utf8(P.Folder), "Town/A");
			}},
		// Past the int32 range the seed and the floors are clamped before they are truncated.
		{R"({"blocks_x": 1, "blocks_y": 1, "seed": 1e12, "floors_min": 1e300, "floors_max": 1e300})",
			"",
			[](const FDistrictPlan& P)
			{
				EXPECT_EQ(P.Seed, 2147483647);
				EXPECT_EQ(P.FloorsMin, 80);
				EXPECT_EQ(P.FloorsMax, 80);
			}},
		{R"({"blocks_x": 1, "blocks_y": 1, "seed": -1e12, "floors_min": -7, "floors_max": 2.9})",
			"",
			[](const FDistrictPlan& P)
			{
				EXPECT_EQ(P.Seed, -2147483647 - 1);
				EXPECT_EQ(P.FloorsMin, 1);
				EXPECT_EQ(P.FloorsMax, 2);
			}},
		{R"({"blocks_x": 1, "blocks_y": 1, "building": " /Game/A ", "buildings": ["/Game/B", " ", "/Game/C"],
			"props": [{"asset": "T", "spacing_cm": 10, "scale_min": 1.5, "scale_max": 1.0}, {"asset": "  "}, {"asset": "U", "scale_min": 0}]})",
			"",
			[](const FDistrictPlan& P)
			{
				ASSERT_EQ(P.Buildings.Num(), 3);
				EXPECT_EQ(Utf8(P.Buildings[0]), "/Game/A");
				EXPECT_EQ(Utf8(P.Buildings[2]), "/Game/C");
				ASSERT_EQ(P.Props.Num(), 2);
				EXPECT_EQ(P.Props[0].SpacingCm, 50.0);
				EXPECT_EQ(P.Props[0].ScaleMin, 1.0);
				EXPECT_EQ(P.Props[0].ScaleMax, 1.5);
				EXPECT_EQ(P.Props[1].ScaleMin, 0.8);
				EXPECT_EQ(P.Props[1].ScaleMax, 1.2);
			}},
		// Scales stay positive and finite, also when one is swapped below the other.
		{R"({"blocks_x": 1, "blocks_y": 1, "props": [{"asset": "T", "scale_max": -5}, {"asset": "U", "scale_min": 1e300},
			{"asset": "V", "scale_min": 1e-9, "scale_max": 0}, {"asset": "W", "scale_min": 500, "scale_max": 1e300}]})",
			"",
			[](const FDistrictPlan& P)
			{
				ASSERT_EQ(P.Props.Num(), 4);
				EXPECT_EQ(P.Props[0].ScaleMin, 0.01);
				EXPECT_EQ(P.Props[0].ScaleMax, 0.8);
				EXPECT_EQ(P.Props[1].ScaleMin, 1.2);
				EXPECT_EQ(P.Props[1].ScaleMax, 100.0);
				EXPECT_EQ(P.Props[2].ScaleMin, 0.01);
				EXPECT_EQ(P.Props[2].ScaleMax, 0.01);
				EXPECT_EQ(P.Props[3].ScaleMin, 100.0);
				EXPECT_EQ(P.Props[3].ScaleMax, 100.0);
			}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Arguments);
		const FDistrictPlan Plan = ReadDistrictPlan(Parse(Case.Arguments));
		EXPECT_EQ(Utf8(Plan.Error), Case.Error);
		if (Case.Check)
			Case.Check(Plan);
	}
	EXPECT_EQ(Utf8(ReadDistrictPlan(nullptr).Error), "arguments are required");
}

// Texts the district makes names of, as long as a caller can send them: refused before anything is
// loaded or placed, never an editor stopped. The folder's limit leaves room for its sub-folders, and a
// material path's counts the /Game/ and the asset name it is completed with.
TEST_F(DistrictTools, LongFoldersAndMaterialsAreRefusedWithTheLimitTheyMeet)
{
	const std::string Prefixed = " is longer than 1023 characters as the full content path it stands for: the limit counts the /Game/ a relative "
								 "path is read under and an asset's name after the dot";
	const std::string Folder = "folder is longer than 1013 characters: the district's sub-folders (/Buildings the longest) go under it";
	const struct
	{
		const char* Key;
		std::string Text;
		std::string Message;
	} Cases[] = {
		{"folder", std::string(1023, 'N'), Folder},
		{"folder", std::string(1014, 'N'), Folder},
		{"material_building", std::string(2000, 'N'), "material_building is longer than 1023 characters"},
		{"material_road", std::string(1023, 'N'), std::string("material_road") + Prefixed},
		{"material_prop", "/Game/" + std::string(1017, 'N'), std::string("material_prop") + Prefixed},
	};
	for (const char* Tool : {"build_district", "describe_district"})
		for (const auto& Case : Cases)
		{
			const json Refused = ExpectUnchanged(Tool, {{"blocks_x", 1}, {"blocks_y", 1}, {Case.Key, Case.Text}});
			EXPECT_EQ(Refused["code"], "bad_request") << Tool << " " << Case.Key << " " << Case.Text.size();
			EXPECT_EQ(Refused["message"], Case.Message) << Tool << " " << Case.Key << " " << Case.Text.size();
		}
	// The longest folder that leaves room for its sub-folders is built.
	const json Built = Call("build_district", {{"blocks_x", 1}, {"blocks_y", 1}, {"lights", false}, {"folder", std::string(1013, 'N')}});
	EXPECT_EQ(Built["ok"], true) << Built.dump().substr(0, 300);
}

TEST_F(DistrictTools, LimitsTurnBuildingsIntoInstancesDropLightsAndCountPropsIn64Bits)
{
	const auto Counts = [](const char* Arguments)
	{
		const FDistrictPlan Plan = ReadDistrictPlan(Parse(Arguments));
		EXPECT_TRUE(Plan.Error.IsEmpty()) << Utf8(Plan.Error);
		return CheckDistrictLimits(Plan);
	};
	const FDistrictCounts One = Counts(R"({"blocks_x": 1, "blocks_y": 1})");
	EXPECT_EQ(One.Roads, 4);
	EXPECT_EQ(One.Buildings, 1);
	EXPECT_EQ(One.Lights, 4);
	EXPECT_EQ(One.ExtentXCm, 6400.0);

	const FDistrictCounts Mid = Counts(R"({"blocks_x": 22, "blocks_y": 22})");
	EXPECT_TRUE(Mid.bBuildingsAsInstances);
	EXPECT_FALSE(Mid.bLightsOmitted);
	EXPECT_EQ(Mid.Lights, 529);
	EXPECT_EQ(Mid.Actors, 529 + 46 + 1);

	const FDistrictCounts Large = Counts(R"({"blocks_x": 40, "blocks_y": 40})");
	EXPECT_TRUE(Large.bBuildingsAsInstances);
	EXPECT_TRUE(Large.bLightsOmitted);
	EXPECT_EQ(Large.Lights, 0);
	EXPECT_EQ(Large.Roads, 82);
	EXPECT_TRUE(Large.Error.IsEmpty());

	for (const auto& [Spacing, PerBlock] : std::map<int, int64>{{800, 16}, {3999, 4}, {4000, 0}, {10, 4 * 79}})
	{
		const std::string Arguments = R"({"blocks_x": 1, "blocks_y": 1, "props": [{"asset": "T", "spacing_cm": )" + std::to_string(Spacing) + "}]}";
		EXPECT_EQ(Counts(Arguments.c_str()).PropInstances, PerBlock) << Spacing;
	}

	// 336 props of 999 pieces an edge on 1,600 blocks make 2,148,249,600 instances: past the int32
	// range, where a 32-bit sum turns negative and slips under the instance limit.
	json Wide = {{"blocks_x", 40}, {"blocks_y", 40}, {"lot_cm", 50000}, {"props", json::array()}};
	for (int Index = 0; Index < 336; ++Index)
		Wide["props"].push_back({{"asset", "T"}, {"spacing_cm", 50}});
	const FDistrictCounts Huge = Counts(Wide.dump().c_str());
	EXPECT_EQ(Huge.PropInstances, 2148249600LL);
	EXPECT_EQ(Utf8(Huge.Error), "This district needs 2148251200 instances and the limit is 20000. Increase spacing_cm or use fewer blocks.");
}

TEST_F(DistrictTools, DescribeReportsThePlanAndRefusalsChangeNothing)
{
	const json Plan = ExpectUnchanged("describe_district", Blocks(1, 1));
	EXPECT_EQ(Plan.dump(),
		json({{"plan", true},
				 {"buildings", 1},
				 {"streets", 4},
				 {"lights", 4},
				 {"instances", 0},
				 {"folder", "City/District"},
				 {"seed", 1},
				 {"extent_x_m", 64},
				 {"extent_y_m", 64},
				 {"buildings_as_instances", false},
				 {"lights_omitted", false},
				 {"ok", true}})
			.dump());
	const json Large = Call("describe_district", Blocks(40, 40));
	EXPECT_EQ(Large["instances"], 1600);
	EXPECT_EQ(Large["lights_omitted"], true);

	struct FCase
	{
		json Arguments;
		const char* Code;
		const char* Message;
	};
	const FCase Cases[] = {
		{Blocks(41, 1), "bad_request", "blocks_x and blocks_y must be between 1 and 40"},
		{Blocks(1, 1, {{"road", "/Game/District/SM_Missing"}}), "not_found", "asset not found: /Game/District/SM_Missing.SM_Missing"},
		{Blocks(1, 1, {{"building", "/Game/District/M_Road"}}), "bad_request", "/Game/District/M_Road.M_Road cannot be placed in a level"},
	};
	for (const FCase& Case : Cases)
	{
		for (const char* Tool : {"describe_district", "build_district"})
		{
			const json Answer = ExpectUnchanged(Tool, Case.Arguments);
			EXPECT_EQ(Answer["code"], Case.Code) << Tool << Answer.dump();
			EXPECT_EQ(Answer["message"], Case.Message) << Tool;
		}
	}
}

TEST_F(DistrictTools, WithoutGroundEverythingStandsOnZeroWithLabelsMaterialAndLightSettings)
{
	const json Result = ExpectOneUndoStep(Blocks(1,
		1,
		{{"ground", false},
			{"material_road", "/Game/District/M_Road"},
			{"props", {{{"asset", "/Game/District/SM_Tree"}, {"scale_min", 1.5}, {"scale_max", 1.0}}}}}));
	EXPECT_EQ(Result.dump(),
		json({{"created", 10},
				 {"buildings", 1},
				 {"streets", 4},
				 {"lights", 4},
				 {"instances", 16},
				 {"folder", "City/District"},
				 {"failed", 0},
				 {"replaced", 0},
				 {"buildings_as_instances", false},
				 {"lights_omitted", false},
				 {"ok", true}})
			.dump());
	EXPECT_EQ(LabelsIn("City/District/Roads"), (std::vector<std::string>{"Road_001", "Road_002", "Road_003", "Road_004"}));

	// Streets: a 20 cm slab from the ground up (the cube's pivot is its middle), those along X 1 cm higher.
	const double StreetZ[] = {10.0, 10.0, 11.0, 11.0};
	for (int Index = 0; Index < 4; ++Index)
	{
		AActor* Road = Find(("Road_00" + std::to_string(Index + 1)).c_str());
		ASSERT_TRUE(Road);
		EXPECT_DOUBLE_EQ(Road->GetActorLocation().Z, StreetZ[Index]);
		EXPECT_DOUBLE_EQ(Road->GetActorScale3D().Z, 0.2);
		const UStaticMeshComponent* Mesh = Road->FindComponentByClass<UStaticMeshComponent>();
		ASSERT_TRUE(Mesh && Mesh->GetMaterial(0));
		EXPECT_EQ(Utf8(Mesh->GetMaterial(0)->GetName()), "M_Road");
	}
	EXPECT_DOUBLE_EQ(Find("Road_001")->GetActorLocation().X, 600.0);
	EXPECT_DOUBLE_EQ(Find("Road_001")->GetActorScale3D().Y, 64.0);
	EXPECT_DOUBLE_EQ(Find("Road_004")->GetActorLocation().Y, 5800.0);

	AActor* Building = Find("Building_001");
	ASSERT_TRUE(Building);
	const FVector Scale = Building->GetActorScale3D();
	EXPECT_DOUBLE_EQ(Building->GetActorLocation().Z - Scale.Z * 50.0, 20.0) << "the building stands on 20 cm";
	EXPECT_GE(Scale.X, 22.0);
	EXPECT_LE(Scale.X, 34.0);
	EXPECT_TRUE(Scale.Z == 6.0 || Scale.Z == 9.0 || Scale.Z == 12.0 || Scale.Z == 15.0 || Scale.Z == 18.0) << Scale.Z;
	EXPECT_EQ(Building->FindComponentByClass<UStaticMeshComponent>()->GetMaterial(0), nullptr);

	APointLight* Light = Cast<APointLight>(Find("StreetLight_004"));
	ASSERT_TRUE(Light);
	EXPECT_EQ(Light->GetActorLocation(), FVector(5800.0, 5800.0, 800.0));
	const UPointLightComponent* Component = Light->PointLightComponent;
	EXPECT_EQ(Component->Mobility, EComponentMobility::Movable);
	EXPECT_EQ(Component->Intensity, 5000.0f);
	EXPECT_EQ(Component->AttenuationRadius, 2400.0f);
	EXPECT_FALSE(Component->CastShadows);
	EXPECT_EQ(Component->LightColor, FColor(255, 250, 232));

	AActor* Holder = Find("SM_Tree_001");
	ASSERT_TRUE(Holder);
	EXPECT_EQ(LabelsIn("City/District/Props"), std::vector<std::string>{"SM_Tree_001"});
	const auto* Instances = Cast<UHierarchicalInstancedStaticMeshComponent>(Holder->GetRootComponent());
	ASSERT_TRUE(Instances);
	EXPECT_EQ(Utf8(Instances->GetName()), "Instances");
	EXPECT_EQ(Instances->Mobility, EComponentMobility::Static);
	EXPECT_EQ(Instances->InstancingRandomSeed, 1) << "a fixed seed, so each instance's variation comes back the same";
	ASSERT_EQ(Instances->GetInstanceCount(), 16);
	for (int32 Index = 0; Index < 16; ++Index)
	{
		FTransform T;
		Instances->GetInstanceTransform(Index, T, true);
		EXPECT_DOUBLE_EQ(T.GetLocation().Z, 0.0);
		EXPECT_GE(T.GetScale3D().X, 1.0 - 1e-6);
		EXPECT_LE(T.GetScale3D().X, 1.5 + 1e-6);
	}
	// The first piece of the west edge: 800 cm along it, 200 cm out from the lot.
	FTransform First;
	Instances->GetInstanceTransform(0, First, true);
	EXPECT_DOUBLE_EQ(First.GetLocation().X, 1000.0);
	EXPECT_DOUBLE_EQ(First.GetLocation().Y, 2000.0);

	// A second district in the same level goes on numbering.
	Call("build_district", Blocks(1, 1, {{"ground", false}, {"folder", "City/Second"}}));
	EXPECT_EQ(LabelsIn("City/Second/Roads"), (std::vector<std::string>{"Road_005", "Road_006", "Road_007", "Road_008"}));
}

TEST_F(DistrictTools, OnTheGroundAndFromOneSeedTheSameDistrict)
{
	const json Arguments =
		Blocks(2, 2, {{"seed", 1e12}, {"floors_min", 3}, {"floors_max", 1e300}, {"buildings", {"/Engine/BasicShapes/Cube.Cube", "/Game/District/SM_Lamp"}}});
	Call("build_district", Arguments);
	EXPECT_DOUBLE_EQ(Find("Road_001")->GetActorLocation().Z, 110.0);
	// On two blocks a street along X has the middle street along Y under its centre: it still lies on the
	// terrain, 1 cm above the streets it crosses, and the lights stand on it.
	EXPECT_DOUBLE_EQ(Find("Road_004")->GetActorLocation().Z, 111.0);
	EXPECT_DOUBLE_EQ(Find("Road_006")->GetActorLocation().Z, 111.0);
	EXPECT_DOUBLE_EQ(Find("StreetLight_001")->GetActorLocation().Z, 121.0 + 800.0);
	std::vector<std::string> First;
	for (int Index = 1; Index <= 4; ++Index)
	{
		AActor* Building = Find(("Building_00" + std::to_string(Index)).c_str());
		ASSERT_TRUE(Building);
		const UStaticMeshComponent* Mesh = Building->FindComponentByClass<UStaticMeshComponent>();
		const double Bottom = Building->GetActorLocation().Z - (Mesh->GetStaticMesh()->GetName() == TEXT("Cube") ? Building->GetActorScale3D().Z * 50.0 : 0.0);
		EXPECT_DOUBLE_EQ(Bottom, 120.0);
		First.push_back(Describe(Building));
	}
	// Replacing: the old district is no ground for the new one, which comes out the same.
	json Again = Arguments;
	Again["replace"] = true;
	EXPECT_EQ(Call("build_district", Again)["replaced"], 4 + 6 + 9);
	for (int Index = 5; Index <= 8; ++Index)
	{
		AActor* Building = Find(("Building_00" + std::to_string(Index)).c_str());
		ASSERT_TRUE(Building);
		EXPECT_EQ(Describe(Building), First[Index - 5]);
	}
}

TEST_F(DistrictTools, ReplaceRemovesTheOldDistrictOnlyOnceTheNewOneStands)
{
	const json Arguments = Blocks(1, 1, {{"ground", false}, {"props", {{{"asset", "/Game/District/SM_Tree"}}}}});
	Call("build_district", Arguments);
	const std::vector<std::string> Old = LabelsIn("City/District");
	ASSERT_EQ(Old.size(), 10u);

	// Every spawn refused: nothing new, so the old district stays and no undo step is kept.
	UObject* Cube = StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Engine/BasicShapes/Cube.Cube"));
	UE::StandIn::SetPlacementRefused(Cube, true);
	World()->StandInSetSpawnRefused(APointLight::StaticClass(), true);
	World()->StandInSetSpawnRefused(AActor::StaticClass(), true);
	json Replace = Arguments;
	Replace["replace"] = true;
	const json Refused = ExpectUnchanged("build_district", Replace);
	EXPECT_EQ(Refused.dump(), json({{"ok", false}, {"code", "spawn_failed"}, {"message", "The district could not be placed."}}).dump());
	EXPECT_EQ(LabelsIn("City/District"), Old);

	// Only the streets refused: the rest stands, so the old district goes in the same step.
	World()->StandInSetSpawnRefused(APointLight::StaticClass(), false);
	World()->StandInSetSpawnRefused(AActor::StaticClass(), false);
	const json Replaced = ExpectOneUndoStep(Replace);
	EXPECT_EQ(Replaced["replaced"], 10);
	EXPECT_EQ(Replaced["failed"], 5) << "four streets and the building";
	EXPECT_EQ(Replaced["created"], 5);
	EXPECT_EQ(LabelsIn("City/District"), (std::vector<std::string>{"StreetLight_005", "StreetLight_006", "StreetLight_007", "StreetLight_008", "SM_Tree_002"}));
	UE::StandIn::SetPlacementRefused(Cube, false);
}

TEST_F(DistrictTools, PropsThatCanNeverFitAreRefusedBeforeAnyIsLoaded)
{
	static bool bHooked = false;
	if (!bHooked)
	{
		UE::StandIn::AddFirstLoadHook(&RecordDistrictLoad);
		bHooked = true;
	}
	GLoadedDistrictAssets.clear();
	json Arguments = Blocks(1, 1);
	Arguments["props"] = json::array();
	for (int Index = 0; Index < 1001; ++Index)
		Arguments["props"].push_back({{"asset", "/Game/District/SM_Lamp"}});
	const json Answer = ExpectUnchanged("build_district", Arguments);
	EXPECT_EQ(Answer["code"], "too_many");
	EXPECT_EQ(Answer["message"], "This district needs 1006 actors and the limit is 1000 per call. Use fewer blocks.");
	for (const FString& Path : GLoadedDistrictAssets)
		EXPECT_NE(Utf8(Path), "/Game/District/SM_Lamp.SM_Lamp");
}

TEST_F(DistrictTools, FortyByFortyBlocksFitOneCallAsOneHolder)
{
	const json Result = Call("build_district", Blocks(40, 40, {{"ground", false}}));
	EXPECT_EQ(Result["streets"], 82);
	EXPECT_EQ(Result["buildings"], 1600);
	EXPECT_EQ(Result["instances"], 1600);
	EXPECT_EQ(Result["lights"], 0);
	EXPECT_EQ(Result["created"], 83);
	EXPECT_EQ(Result["lights_omitted"], true);
	EXPECT_EQ(LabelsIn("City/District/Buildings"), std::vector<std::string>{"Buildings_001"});
	const auto* Holder = Cast<UHierarchicalInstancedStaticMeshComponent>(Find("Buildings_001")->GetRootComponent());
	ASSERT_TRUE(Holder);
	EXPECT_EQ(Holder->GetInstanceCount(), 1600);
	EXPECT_EQ(Holder->InstancingRandomSeed, 1);
}
} // namespace
