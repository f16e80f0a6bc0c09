// build_pcg_city against the in-process stand-in editor: its one undo step, the volume it places, the
// copies it deletes before the step opens, and the stand-in's volume factory it relies on.
#include "PluginTestSupport.h"

#include "ActorFactories/ActorFactory.h"
#include "Builders/CubeBuilder.h"
#include "Components/BrushComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SplineComponent.h"
#include "City/CorvantisCityKit.h"
#include "City/CorvantisCityVolumes.h"
#include "City/CorvantisPcgJobs.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "HAL/FileManager.h"
#include "Model.h"
#include "ObjectTools.h"
#include "PCGComponent.h"
#include "PCGEdge.h"
#include "PCGGraph.h"
#include "PCGNode.h"
#include "PCGPin.h"
#include "PCGSubgraph.h"
#include "PCGVolume.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "Tools/City/CorvantisCityGraphRecord.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/Kit/CorvantisKitProfile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <string>

using TestSupport::Utf8;

namespace
{
TSharedPtr<FJsonObject> BuildArgs(const char* Json)
{
	TSharedPtr<FJsonObject> Args;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Json)), Args);
	return Args;
}
} // namespace

class CityBuild : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_CITIES_FIXTURE), Error)) << Utf8(Error);
	}

	static UWorld* World() { return GEditor->GetEditorWorldContext().World(); }

	static TSharedPtr<FJsonObject> Build(const char* Arguments) { return GetBuiltInTools().Run(TEXT("build_pcg_city"), BuildArgs(Arguments)).ToJson(); }

	static TSharedPtr<FJsonObject> Run(const TCHAR* Tool, const char* Arguments) { return GetBuiltInTools().Run(Tool, BuildArgs(Arguments)).ToJson(); }

	// The meshes of a kit fixture file as the designer imports them, at the given uniform scale.
	static void ImportKit(const char* File, double Scale)
	{
		std::ifstream In(std::string(CORVANTIS_REAL_KITS) + "/" + File);
		const nlohmann::json Fixture = nlohmann::json::parse(In);
		nlohmann::json Assets = nlohmann::json::array();
		for (const nlohmann::json& Family : Fixture["families"])
			for (const nlohmann::json& Piece : Family["pieces"])
				Assets.push_back({{"path", Fixture["folder"].get<std::string>() + "/" + Piece[0].get<std::string>()},
					{"class", "StaticMesh"},
					{"size", {Piece[1].get<double>() * Scale, Piece[2].get<double>() * Scale, Piece[3].get<double>() * Scale}}});
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(nlohmann::json({{"assets", Assets}, {"actors", nlohmann::json::array()}}).dump().c_str()), Error))
			<< Utf8(Error);
	}

	// The primitives the kit's buildings are placed with, which the cities fixture does not hold.
	static void LoadPlacementPrimitives()
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"assets": [
			{"path": "/PCGPrimitives/Primitives/Extract/Extract_Bounds", "class": "PCGGraph",
			 "parameters": [{"name": "CombineAllInputsIntoSinglePoint", "type": 1, "value": true}]},
			{"path": "/PCGPrimitives/Primitives/Fill/Fill_Areas_WithFittingAssets", "class": "PCGGraph",
			 "parameters": [{"name": "Assets", "type": 13, "container": "array"}, {"name": "SpawnAssets", "type": 1, "value": false}]}],
			"actors": []})"),
			Error))
			<< Utf8(Error);
	}

	// A kit "Town" of facade walls with an awning each, and the primitives its facade layer spawns
	// with loaded beside them.
	static void SaveAwningKit()
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_GRAMMAR_FIXTURE), Error)) << Utf8(Error);
		ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"assets": [
			{"path": "/Game/Town/SM_Wall", "class": "StaticMesh", "size": [400, 20, 300], "pivot": "bottom"},
			{"path": "/Game/Town/SM_Awning", "class": "StaticMesh", "size": [400, 80, 40], "pivot": "bottom"}], "actors": []})"),
			Error))
			<< Utf8(Error);
		FKit Kit;
		Kit.Name = TEXT("Town");
		Kit.Folders.Add(TEXT("/Game/Town"));
		Kit.HandRoles.Add(TEXT("/Game/Town/SM_Wall.SM_Wall"), TEXT("facade_module:wall"));
		Kit.HandRoles.Add(TEXT("/Game/Town/SM_Awning.SM_Awning"), TEXT("prop:facade"));
		Kit.Placement = BuildArgs(
			R"({"overrides": {"companions": [{"host": "/Game/Town/SM_Wall.SM_Wall", "mesh": "/Game/Town/SM_Awning.SM_Awning", "offset_cm": [0, 60, 250]}]}})");
		ASSERT_TRUE(SaveKitProfile(Kit));
	}

	static APCGVolume* Volume(const TCHAR* Label)
	{
		for (TActorIterator<APCGVolume> It(World()); It; ++It)
			if (It->GetActorLabel() == Label)
				return *It;
		return nullptr;
	}

	static void GenerateToTheEnd()
	{
		for (int32 Tick = 0; Tick < 10000 && UPCGComponent::StandInTickGeneration(); ++Tick)
		{
		}
	}

	// A tagged avenue across the level, so that every build makes a road copy of its graph.
	static void AddAvenue()
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(
			TEXT(
				R"({"actors": [{"class": "Actor", "label": "Main", "tags": ["CorvantisAvenue"], "location": [-20000, 0, 0], "spline": {"points": [[-20000, 0, 0], [20000, 0, 0]], "linear": true}}]})"),
			Error))
			<< Utf8(Error);
	}
};

