// The road layout tools and their shared readers, on small fixture levels in the in-process editor:
// the road_splines argument, collecting tagged splines, and add_road_spline and list_road_splines
// through the dispatcher, where exact centimetres and the undo record can be read.
#include "PluginTestSupport.h"

#include "Components/SplineComponent.h"
#include "City/CorvantisRoadSplines.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
// Ground whose top is at z 30 under the whole test area; splines with layout tags.
const char* LayoutFixture = R"({
  "map": "Layout",
  "actors": [
    {"class": "Actor", "label": "Ground", "collision_box": {"min": [-100000, -100000, -100], "max": [100000, 100000, 30]}},
    {"class": "Actor", "label": "Both", "tags": ["CorvantisRoad", "CorvantisAvenue"], "spline": {"points": [[0, 0, 0], [1000, 0, 0]]}},
    {"class": "Actor", "label": "Side", "tags": ["corvantisstreet"], "spline": {"points": [[0, 500, 0], [1000, 500, 0]]}},
    {"class": "Actor", "label": "Edge", "tags": ["CorvantisCityArea", "Ring"], "spline": {"points": [[0, 0, 0], [0, 900, 0]]}},
    {"class": "Actor", "label": "NoSpline", "tags": ["CorvantisAvenue"]}
  ]
})";

std::vector<std::string> LayoutTagNames(const TArray<FName>& Tags)
{
	std::vector<std::string> Out;
	for (const FName& Tag : Tags)
		Out.push_back(Utf8(Tag.ToString()));
	return Out;
}

TSharedPtr<FJsonObject> ParseLayoutArgs(const std::string& Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text.c_str())), Object);
	return Object;
}
} // namespace

TEST(RoadSplinesArg, TrueFalseOrAnObjectOfTagsAndTheTagsAreAlwaysSet)
{
	const std::string Long(1100, 'x');
	struct FCase
	{
		std::string Args;
		bool bFollow;
		std::vector<std::string> Avenues;
		const char* Streets;
		const char* Area;
	} Cases[] = {
		{"", false, {"CorvantisAvenue", "CorvantisRoad"}, "CorvantisStreet", "CorvantisCityArea"},
		{"{}", false, {"CorvantisAvenue", "CorvantisRoad"}, "CorvantisStreet", "CorvantisCityArea"},
		{R"({"road_splines": true})", true, {"CorvantisAvenue", "CorvantisRoad"}, "CorvantisStreet", "CorvantisCityArea"},
		{R"({"road_splines": false})", false, {"CorvantisAvenue", "CorvantisRoad"}, "CorvantisStreet", "CorvantisCityArea"},
		// Only a boolean says yes: the engine reads texts such as "true" or "on" as true.
		{R"({"road_splines": "true"})", false, {"CorvantisAvenue", "CorvantisRoad"}, "CorvantisStreet", "CorvantisCityArea"},
		{R"({"road_splines": 1})", false, {"CorvantisAvenue", "CorvantisRoad"}, "CorvantisStreet", "CorvantisCityArea"},
		{R"({"road_splines": {"avenues": [], "streets": " Calle "}})", true, {"CorvantisAvenue", "CorvantisRoad"}, "Calle", "CorvantisCityArea"},
		{R"({"road_splines": {"avenues": " Main "}})", true, {"Main"}, "CorvantisStreet", "CorvantisCityArea"},
		{R"({"road_splines": {"avenues": [" A ", "", "  ", "B"], "area": "Zona", "streets": "  "}})", true, {"A", "B"}, "CorvantisStreet", "Zona"},
		{R"({"road_splines": {}})", true, {"CorvantisAvenue", "CorvantisRoad"}, "CorvantisStreet", "CorvantisCityArea"},
		// A name the engine could not make would stop the editor; it counts as not given.
		{R"({"road_splines": {"avenues": [")" + Long + R"(", "Ok"], "streets": ")" + Long + R"("}})", true, {"Ok"}, "CorvantisStreet", "CorvantisCityArea"},
	};
	for (const FCase& Case : Cases)
	{
		FRoadSplineTags Tags;
		Tags.Avenues = {FName(TEXT("Stale"))};
		const bool bFollow = ParseRoadSplinesArg(Case.Args.empty() ? nullptr : ParseLayoutArgs(Case.Args), Tags);
		const std::string Shown = Case.Args.substr(0, 80);
		EXPECT_EQ(bFollow, Case.bFollow) << Shown;
		EXPECT_EQ(LayoutTagNames(Tags.Avenues), Case.Avenues) << Shown;
		EXPECT_EQ(Utf8(Tags.Streets.ToString()), Case.Streets) << Shown;
		EXPECT_EQ(Utf8(Tags.Area.ToString()), Case.Area) << Shown;
	}
}

