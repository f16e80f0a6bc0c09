// build_pcg_city against the in-process stand-in editor: its one undo step, the volume it places, the
// copies it deletes before the step opens, and the stand-in's volume factory it relies on.
#include "PluginTestSupport.h"

#include "ActorFactories/ActorFactory.h"
#include "Builders/CubeBuilder.h"
#include "Components/BrushComponent.h"
#include "Components/SplineComponent.h"
#include "City/CorvantisCityVolumes.h"
#include "City/CorvantisPcgJobs.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "HAL/FileManager.h"
#include "Model.h"
#include "ObjectTools.h"
#include "PCGComponent.h"
#include "PCGVolume.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "Tools/City/CorvantisCityGraphRecord.h"
#include "Tools/CorvantisToolRegistry.h"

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

	const TSharedPtr<FJsonObject> Third = Build(R"({"road_splines": true, "label": "Town", "x": 500, "generate": false})");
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