TEST_F(CityBuild, OneUndoRemovesANewCityVolumeAndTheGenerationIsNotPartOfIt)
{
	const int32 Before = UE::StandIn::GetUndoCount();
	const TSharedPtr<FJsonObject> Result = Build(R"({"label": "Town", "x": 1000, "y": -2000, "z": 50, "size_m": 300, "height_m": 3})");
	ASSERT_TRUE(Result->GetBoolField(TEXT("ok"))) << Utf8(Result->GetStringField(TEXT("message")));
	APCGVolume* Town = Volume(TEXT("Town"));
	ASSERT_NE(Town, nullptr);
	EXPECT_EQ(Town->GetActorLocation(), FVector(1000.0, -2000.0, 50.0));
	// The 200 cm cube scaled to 300 m by 300 m by 10 m (the height clamped up from 3 m).
	EXPECT_EQ(Town->GetActorScale3D(), FVector(150.0, 150.0, 5.0));
	const FBox Box = Town->GetComponentsBoundingBox(true);
	EXPECT_EQ(Box.Max - Box.Min, FVector(30000.0, 30000.0, 1000.0));
	EXPECT_TRUE(Town->Tags.Contains(GetPcgCityTag()));
	EXPECT_EQ(Town->Tags.Num(), 1);
	EXPECT_EQ(Utf8(Town->GetFolderPath().ToString()), "PCG");
	UBrushComponent* Brush = Town->GetBrushComponent();
	ASSERT_NE(Brush, nullptr);
	EXPECT_FALSE(Brush->IsCollisionEnabled());
	EXPECT_FALSE(Brush->CanEverAffectNavigation());
	ASSERT_NE(Cast<UCubeBuilder>(Town->BrushBuilder), nullptr);
	EXPECT_EQ(Cast<UCubeBuilder>(Town->BrushBuilder)->X, 200.0f);
	EXPECT_TRUE(Town->PCGComponent->IsGenerating());

	ASSERT_EQ(UE::StandIn::GetUndoCount(), Before + 1);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis Build PCG City");
	GenerateToTheEnd();
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Volume(TEXT("Town")), nullptr);

	// Without a kit the remembered automatic parameters of the label are none.
	const TSharedPtr<FJsonValue>* Remembered = GetCityBuildStatics().Find(TEXT("Town"));
	ASSERT_NE(Remembered, nullptr);
	EXPECT_EQ((*Remembered)->Type, EJson::Null);

	const TSharedPtr<FJsonObject> Tall = Build(R"({"label": "Tall", "height_m": 9000, "generate": false, "new": true})");
	ASSERT_NE(Volume(TEXT("Tall")), nullptr);
	EXPECT_EQ(Volume(TEXT("Tall"))->GetActorScale3D().Z, 2500.0);
}

TEST_F(CityBuild, OneUndoMovesAReusedCityBackAndKeepsItsGraphAndParameters)
{
	ASSERT_TRUE(Build(R"({"label": "Town", "size_m": 400, "generate": false})")->GetBoolField(TEXT("ok")));
	APCGVolume* Town = Volume(TEXT("Town"));
	ASSERT_NE(Town, nullptr);
	const int32 Before = UE::StandIn::GetUndoCount();

	const TSharedPtr<FJsonObject> Again = Build(R"({"x": 60, "size_m": 800, "folder": "Cities", "generate": false})");
	ASSERT_TRUE(Again->GetBoolField(TEXT("ok")));
	EXPECT_TRUE(Again->GetBoolField(TEXT("reused")));
	EXPECT_EQ(Volume(TEXT("Town")), Town);
	EXPECT_EQ(Town->GetActorLocation(), FVector(60.0, 0.0, 0.0));
	EXPECT_EQ(Town->GetActorScale3D().X, 400.0);
	EXPECT_EQ(Utf8(Town->GetFolderPath().ToString()), "Cities");
	ASSERT_EQ(UE::StandIn::GetUndoCount(), Before + 1);

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Town->GetActorLocation(), FVector::ZeroVector);
	EXPECT_EQ(Town->GetActorScale3D().X, 200.0);
	EXPECT_EQ(Utf8(Town->GetFolderPath().ToString()), "PCG");
	EXPECT_EQ(Utf8(Town->GetActorLabel()), "Town");
}