class RoadSplineTools : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(LayoutFixture), Error)) << Utf8(Error);
		UE::StandIn::ResetTransactions();
	}

	UWorld* World() { return GEditor->GetEditorWorldContext().World(); }

	AActor* Find(const std::string& Label)
	{
		for (TActorIterator<AActor> It(World()); It; ++It)
			if (Utf8(It->GetActorLabel()) == Label)
				return *It;
		return nullptr;
	}

	json Call(const TCHAR* Tool, const std::string& Arguments)
	{
		const TSharedRef<FJsonObject> Result = Server().DispatchTool(Tool, ParseLayoutArgs(Arguments)).ToJson();
		FString Text;
		FJsonSerializer::Serialize(Result, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return json::parse(Utf8(Text));
	}
};

TEST_F(RoadSplineTools, EveryLayoutTagAnActorCarriesGivesOneEntryInTagOrder)
{
	std::vector<std::string> Found;
	for (const FTaggedRoadSpline& Road : CollectTaggedRoadSplines(World(), GetDefaultRoadSplineTags()))
	{
		EXPECT_EQ(Road.Spline, Road.Actor->FindComponentByClass<USplineComponent>());
		Found.push_back(Utf8(Road.Actor->GetActorLabel() + TEXT(":") + Road.Kind + TEXT(":") + Road.Tag.ToString()));
	}
	// The tag order decides within an actor, not the order the actor carries them in; tags match
	// without case, as names do.
	EXPECT_EQ(Found,
		(std::vector<std::string>{"Both:avenue:CorvantisAvenue", "Both:avenue:CorvantisRoad", "Side:street:CorvantisStreet", "Edge:area:CorvantisCityArea"}));

	FRoadSplineTags Own;
	Own.Avenues = {FName(TEXT("Ring"))};
	std::vector<std::string> Rings;
	for (const FTaggedRoadSpline& Road : CollectTaggedRoadSplines(World(), Own))
		Rings.push_back(Utf8(Road.Actor->GetActorLabel() + TEXT(":") + Road.Kind));
	EXPECT_EQ(Rings, (std::vector<std::string>{"Edge:avenue"}));
	EXPECT_EQ(CollectTaggedRoadSplines(nullptr, Own).Num(), 0);
}

TEST_F(RoadSplineTools, PointsBecomeCentimetresOnTheGroundOrAtTheGivenHeight)
{
	struct FCase
	{
		const char* Args;
		std::vector<FVector> Points;
	} Cases[] = {
		{R"({"points": [[0, 0], [1, 2, 3], [5]], "label": "Short"})", {FVector(0, 0, 30), FVector(100, 200, 30)}},
		{R"({"points": [[0, 0], [1, 2]], "z": 2.5, "label": "High"})", {FVector(0, 0, 250), FVector(100, 200, 250)}},
		// Entries that are no two numbers are skipped as malformed; a height that is no finite number
		// is not given, so the points stand on the ground.
		{R"({"points": [[1e400, 0], [0, "x"], ["3", 4], [7, 8], [1e307, 0], null, {"x": 1}], "z": 1e400, "label": "Odd"})",
			{FVector(300, 400, 30), FVector(700, 800, 30)}},
		// A finite point or height past the world's bounds is as unusable: its length would print as no number.
		{R"({"points": [[0, 0], [1e37, 0], [2, 0]], "z": 1e37, "label": "Far"})", {FVector(0, 0, 30), FVector(200, 0, 30)}},
	};
	for (const FCase& Case : Cases)
	{
		const json Result = Call(TEXT("add_road_spline"), Case.Args);
		ASSERT_EQ(Result["ok"], true) << Case.Args << Result.dump();
		AActor* Road = Find(Result["label"].get<std::string>());
		ASSERT_NE(Road, nullptr) << Case.Args;
		const USplineComponent* Spline = Road->FindComponentByClass<USplineComponent>();
		ASSERT_EQ(Spline->GetNumberOfSplinePoints(), (int32)Case.Points.size()) << Case.Args;
		for (int32 Index = 0; Index < (int32)Case.Points.size(); ++Index)
			EXPECT_EQ(Spline->GetLocationAtSplinePoint(Index, ESplineCoordinateSpace::World), Case.Points[Index]) << Case.Args << " point " << Index;
	}
}

