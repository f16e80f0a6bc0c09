// The city summary and get_city_setup, called through the dispatcher on fixture levels: the
// set-up part, the road layout with its caps, the procedural cities the PCG module reports, and
// the summary without that module.
#include "PluginTestSupport.h"

#include "Editor.h"
#include "Modules/ModuleManager.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInEditor.h"
#include "StandInFixture.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/City/CorvantisCitySummary.h"
#include "Tools/Kit/CorvantisKit.h"

#include <nlohmann/json.hpp>
#include <sstream>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
const char* NextText = "build_pcg_city takes this setup by itself: do not repeat the kit or road_splines. Missing kit or roads: the user prepares them in "
					   "Window > Corvantis > City (or right-click a folder or a spline > Corvantis).";

std::string Spline(const char* Label, const char* Tag, double Y, int Count = 1)
{
	std::ostringstream Out;
	Out << R"({"class": "Actor", "label": ")" << Label << R"(", "count": )" << Count << R"(, "step": [0, 100, 0], "location": [0, )" << Y << "]";
	if (Tag[0])
		Out << R"(, "tags": [")" << Tag << R"("])";
	Out << R"(, "spline": {"points": [[0, )" << Y << R"(, 0], [1000, )" << Y << R"(, 0]], "linear": true}})";
	return Out.str();
}
} // namespace

class CitySummary : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }

	void Load(const std::string& Actors)
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString((R"({"actors": [)" + Actors + "]}").c_str()), Error)) << Utf8(Error);
	}

	json Call(const json& Arguments = json::object())
	{
		TSharedPtr<FJsonObject> Args;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Arguments.dump().c_str())), Args);
		const TSharedRef<FJsonObject> Result = Server().DispatchTool(TEXT("get_city_setup"), Args).ToJson();
		FString Text;
		FJsonSerializer::Serialize(Result, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return json::parse(Utf8(Text));
	}
};

TEST_F(CitySummary, WithoutASetupFileItNamesEpicsPiecesAndTheGraphsRoads)
{
	Load(Spline("Loose", "", 0));
	const json Result = Call();
	std::vector<std::string> Keys;
	for (const auto& Item : Result.items())
		Keys.push_back(Item.key());
	EXPECT_EQ(Keys, (std::vector<std::string>{"setup", "road_layout", "cities", "build_pcg_city_uses", "next", "ok"}));
	EXPECT_EQ(Result["setup"], json::parse(R"({"kit": "", "style": "circular", "size_m": "auto"})"));
	EXPECT_EQ(
		Result["build_pcg_city_uses"], "Epic's pieces (no active kit) and the graph's own roads (no marked splines). use_setup: false ignores the setup.");
	EXPECT_EQ(Result["next"], NextText);
	EXPECT_EQ(Result["ok"], true);
	EXPECT_EQ(
		Result["road_layout"], json::parse(R"({"avenues": 0, "streets": 0, "area": false, "tracks": 0, "trails": 0, "streams": 0, "corridors": 0, "roads": [],
		  "unmarked_splines": [{"label": "Loose", "length_m": 10, "closed": false, "points": 2, "min_m": [0, 0], "max_m": [10, 0]}]})"));
	EXPECT_EQ(Result["cities"], json::array());
}

TEST_F(CitySummary, AKitThatCannotLoadIsNamedWithItsError)
{
	FCitySetup Setup;
	Setup.Kit = TEXT("Gone_Kit");
	Setup.Style = TEXT("medieval");
	Setup.SizeM = 750.0;
	ASSERT_TRUE(SaveCitySetup(Setup));
	const json Result = Call();
	EXPECT_EQ(Result["setup"], json::parse(R"({"kit": "Gone_Kit", "style": "medieval", "size_m": 750})"));
	EXPECT_EQ(Result["kit_error"], "No kit profile named Gone_Kit: classify_assets with its folder makes one.");
	EXPECT_FALSE(Result.contains("kit"));
	EXPECT_EQ(Result["build_pcg_city_uses"], "the kit Gone_Kit and the graph's own roads (no marked splines). use_setup: false ignores the setup.");

	// Without the kit part the kit is not loaded at all.
	const json Plain = Call({{"kit", false}});
	EXPECT_FALSE(Plain.contains("kit_error"));
	EXPECT_FALSE(Plain["setup"].contains("purpose"));
}