// Deleting assets resets the editor's undo history: the old copies go before the build's step opens,
// so the step survives the deletion and the steps before it do not.
TEST_F(CityBuild, TheBuildsUndoStepSurvivesTheDeletionOfAnOldCopyThatTheHistoryBeforeItDoesNot)
{
	AddAvenue();
	ASSERT_TRUE(Build(R"({"road_splines": true, "label": "Town", "generate": false})")->GetBoolField(TEXT("ok")));
	ASSERT_TRUE(Build(R"({"road_splines": true, "label": "Town", "generate": false})")->GetBoolField(TEXT("ok")));
	ASSERT_GE(UE::StandIn::GetUndoCount(), 2);
	APCGVolume* Town = Volume(TEXT("Town"));
	const UPCGGraph* Running = Town->PCGComponent->GetGraph();

	// Within a metre of the city: the same city, moved; a build farther off is a new city with a label of its own.
	const TSharedPtr<FJsonObject> Third = Build(R"({"road_splines": true, "label": "Town", "x": 50, "generate": false})");
	ASSERT_TRUE(Third->GetBoolField(TEXT("ok"))) << Utf8(Third->GetStringField(TEXT("message")));
	EXPECT_EQ(Third->GetNumberField(TEXT("old_copies_deleted")), 1);
	ASSERT_EQ(UE::StandIn::GetUndoCount(), 1);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis Build PCG City");

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Town->GetActorLocation().X, 0.0);
	EXPECT_EQ(Town->PCGComponent->GetGraph(), Running);
}

// A road-only copy's neutral record keeps an earlier kit build's record from dressing this city; when
// it cannot be written the answer says so instead of promising props.
TEST_F(CityBuild, ARoadOnlyBuildWhoseRecordCannotBeWrittenSaysSoInItsRoadReport)
{
	AddAvenue();
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	const TSharedPtr<FJsonObject> Failed = Build(R"({"road_splines": true, "label": "Town", "generate": false})");
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	ASSERT_TRUE(Failed->GetBoolField(TEXT("ok"))) << Utf8(Failed->GetStringField(TEXT("message")));
	const TSharedPtr<FJsonObject>* Roads = nullptr;
	ASSERT_TRUE(Failed->TryGetObjectField(TEXT("roads"), Roads));
	EXPECT_EQ(Utf8((*Roads)->GetStringField(TEXT("record_error"))),
		"Could not write the city graph record: facade and street props will not be added after generation.");
	EXPECT_FALSE(Failed->HasField(TEXT("record_error")));

	const TSharedPtr<FJsonObject> Written = Build(R"({"road_splines": true, "label": "Town", "generate": false})");
	ASSERT_TRUE(Written->GetBoolField(TEXT("ok")));
	ASSERT_TRUE(Written->TryGetObjectField(TEXT("roads"), Roads));
	EXPECT_FALSE((*Roads)->HasField(TEXT("record_error")));
	EXPECT_TRUE((*Roads)->HasField(TEXT("replaced")));
	EXPECT_EQ(Utf8(ReadDressAfterList(Volume(TEXT("Town"))->PCGComponent->GetGraph())), "");
}

// Arguments of the wrong type are refused before anything is deleted, not read as absent.
TEST_F(CityBuild, ParamsAndBuildingsScaleOfTheWrongTypeAreRefusedBeforeAnyCopyIsDeleted)
{
	AddAvenue();
	ASSERT_TRUE(Build(R"({"road_splines": true, "label": "Town", "generate": false})")->GetBoolField(TEXT("ok")));
	ASSERT_TRUE(Build(R"({"road_splines": true, "label": "Town", "generate": false})")->GetBoolField(TEXT("ok")));
	struct FCase
	{
		const char* Args;
		const char* Message;
	};
	const FCase Cases[] = {
		{R"("params": "ArteryRoadWidth=2000")", "params must be an object of graph parameters {Name: value}."},
		{R"("params": [{"ArteryRoadWidth": 2000}])", "params must be an object of graph parameters {Name: value}."},
		{R"("params": 5)", "params must be an object of graph parameters {Name: value}."},
		{R"("buildings_scale": 5)", "buildings_scale must be a string: fit or real."},
		{R"("buildings_scale": true)", "buildings_scale must be a string: fit or real."},
		{R"("buildings_scale": ["fit"])", "buildings_scale must be a string: fit or real."},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Json = std::string(R"({"road_splines": true, "label": "Town", "generate": false, )") + Case.Args + "}";
		const TSharedPtr<FJsonObject> Result = Build(Json.c_str());
		EXPECT_FALSE(Result->GetBoolField(TEXT("ok"))) << Case.Args;
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("code"))), "bad_args") << Case.Args;
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("message"))), Case.Message) << Case.Args;
	}
	// Nothing went: the third good build still finds the first copy to delete.
	const TSharedPtr<FJsonObject> Third = Build(R"({"road_splines": true, "label": "Town", "generate": false, "params": null})");
	ASSERT_TRUE(Third->GetBoolField(TEXT("ok"))) << Utf8(Third->GetStringField(TEXT("message")));
	EXPECT_EQ(Third->GetNumberField(TEXT("old_copies_deleted")), 1);
}