TEST_F(RoadSplineTools, ANewRoadIsOneUndoStepAndARefusedOneLeavesNone)
{
	const json Result = Call(TEXT("add_road_spline"), R"({"points": [[0, 0], [10, 0]], "kind": "area", "label": "Zone"})");
	ASSERT_EQ(Result["ok"], true) << Result.dump();
	EXPECT_EQ(Result["tag"], "CorvantisCityArea");
	EXPECT_EQ(Result["closed"], true);
	ASSERT_NE(Find("Zone"), nullptr);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis Add Road Spline");
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 1);
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(Find("Zone"), nullptr);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 0);

	for (const char* Refused : {R"({"points": [[0, 0]]})", R"({"points": [[0, 0], [1, 1]], "kind": "river"})", R"({"points": "[[0, 0], [1, 1]]"})"})
	{
		EXPECT_EQ(Call(TEXT("add_road_spline"), Refused)["code"], "bad_args") << Refused;
		EXPECT_EQ(UE::StandIn::GetUndoCount(), 0) << Refused;
	}
}

// The editor keeps the class's label for one too long for a name: the road would stand unnamed, so the
// call is refused before anything is drawn.
TEST_F(RoadSplineTools, ALabelTooLongForANameIsRefusedAndDrawsNoRoad)
{
	const auto CountActors = []
	{
		int32 Count = 0;
		for (TActorIterator<AActor> It(GEditor->GetEditorWorldContext().World()); It; ++It)
			++Count;
		return Count;
	};
	const int32 Before = CountActors();
	const std::string Arguments = R"({"points": [[0, 0], [10, 0]], "label": ")" + std::string(2000, 'r') + R"("})";
	const json Result = Call(TEXT("add_road_spline"), Arguments);
	EXPECT_EQ(Result["code"], "bad_args") << Result.dump().substr(0, 300);
	EXPECT_EQ(Result["message"], "label is longer than 1023 characters");
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 0);
	EXPECT_EQ(CountActors(), Before);
}

// Points the road could not use are counted in the answer; when too few usable ones remain, or they
// give no length, the refusal says which and no road is drawn.
TEST_F(RoadSplineTools, SkippedPointsAreCountedAndUnusableOrCoincidentPointsAreRefused)
{
	const std::string Required = "points is required: at least two [x, y] points in metres, in order along the road.";
	struct FCase
	{
		const char* Args;
		// Empty for a road drawn; then Skipped is the count it answers.
		std::string Refusal;
		int Skipped;
	} Cases[] = {
		{R"({"points": [[0, 0], [1e400, 0], [2, 0], [0, "x"]]})", "", 2},
		{R"({"points": [[0, 0], [2, 0]]})", "", 0},
		{R"({"points": [[0, 0]]})", Required, 0},
		{R"({"points": [[0, 0], [5], "x"]})", Required, 0},
		{R"({"points": []})", Required, 0},
		{R"({})", Required, 0},
		{R"({"points": [[1e308, 1e308], [-1e308, -1e308]]})",
			"points: 2 of the 2 points given are not usable (each is [x, y], finite numbers in metres inside the world); a road needs two.",
			0},
		{R"({"points": [[3, 4], [1e400, 1], [null]]})",
			"points: 1 of the 2 points given are not usable (each is [x, y], finite numbers in metres inside the world); a road needs two.",
			0},
		{R"({"points": [[5, 5], [5, 5], [5, 5]]})",
			"points: all the points are at one place, and a road of zero length is no road; give points apart along it.",
			0},
		{R"({"points": [[5, 5], [5, 5]], "kind": "area"})",
			"points: all the points are at one place, and a road of zero length is no road; give points apart along it.",
			0},
	};
	for (const FCase& Case : Cases)
	{
		const int32 UndoBefore = UE::StandIn::GetUndoCount();
		const json Result = Call(TEXT("add_road_spline"), Case.Args);
		if (!Case.Refusal.empty())
		{
			EXPECT_EQ(Result["code"], "bad_args") << Case.Args;
			EXPECT_EQ(Result["message"], Case.Refusal) << Case.Args;
			EXPECT_EQ(UE::StandIn::GetUndoCount(), UndoBefore) << Case.Args;
			continue;
		}
		ASSERT_EQ(Result["ok"], true) << Case.Args << Result.dump();
		EXPECT_GT(Result["length_m"].get<double>(), 0.0) << Result.dump();
		EXPECT_EQ(Result.value("points_skipped", 0), Case.Skipped) << Case.Args;
		EXPECT_EQ(Result.contains("points_note"), Case.Skipped > 0) << Case.Args;
	}
}