TEST_F(CitySummary, CountsEveryMarkedSplineAndCapsTheLists)
{
	Load(Spline("Av", "CorvantisAvenue", 0, 2) + "," + Spline("St", "CorvantisStreet", 1000, 5) + "," + Spline("Zone", "CorvantisCityArea", 5000) + "," +
		R"({"class": "Actor", "label": "NoSpline", "tags": ["CorvantisStreet"]})");
	json Result = Call();
	EXPECT_EQ(Result["build_pcg_city_uses"],
		"Epic's pieces (no active kit) and the user's road layout (2 avenues, 5 streets, their outline). use_setup: false ignores the setup.");
	EXPECT_EQ(Result["road_layout"]["streets"], 5);
	EXPECT_EQ(Result["road_layout"]["area"], true);
	ASSERT_EQ(Result["road_layout"]["roads"].size(), 8u);
	EXPECT_EQ(Result["road_layout"]["roads"][0]["kind"], "avenue");
	EXPECT_EQ(Result["road_layout"]["roads"][0]["tag"], "CorvantisAvenue");

	Load(Spline("Many", "CorvantisTrail", 20000, 250) + "," + Spline("Plain", "", 60000, 40));
	Result = Call();
	EXPECT_EQ(Result["road_layout"]["trails"], 250);
	EXPECT_EQ(Result["road_layout"]["avenues"], 2);
	EXPECT_EQ(Result["road_layout"]["roads"].size(), 200u);
	EXPECT_EQ(Result["road_layout"]["unmarked_splines"].size(), 30u);
}

TEST_F(CitySummary, CitiesAreTaggedOrNamedVolumesAndNeedThePcgModule)
{
	Load(R"({"class": "PCGVolume", "label": "pcg_city_Old", "graph": "/Game/PCG/Cities/Old/City.City", "generating": true, "scale": [25, 10, 5]},
		{"class": "PCGVolume", "label": "Harbour", "tags": ["CorvantisPcgCity"], "scale": [4.994, 1, 1]},
		{"class": "PCGVolume", "label": "Forest", "graph": "/Game/PCG/Forest.Forest"})");
	EXPECT_EQ(Call()["cities"], json::parse(R"([
		{"label": "pcg_city_Old", "graph": "/Game/PCG/Cities/Old/City.City", "generating": true, "size_m": 50},
		{"label": "Harbour", "graph": "", "generating": false, "size_m": 10}])"));

	// The core module alone: no cities, and PCG volumes are still not roads.
	ASSERT_TRUE(FModuleManager::Get().UnloadModule(TEXT("CorvantisUnrealPcg")));
	const json Alone = Call();
	EXPECT_EQ(Alone["cities"], json::array());
	EXPECT_EQ(Alone["road_layout"]["unmarked_splines"], json::array());
	EXPECT_EQ(Alone["ok"], true);
	ASSERT_TRUE(FModuleManager::Get().LoadModule(TEXT("CorvantisUnrealPcg")));
	EXPECT_EQ(Call()["cities"].size(), 2u);
}

TEST_F(CitySummary, WithoutAnEditorWorldTheEditorIsNotReady)
{
	UE::StandIn::StopEditor();
	EXPECT_EQ(Call(), json::parse(R"({"ok": false, "code": "no_editor", "message": "Unreal Editor is not ready."})"));
	UE::StandIn::StartEditor();
	EXPECT_EQ(Call()["ok"], true);
}

// The kit part copies the analysis's own "review"; an analysis without one gives no key, never null.
TEST_F(CitySummary, TheKitPartCarriesTheReviewOnlyWhenTheAnalysisHasOne)
{
	const struct
	{
		const char* Analysis;
		const char* Review;
	} Cases[] = {
		{nullptr, nullptr},
		{"{}", nullptr},
		{R"({"review": []})", "[]"},
		{R"({"review": [{"family": "Odds/zorp"}]})", R"([{"family":"Odds/zorp"}])"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Analysis ? Case.Analysis : "no analysis");
		FKit Kit;
		Kit.Name = TEXT("Town");
		if (Case.Analysis)
			FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Case.Analysis)), Kit.Analysis);
		FString Text;
		FJsonSerializer::Serialize(BuildKitPart(Kit, TEXT("city")).ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		const json Part = json::parse(Utf8(Text));
		EXPECT_EQ(Part.contains("review"), Case.Review != nullptr) << Utf8(Text);
		if (Case.Review)
		{
			EXPECT_EQ(Part["review"], json::parse(Case.Review));
		}
		EXPECT_EQ(Part["purpose"], "city");
	}
}