// The fixture city graphs feed their building grammar with the lots, as the library's cities do; a
// kit of finished buildings replaces the grammar there, for both ways of sizing them.
TEST_F(CityBuild, AKitOfWholeBuildingsIsPlacedOnTheLotsOfEitherCityAndTheJobNamesItsBuildings)
{
	ImportKit("harbour-town.json", 10.0);
	LoadPlacementPrimitives();
	struct FCase
	{
		const char* Style;
		const char* Scale;
		const TCHAR* Label;
		const char* PlacedBy; // the node the lots feed in place of the grammar
	} Cases[] = {
		{"circular", "real", TEXT("Harbour Real"), "Norwenthal_Buildings"},
		{"circular", "fit", TEXT("Harbour Fit"), "Norwenthal_Lot_Points"},
		{"medieval", "real", TEXT("Old Harbour"), "Norwenthal_Buildings"},
	};
	int32 Step = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Style << " " << Case.Scale);
		const std::string Args = std::string(R"({"assets_folder": "/Game/HarbourTown", "style": ")") + Case.Style + R"(", "buildings_scale": ")" + Case.Scale +
			R"(", "label": ")" + Utf8(Case.Label) + R"(", "x": )" + std::to_string(++Step * 50000) + "}";
		const TSharedPtr<FJsonObject> Built = Build(Args.c_str());
		ASSERT_TRUE(Built->GetBoolField(TEXT("ok"))) << Utf8(Built->GetStringField(TEXT("message")));
		APCGVolume* City = Volume(Case.Label);
		ASSERT_NE(City, nullptr);

		// The district copy: the grammar off, the lots feeding what places the kit's buildings, the roof branch cut.
		UPCGGraph* Districts = nullptr;
		for (const UPCGNode* Node : City->PCGComponent->GetGraph()->GetNodes())
			if (Node->NodeTitle == FName(TEXT("Districts")))
				Districts = Cast<UPCGSubgraphSettings>(Node->GetSettings())->SubgraphInstance->GetGraph();
		ASSERT_NE(Districts, nullptr);
		const UPCGNode* Lots = nullptr;
		const UPCGNode* Grammar = nullptr;
		for (const UPCGNode* Node : Districts->GetNodes())
		{
			Lots = Node->NodeTitle == FName(TEXT("Lots")) ? Node : Lots;
			Grammar = Node->NodeTitle == FName(TEXT("Buildings")) ? Node : Grammar;
		}
		ASSERT_NE(Lots, nullptr);
		ASSERT_NE(Grammar, nullptr);
		EXPECT_FALSE(Grammar->GetSettings()->bEnabled);
		std::multiset<std::string> Fed;
		for (const UPCGPin* Pin : Lots->GetOutputPins())
			for (const UPCGEdge* Edge : Pin->Edges)
				Fed.insert(Utf8(Edge->GetOtherPin(Pin)->Node->NodeTitle.ToString()));
		EXPECT_EQ(Fed, (std::multiset<std::string>{"Buildings", Case.PlacedBy}));

		GenerateToTheEnd();
		const std::string JobId = R"({"job_id": ")" + Utf8(Built->GetStringField(TEXT("job_id"))) + R"("})";
		const TSharedPtr<FJsonObject> Job = Run(TEXT("pcg_job_status"), JobId.c_str());
		EXPECT_EQ(Utf8(Job->GetStringField(TEXT("status"))), "done");
		EXPECT_FALSE(Job->HasField(TEXT("problem"))) << Utf8(Job->GetStringField(TEXT("problem")));
		EXPECT_EQ(Job->GetObjectField(TEXT("kit_instances_by_layer"))->GetNumberField(TEXT("buildings")) > 0, true);

		std::set<std::string> Generated;
		const TSharedPtr<FJsonObject> Listed = Run(TEXT("list_pcg_volumes"), "{}");
		for (const TSharedPtr<FJsonValue>& Entry : Listed->GetArrayField(TEXT("volumes")))
		{
			const TSharedPtr<FJsonObject> Summary = Entry->AsObject();
			if (Summary->GetStringField(TEXT("label")) != Case.Label)
				continue;
			const TSharedPtr<FJsonObject> Report = Summary->GetObjectField(TEXT("generated"));
			EXPECT_FALSE(Report->HasField(TEXT("problem")));
			for (const TSharedPtr<FJsonValue>& Mesh : Report->GetArrayField(TEXT("by_mesh")))
				Generated.insert(Utf8(Mesh->AsObject()->GetStringField(TEXT("mesh"))));
		}
		EXPECT_TRUE(Generated.count("SM_Bldg_Shop_A_01") && Generated.count("SM_Bldg_Apartment_A_02")) << testing::PrintToString(Generated);
	}
}