// A point that repeats the one before it would turn the spline in a loop through both: it is dropped
// and counted with the skipped points (a closed road's last point on its first, too). A road shorter
// than its answered length can show (0.1 m) is refused, so that no road answers length_m 0.
TEST_F(RoadSplineTools, RepeatedPointsAreDroppedAndNoRoadAnswersALengthOfZero)
{
	const std::string Repeating = "repeating the point before them (closer than 1 cm), which would loop the road";
	struct FCase
	{
		const char* Args;
		double LengthM; // 0: refused with Refusal
		int Points;
		int Skipped;
		std::string Note;
	} Cases[] = {
		{R"({"points": [[0, 0], [0, 0], [100, 0]], "linear": false})", 100.0, 2, 1, "1 of the 3 points given were skipped: " + Repeating + "."},
		{R"({"points": [[0, 0], [50, 0], [50, 0.001], [100, 0]]})", 100.0, 3, 1, "1 of the 4 points given were skipped: " + Repeating + "."},
		{R"({"points": [[0, 0], [0, 0], [1e400, 0], [30, 0]]})",
			30.0,
			2,
			2,
			"2 of the 4 points given were skipped: 1 not [x, y] finite numbers in metres inside the world, 1 " + Repeating + "."},
		{R"({"points": [[0, 0], [10, 0], [10, 10], [0, 0]], "kind": "area", "linear": true})",
			34.1,
			3,
			1,
			"1 of the 4 points given were skipped: " + Repeating + "."},
		{R"({"points": [[0, 0], [0.05, 0]]})", 0.1, 2, 0, ""},
		{R"({"points": [[0, 0], [0.02, 0]]})", 0.0, 0, 0, ""},
		{R"({"points": [[0, 0], [0.02, 0], [0.02, 0.02]]})", 0.0, 0, 0, ""},
	};
	for (const FCase& Case : Cases)
	{
		const int32 UndoBefore = UE::StandIn::GetUndoCount();
		const json Result = Call(TEXT("add_road_spline"), Case.Args);
		if (Case.LengthM == 0.0)
		{
			EXPECT_EQ(Result["code"], "bad_args") << Case.Args;
			EXPECT_EQ(Result["message"],
				"points: the road would be shorter than 0.05 m, so its length reads 0 m, and a road of zero length is no road; give points at least 0.05 m "
				"apart along it.")
				<< Case.Args;
			EXPECT_EQ(UE::StandIn::GetUndoCount(), UndoBefore) << Case.Args;
			continue;
		}
		ASSERT_EQ(Result["ok"], true) << Case.Args << Result.dump();
		EXPECT_NEAR(Result["length_m"].get<double>(), Case.LengthM, 0.05) << Result.dump();
		EXPECT_EQ(Result["points"], Case.Points) << Result.dump();
		EXPECT_EQ(Result.value("points_skipped", 0), Case.Skipped) << Case.Args;
		EXPECT_EQ(Result.value("points_note", ""), Case.Note) << Case.Args;
	}
}

TEST_F(RoadSplineTools, TheUntaggedListSkipsListedActorsAndStopsAtThirty)
{
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixture(
		FString(R"({"actors": [{"class": "Actor", "label": "Loose", "count": 40, "step": [0, 100, 0], "spline": {"points": [[0, 0, 0], [100, 0, 0]]}}]})"),
		Error))
		<< Utf8(Error);
	const json Result = Call(TEXT("list_road_splines"), R"({"road_splines": {"avenues": "Ring"}})");
	ASSERT_EQ(Result["ok"], true);
	ASSERT_EQ(Result["splines"].size(), 3u);
	EXPECT_EQ(Result["splines"][0]["label"], "Side");
	EXPECT_EQ(Result["splines"][1]["tag"], "Ring");
	EXPECT_EQ(Result["splines"][1]["kind"], "avenue");
	// Edge is listed as an avenue and as the area, and so is never untagged; Both carries none of
	// the asked tags now.
	EXPECT_EQ(Result["splines"][2]["label"], "Edge");
	ASSERT_EQ(Result["untagged"].size(), 30u);
	EXPECT_EQ(Result["untagged"][0]["label"], "Both");
	EXPECT_FALSE(Result["untagged"][0].contains("kind"));
	EXPECT_EQ(Result["tags"], json::parse(R"({"avenues": ["Ring"], "streets": "CorvantisStreet", "area": "CorvantisCityArea"})"));
}