// A rebuild of a dressed city and the dress that follows it are undone whole: after every undo the
// city holds one whole dress (each component with all its instances, and the dressed tag) or none.
TEST_F(CityBuild, UndoingTheRebuildOfADressedCityNeverLeavesHalfADress)
{
	ASSERT_NO_FATAL_FAILURE(SaveAwningKit());

	// Each dress component's instance count by name, and how many dressed tags the city carries.
	using FDress = std::pair<std::map<std::string, int32>, int32>;
	auto DressOf = [](const AActor* City)
	{
		FDress Dress{{}, 0};
		TArray<UInstancedStaticMeshComponent*> Components;
		City->GetComponents(Components);
		for (const UInstancedStaticMeshComponent* Component : Components)
			if (Component->ComponentHasTag(FName(TEXT("NorwenthalDressing"))))
				Dress.first[Utf8(Component->GetName())] = Component->GetInstanceCount();
		for (const FName& Tag : City->Tags)
			Dress.second += Tag == FName(TEXT("NorwenthalDressed")) ? 1 : 0;
		return Dress;
	};
	const char* Args = R"({"kit": "Town", "size_m": 200, "label": "Dressed", "use_setup": false})";
	auto BuildAndDress = [&]()
	{
		const TSharedPtr<FJsonObject> Built = Build(Args);
		EXPECT_TRUE(Built->GetBoolField(TEXT("ok"))) << Utf8(Built->GetStringField(TEXT("message")));
		GenerateToTheEnd();
		const TSharedPtr<FJsonObject> Job = Run(TEXT("pcg_job_status"), R"({"job_id": "Dressed"})");
		EXPECT_EQ(Utf8(Job->GetStringField(TEXT("status"))), "done");
		EXPECT_TRUE(Job->HasField(TEXT("placement"))) << "the job dressed nothing";
		return Built;
	};
	BuildAndDress();
	APCGVolume* City = Volume(TEXT("Dressed"));
	ASSERT_NE(City, nullptr);
	const FDress First = DressOf(City);
	ASSERT_FALSE(First.first.empty());
	ASSERT_EQ(First.second, 1);

	const int32 Before = UE::StandIn::GetUndoCount();
	EXPECT_TRUE(BuildAndDress()->GetBoolField(TEXT("reused")));
	const FDress Second = DressOf(City);
	ASSERT_FALSE(Second.first.empty());
	const FDress None{{}, 0};
	for (int32 Step = UE::StandIn::GetUndoCount(); Step > Before; --Step)
	{
		SCOPED_TRACE(Utf8(UE::StandIn::GetUndoTitles().Last()));
		ASSERT_TRUE(GEditor->UndoTransaction());
		const FDress Now = DressOf(City);
		EXPECT_TRUE(Now == None || Now == First || Now == Second) << Now.first.size() << " components, " << Now.second << " tags";
	}
	// The rebuild undone: the first city's dress, whole.
	EXPECT_TRUE(DressOf(City) == First);
}

// Ctrl+Z, Ctrl+Z, Ctrl+Y on a dressed kit city, as a user presses them: the first undo takes the dress
// away, the second the city, the redo brings the city back as its build left it, before anything was
// generated. The stand-in does not generate it again by itself; the city is never reported done with
// nothing generated: the job fails saying that it is not generated, the volume list says so too, and
// regenerate_pcg brings it back whole.
TEST_F(CityBuild, ACityThatUndoAndRedoBringBackWithoutItsOutputIsNotReportedDone)
{
	ASSERT_NO_FATAL_FAILURE(SaveAwningKit());

	const TSharedPtr<FJsonObject> Built = Build(R"({"kit": "Town", "size_m": 200, "label": "Dressed", "use_setup": false})");
	ASSERT_TRUE(Built->GetBoolField(TEXT("ok"))) << Utf8(Built->GetStringField(TEXT("message")));
	GenerateToTheEnd();
	const TSharedPtr<FJsonObject> Dressed = Run(TEXT("pcg_job_status"), R"({"job_id": "Dressed"})");
	ASSERT_EQ(Utf8(Dressed->GetStringField(TEXT("status"))), "done");
	ASSERT_TRUE(Dressed->HasField(TEXT("placement"))) << "the job dressed nothing";
	ASSERT_GT(Dressed->GetNumberField(TEXT("generated_resources")), 0);

	ASSERT_TRUE(GEditor->UndoTransaction()); // the dress
	ASSERT_TRUE(GEditor->UndoTransaction()); // the city
	EXPECT_EQ(Volume(TEXT("Dressed")), nullptr);
	ASSERT_TRUE(GEditor->RedoTransaction()); // the city, as its build left it
	APCGVolume* City = Volume(TEXT("Dressed"));
	ASSERT_NE(City, nullptr);
	GenerateToTheEnd();
	int32 Instances = 0;
	TArray<UInstancedStaticMeshComponent*> Components;
	City->GetComponents(Components);
	for (const UInstancedStaticMeshComponent* Component : Components)
		Instances += Component->GetInstanceCount();
	EXPECT_EQ(Instances, 0) << "the stand-in generated the city again by itself";

	// A finished job is done or failed, and nothing else: a client polls while it is running.
	const TSharedPtr<FJsonObject> Job = Run(TEXT("pcg_job_status"), R"({"job_id": "Dressed"})");
	EXPECT_EQ(Utf8(Job->GetStringField(TEXT("status"))), "failed");
	EXPECT_EQ(Job->GetNumberField(TEXT("generated_resources")), 0);
	EXPECT_FALSE(Job->HasField(TEXT("placement")));
	EXPECT_EQ(
		Utf8(Job->GetStringField(TEXT("reason"))), "Not generated: what this volume generated is gone (an undo or redo brought the volume back without it).");
	EXPECT_EQ(Utf8(Job->GetStringField(TEXT("next"))), "regenerate_pcg generates it again.");
	const TSharedPtr<FJsonObject> All = Run(TEXT("pcg_job_status"), R"({"job_id": "all"})");
	EXPECT_EQ(Utf8(All->GetStringField(TEXT("status"))), "failed");
	EXPECT_EQ(Utf8(All->GetStringField(TEXT("next"))),
		"Not generated: what this volume generated is gone (an undo or redo brought the volume back without it). regenerate_pcg generates it again.");
	const TSharedPtr<FJsonObject> Listed = Run(TEXT("list_pcg_volumes"), "{}");
	for (const TSharedPtr<FJsonValue>& Entry : Listed->GetArrayField(TEXT("volumes")))
	{
		const TSharedPtr<FJsonObject> Summary = Entry->AsObject();
		if (Summary->GetStringField(TEXT("label")) != TEXT("Dressed"))
			continue;
		EXPECT_EQ(Summary->GetNumberField(TEXT("generated_resources")), 0);
		EXPECT_EQ(Utf8(Summary->GetStringField(TEXT("not_generated"))),
			"Not generated: what this volume generated is gone (an undo or redo brought the volume back without it). regenerate_pcg generates it again.");
	}

	ASSERT_TRUE(Run(TEXT("regenerate_pcg"), R"({"volume": "Dressed"})")->GetBoolField(TEXT("ok")));
	GenerateToTheEnd();
	const TSharedPtr<FJsonObject> Again = Run(TEXT("pcg_job_status"), R"({"job_id": "Dressed"})");
	EXPECT_EQ(Utf8(Again->GetStringField(TEXT("status"))), "done");
	EXPECT_GT(Again->GetNumberField(TEXT("generated_resources")), 0);
}

// A new city beside one of the same name takes a label of its own: the label is also its job id, the
// key of its remembered parameters and the folder of its graph copies and their record.
TEST_F(CityBuild, ANewCityBesideOneOfTheSameLabelTakesTheNextNumberAndAnswersForItself)
{
	ImportKit("harbour-town.json", 10.0);
	LoadPlacementPrimitives();
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"actors": [{"class": "Actor", "label": "Quay7", "location": [0, 0, 0]}]})"), Error)) << Utf8(Error);
	struct FCase
	{
		const char* First; // the standing city's arguments
		const char* Second; // the new city's, at the same centre
		const TCHAR* Held;
		const TCHAR* Asked;
		const TCHAR* Taken;
	} Cases[] = {
		{R"({"assets_folder": "/Game/HarbourTown"})",
			R"({"assets_folder": "/Game/HarbourTown", "new": true})",
			TEXT("PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary"),
			TEXT("PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary"),
			TEXT("PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary2")},
		{R"({"assets_folder": "/Game/HarbourTown", "label": "Harbour", "y": 90000})",
			R"({"assets_folder": "/Game/HarbourTown", "label": "harbour", "y": 90000, "new": true})",
			TEXT("Harbour"),
			TEXT("harbour"),
			TEXT("harbour2")},
		// Another actor's label, whatever its kind; a trailing number is counted on as the editor does.
		{nullptr, R"({"assets_folder": "/Game/HarbourTown", "label": "Quay7", "y": -90000})", TEXT("Quay7"), TEXT("Quay7"), TEXT("Quay8")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Taken));
		FString FirstRecord;
		if (Case.First)
		{
			const TSharedPtr<FJsonObject> First = Build(Case.First);
			ASSERT_TRUE(First->GetBoolField(TEXT("ok"))) << Utf8(First->GetStringField(TEXT("message")));
			ASSERT_EQ(Utf8(First->GetStringField(TEXT("label"))), Utf8(Case.Held));
			FirstRecord = CityGraphRecordPath(Volume(Case.Held)->PCGComponent->GetGraph());
		}
		const TSharedPtr<FJsonObject> Second = Build(Case.Second);
		ASSERT_TRUE(Second->GetBoolField(TEXT("ok"))) << Utf8(Second->GetStringField(TEXT("message")));
		EXPECT_FALSE(Second->GetBoolField(TEXT("reused")));
		EXPECT_EQ(Utf8(Second->GetStringField(TEXT("label"))), Utf8(Case.Taken));
		EXPECT_EQ(Utf8(Second->GetStringField(TEXT("job_id"))), Utf8(Case.Taken));
		EXPECT_EQ(Utf8(Second->GetStringField(TEXT("label_note"))),
			"Another actor in the level is labelled " + Utf8(Case.Asked) + ": this new city is " + Utf8(Case.Taken) +
				" (its job_id and the name to use for it).");
		APCGVolume* Made = Volume(Case.Taken);
		ASSERT_NE(Made, nullptr);
		EXPECT_NE(Volume(Case.Held), Made);

		const std::string JobId = R"({"job_id": ")" + Utf8(Case.Taken) + R"("})";
		EXPECT_EQ(Utf8(Run(TEXT("pcg_job_status"), JobId.c_str())->GetStringField(TEXT("label"))), Utf8(Case.Taken));
		EXPECT_NE(GetCityBuildStatics().Find(Case.Taken), nullptr);
		if (Case.First)
		{
			// Each city keeps its own graph copy and record.
			const FString SecondRecord = CityGraphRecordPath(Made->PCGComponent->GetGraph());
			EXPECT_NE(Utf8(SecondRecord), Utf8(FirstRecord));
			EXPECT_GE(IFileManager::Get().FileSize(*FirstRecord), 0);
			EXPECT_NE(Volume(Case.Held)->PCGComponent->GetGraph(), Made->PCGComponent->GetGraph());
		}
		GenerateToTheEnd();
	}
}

// Two cities whose labels make one content name ("Old Town (north)", "Old Town north"), built from
// two kits 5 km apart: each keeps its own graph folder and record, so that regenerating the first
// still reports and dresses its own kit's buildings.
TEST_F(CityBuild, CitiesWhoseLabelsMakeOneContentNameKeepTheirOwnFolderRecordAndKit)
{
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_GRAMMAR_FIXTURE), Error)) << Utf8(Error);
	ImportKit("harbour-town.json", 10.0);
	ImportKit("retro-urban.json", 3.0);
	LoadPlacementPrimitives();
	const TSharedPtr<FJsonObject> North = Build(R"J({"assets_folder": "/Game/HarbourTown", "label": "Old Town (north)", "use_setup": false})J");
	ASSERT_TRUE(North->GetBoolField(TEXT("ok"))) << Utf8(North->GetStringField(TEXT("message")));
	GenerateToTheEnd();
	const TSharedPtr<FJsonObject> Other = Build(R"({"assets_folder": "/Game/RetroUrban", "label": "Old Town north", "x": 500000, "use_setup": false})");
	ASSERT_TRUE(Other->GetBoolField(TEXT("ok"))) << Utf8(Other->GetStringField(TEXT("message")));
	EXPECT_FALSE(Other->GetBoolField(TEXT("reused")));
	GenerateToTheEnd();

	APCGVolume* First = Volume(TEXT("Old Town (north)"));
	APCGVolume* Second = Volume(TEXT("Old Town north"));
	ASSERT_NE(First, nullptr);
	ASSERT_NE(Second, nullptr);
	const UPCGGraph* FirstGraph = First->PCGComponent->GetGraph();
	const UPCGGraph* SecondGraph = Second->PCGComponent->GetGraph();
	EXPECT_NE(Utf8(CityGraphRecordPath(FirstGraph)), Utf8(CityGraphRecordPath(SecondGraph)));
	EXPECT_EQ(Utf8(ReadDressAfterList(FirstGraph)), "HarbourTown");
	EXPECT_EQ(Utf8(ReadDressAfterList(SecondGraph)), "RetroUrban");

	ASSERT_TRUE(Run(TEXT("regenerate_pcg"), R"J({"volume": "Old Town (north)"})J")->GetBoolField(TEXT("ok")));
	GenerateToTheEnd();
	const TSharedPtr<FJsonObject> Job = Run(TEXT("pcg_job_status"), R"J({"job_id": "Old Town (north)"})J");
	EXPECT_EQ(Utf8(Job->GetStringField(TEXT("status"))), "done");
	EXPECT_FALSE(Job->HasField(TEXT("problem"))) << Utf8(Job->GetStringField(TEXT("problem")));
	const TArray<TSharedPtr<FJsonValue>>* Empty = nullptr;
	if (Job->TryGetArrayField(TEXT("empty_layers"), Empty))
	{
		for (const TSharedPtr<FJsonValue>& Layer : *Empty)
		{
			EXPECT_NE(Utf8(Layer->AsString()), "buildings");
		}
	}
	EXPECT_GT(Job->GetObjectField(TEXT("kit_instances_by_layer"))->GetNumberField(TEXT("buildings")), 0);
}

// In a World Partition map the actors of a region that is not loaded are in no level: their labels
// are read from their descriptors, so that a new city takes none of them, a build does not stack a
// city on an unloaded one, and a job of an unloaded city says why it cannot be read.
TEST_F(CityBuild, UnloadedActorsOfAWorldPartitionMapKeepTheirLabelsAndTheirPlace)
{
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"world_partition": true, "assets": [], "actors": [
		{"class": "PCGVolume", "label": "PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary", "unloaded": true,
		 "graph": "/PCGPrimitives/Examples/City/City_Circular_1km_2_arteries_NoAssetLibrary.City_Circular_1km_2_arteries_NoAssetLibrary",
		 "scale": [50, 50, 5]},
		{"class": "Actor", "label": "Harbour", "location": [900000, 0, 0], "unloaded": true}]})"),
		Error))
		<< Utf8(Error);
	ASSERT_NE(World()->GetWorldPartition(), nullptr);
	const std::string Unloaded = "PCG_City_City_Circular_1km_2_arteries_NoAssetLibrary";
	ASSERT_EQ(Volume(*FString(Unloaded.c_str())), nullptr);

	const TSharedPtr<FJsonObject> Stacked = Build(R"({"use_setup": false, "generate": false})");
	EXPECT_EQ(Utf8(Stacked->GetStringField(TEXT("code"))), "bad_args");
	EXPECT_EQ(Utf8(Stacked->GetStringField(TEXT("message"))),
		"The city " + Unloaded +
			" stands here in a region of this World Partition map that is not loaded: load that region (Window > World Partition) to rebuild it in place, "
			"or pass new: true or another centre.");

	const TSharedPtr<FJsonObject> Second = Build(R"({"use_setup": false, "generate": false, "new": true})");
	ASSERT_TRUE(Second->GetBoolField(TEXT("ok"))) << Utf8(Second->GetStringField(TEXT("message")));
	EXPECT_EQ(Utf8(Second->GetStringField(TEXT("label"))), Unloaded + "2");

	const TSharedPtr<FJsonObject> Harbour = Build(R"({"use_setup": false, "generate": false, "label": "Harbour", "x": 50000})");
	ASSERT_TRUE(Harbour->GetBoolField(TEXT("ok"))) << Utf8(Harbour->GetStringField(TEXT("message")));
	EXPECT_EQ(Utf8(Harbour->GetStringField(TEXT("label"))), "Harbour2");

	const std::string JobId = R"({"job_id": ")" + Unloaded + R"("})";
	const TSharedPtr<FJsonObject> Job = Run(TEXT("pcg_job_status"), JobId.c_str());
	EXPECT_EQ(Utf8(Job->GetStringField(TEXT("status"))), "failed");
	EXPECT_EQ(Utf8(Job->GetStringField(TEXT("reason"))),
		Unloaded + " is in a region of this World Partition map that is not loaded: load that region (Window > World Partition) and ask again.");
}

TEST(VolumeFactory, BuildsTheCubeBrushOfAVolumeAndRefusesSidesItCannotBuild)
{
	struct FCase
	{
		float X, Y, Z;
		bool bHollow;
		float Wall;
		bool bBuilt;
	} Cases[] = {
		{200.0f, 200.0f, 200.0f, false, 10.0f, true},
		{400.0f, 100.0f, 50.0f, true, 10.0f, true},
		{0.0f, 200.0f, 200.0f, false, 10.0f, false},
		{200.0f, -1.0f, 200.0f, false, 10.0f, false},
		{200.0f, 200.0f, 200.0f, true, 200.0f, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.X << " " << Case.Y << " " << Case.Z << " hollow " << Case.bHollow);
		APCGVolume Volume;
		EXPECT_FALSE(Volume.GetBrushComponent()->StandInGetLocalBox().IsValid) << "a new volume has no shape yet";
		UCubeBuilder* Cube = NewObject<UCubeBuilder>();
		Cube->X = Case.X;
		Cube->Y = Case.Y;
		Cube->Z = Case.Z;
		Cube->bHollow = Case.bHollow;
		Cube->WallThickness = Case.Wall;
		UActorFactory::CreateBrushForVolumeActor(&Volume, Cube);
		ASSERT_NE(Volume.Brush, nullptr);
		EXPECT_EQ(Volume.GetBrushComponent()->Brush, Volume.Brush);
		ASSERT_NE(Volume.BrushBuilder, nullptr);
		EXPECT_NE(Volume.BrushBuilder, Cube) << "the volume keeps its own copy of the builder";
		EXPECT_EQ(Cast<UCubeBuilder>(Volume.BrushBuilder)->X, Case.X);
		const FBox Box = Volume.GetBrushComponent()->StandInGetLocalBox();
		EXPECT_EQ(Box.IsValid != 0, Case.bBuilt);
		if (Case.bBuilt)
		{
			EXPECT_EQ(Box.Max - Box.Min, FVector(Case.X, Case.Y, Case.Z));
		}
	}
}
