// The kit actions the city panel's teaching menu, its learn button and the actor menu run: what each
// passes to the kit services and what it tells the user, in English and in Spanish (the language is
// asked at every call, so each case runs under both cultures).
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "HAL/FileManager.h"
#include "Internationalization/Internationalization.h"
#include "Panels/CorvantisKitActions.h"
#include "Texts/CorvantisEditorTexts.h"
#include "StandInFixture.h"
#include "Tools/Kit/Build/CorvantisKitSample.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Kit/Layout/CorvantisKitExamples.h"

#include <fstream>
#include <nlohmann/json.hpp>

using TestSupport::Utf8;

namespace
{
using json = nlohmann::ordered_json;

const char* KitActionAssets = R"({
  "map": "Market",
  "map_package": "/Game/Maps/Market",
  "assets": [
    {"path": "/Game/Town/SM_Wall_01", "class": "StaticMesh", "size": [400, 20, 300]},
    {"path": "/Game/Town/SM_Window_01", "class": "StaticMesh", "size": [400, 20, 300]},
    {"path": "/Game/Town/SM_Lamp", "class": "StaticMesh", "size": [30, 30, 400]}
  ]
})";

// Three actors of a kit sample, as build_kit_sample leaves them.
json KitSampleActors()
{
	json Sample = json::array();
	for (const char* Label : {"Sample_1", "Sample_2", "Sample_3"})
		Sample.push_back({{"asset", "/Game/Town/SM_Wall_01"}, {"label", Label}, {"tags", {"NorwenthalSample"}}, {"folder", "Norwenthal/KitSample"}});
	return {{"actors", Sample}};
}

struct FKitActionLanguage
{
	const TCHAR* Culture;
	bool bSpanish;
};
const FKitActionLanguage KitActionLanguages[] = {{TEXT("en-US"), false}, {TEXT("es-ES"), true}};

struct FKitAnswer
{
	std::string Text;
	bool bOk;
};

bool operator==(const FKitAnswer& A, const FKitAnswer& B)
{
	return A.Text == B.Text && A.bOk == B.bOk;
}

std::ostream& operator<<(std::ostream& Out, const FKitAnswer& Answer)
{
	return Out << (Answer.bOk ? "ok: " : "failed: ") << Answer.Text;
}

FKitAnswer AskKitAction(EKitAction Action)
{
	bool bOk = true;
	const FText Text = RunKitAction(Action, bOk);
	return {Utf8(Text.ToString()), bOk};
}

} // namespace

class KitActions : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		// The menus' language is decided once per process: English here, whatever these tests switch to.
		PickLocalizedText(TEXT("en"), TEXT("es"));
		Saved = GetKitActionServices();
		Load(KitActionAssets);
		Load(KitSampleActors().dump().c_str());
	}
	void TearDown() override
	{
		GetKitActionServices() = Saved;
		UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
		FInternationalization::Get().SetCurrentCulture(TEXT("en"));
		FPluginTest::TearDown();
	}

	void Load(const char* Fixture)
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(Fixture), Error)) << Utf8(Error);
	}
	// The open level as saved at that package path.
	void OpenLevel(const char* Package) { Load(json({{"map_package", Package}}).dump().c_str()); }
	void UseKit()
	{
		FString Error;
		ASSERT_TRUE(SetKitFromSelectedFolder({TEXT("/Game/Town")}, Error)) << Utf8(Error);
	}
	void Speak(const FKitActionLanguage& Language) { ASSERT_TRUE(FInternationalization::Get().SetCurrentCulture(Language.Culture)); }
	json ProfileExamples()
	{
		std::ifstream In(Project->Dir / "Norwenthal" / "Kits" / "Town.json", std::ios::binary);
		const json Profile = json::parse(In);
		const json Placement = Profile.value("placement", json::object());
		return Placement.is_object() ? Placement.value("examples", json::array()) : json::array();
	}

	// Learning answers with this result or error, and records the options it was given.
	void FakeLearn(const json& Result, const char* Error = "")
	{
		GetKitActionServices().Learn = [this, Result, Error](FKit&, const FKitLearnOptions& Options, FString& OutError)
		{
			LearnOptions.push_back(Options);
			OutError = FString(Error);
			return OutError.IsEmpty() ? KitTest::ParseObject(Result.dump()) : MakeShared<FJsonObject>();
		};
	}

	FKitActionServices Saved;
	std::vector<FKitLearnOptions> LearnOptions;
};

TEST_F(KitActions, EveryActionWithoutALoadableKitAsksForTheKitFirst)
{
	const EKitAction Actions[] = {EKitAction::LearnFromSelection,
		EKitAction::BuildSample,
		EKitAction::LearnFromSample,
		EKitAction::MarkLevelAsExample,
		EKitAction::LearnFromExamples,
		EKitAction::RemoveSample};
	int32 ServiceCalls = 0;
	GetKitActionServices() = {[&](FKit&, const FKitLearnOptions&, FString&) { return ++ServiceCalls, MakeShared<FJsonObject>(); },
		[&](const FKit&, const FKitSampleOptions&, FString&) { return ++ServiceCalls, MakeShared<FJsonObject>(); },
		[&]() { return ++ServiceCalls, 3; }};
	FCitySetup Gone;
	// A set-up naming a kit that has no profile is as good as no kit.
	Gone.Kit = TEXT("Gone");
	for (const FKitActionLanguage& Language : KitActionLanguages)
	{
		Speak(Language);
		const FKitAnswer Expected = {
			Language.bSpanish ? "Primero elige el kit de la ciudad (Usar carpeta seleccionada)." : "Choose the city's kit first (Use selected folder).", false};
		ASSERT_TRUE(ForgetCityKit());
		for (EKitAction Action : Actions)
			EXPECT_EQ(AskKitAction(Action), Expected) << int(Action) << " without a kit";
		ASSERT_TRUE(SaveCitySetup(Gone));
		for (EKitAction Action : Actions)
			EXPECT_EQ(AskKitAction(Action), Expected) << int(Action) << " with a kit that does not load";
	}
	EXPECT_EQ(ServiceCalls, 0);
	// The sample stands: removing it needed a kit too.
	EXPECT_EQ(ClearKitSample(), 3);
}

TEST_F(KitActions, LearningReportsTheWholeRulesOfTheResult)
{
	UseKit();
	struct FCase
	{
		EKitAction Action;
		json Result;
		const char* Error;
		FKitAnswer English;
		FKitAnswer Spanish;
	};
	const char* NothingEn = "Nothing to learn there: a rule needs a host piece (a window, a door hole, a lamp) with what goes with it touching it.";
	const char* NothingEs =
		"No hay nada que aprender ahí: una regla necesita una pieza base (una ventana, un hueco de puerta, un poste) con lo que va con ella tocándola.";
	const FCase Cases[] = {
		{EKitAction::LearnFromSelection,
			{{"rules", 2.9}},
			"",
			{"Learned 2 rules: they go on the next city you build.", true},
			{"Aprendí 2 reglas: van en la próxima ciudad que construyas.", true}},
		{EKitAction::LearnFromSample,
			{{"rules", 2.9}},
			"",
			{"Learned 2 rules: they go on the next city you build.", true},
			{"Aprendí 2 reglas: van en la próxima ciudad que construyas.", true}},
		{EKitAction::LearnFromSelection, {{"rules", 0.5}}, "", {NothingEn, false}, {NothingEs, false}},
		{EKitAction::LearnFromSample, {{"rules", 0.5}, {"proposals", true}}, "", {NothingEn, false}, {NothingEs, false}},
		{EKitAction::LearnFromSample, json::object(), "", {NothingEn, false}, {NothingEs, false}},
		// The kit's own examples: a success whatever was learned.
		{EKitAction::LearnFromExamples,
			{{"rules", 0.5}},
			"",
			{"Learned 0 rules from the kit's own levels and Blueprints.", true},
			{"Aprendí 0 reglas de los niveles y blueprints del kit.", true}},
		{EKitAction::LearnFromExamples,
			{{"rules", 4}, {"proposals", true}},
			"",
			{"The kit has no example of where pieces go: 4 rules proposed. Build the sample to check them.", true},
			{"El kit no trae ejemplos de dónde va cada pieza: propuse 4 reglas. Arma la muestra para revisarlas.", true}},
		// The number is written for the culture.
		{EKitAction::LearnFromExamples,
			{{"rules", 1234}, {"proposals", false}},
			"",
			{"Learned 1,234 rules from the kit's own levels and Blueprints.", true},
			{"Aprendí 1234 reglas de los niveles y blueprints del kit.", true}},
		// The service's own error text, in whatever language it speaks, also for the examples.
		{EKitAction::LearnFromExamples,
			{{"rules", 3}},
			"Could not write the kit profile.",
			{"Could not write the kit profile.", false},
			{"Could not write the kit profile.", false}},
		{EKitAction::LearnFromSample,
			{{"rules", 3}},
			"There is no kit sample in the open level.",
			{"There is no kit sample in the open level.", false},
			{"There is no kit sample in the open level.", false}},
	};
	for (const FKitActionLanguage& Language : KitActionLanguages)
	{
		Speak(Language);
		for (const FCase& Case : Cases)
		{
			FakeLearn(Case.Result, Case.Error);
			LearnOptions.clear();
			EXPECT_EQ(AskKitAction(Case.Action), Language.bSpanish ? Case.Spanish : Case.English) << int(Case.Action) << " " << Case.Result.dump();
			ASSERT_EQ(LearnOptions.size(), 1u);
			const FKitLearnOptions& Options = LearnOptions[0];
			EXPECT_EQ(Options.bSelection, Case.Action == EKitAction::LearnFromSelection);
			EXPECT_EQ(Options.bSample, Case.Action == EKitAction::LearnFromSample);
			EXPECT_TRUE(Options.bMaps && Options.bBlueprints && !Options.bDump);
			EXPECT_EQ(Options.MaxMaps, 3);
			EXPECT_EQ(Options.Sources.Num(), 0);
		}
	}
}

TEST_F(KitActions, BuildingTheSampleCountsWhatWasPlacedWithTheKitsPurpose)
{
	UseKit();
	FKit Kit;
	FString Error;
	ASSERT_TRUE(LoadKit(TEXT("Town"), Kit, Error));
	const TArray<FString> Purposes = GetKitPurposes(Kit);
	const std::string KitPurpose = Purposes.Num() > 0 ? Utf8(Purposes[0]) : "city";

	std::vector<FKitSampleOptions> Given;
	json Result;
	std::string Refusal;
	GetKitActionServices().BuildSample = [&](const FKit&, const FKitSampleOptions& Options, FString& OutError)
	{
		Given.push_back(Options);
		OutError = FString(Refusal.c_str());
		return KitTest::ParseObject(Result.dump());
	};
	struct FCase
	{
		const char* SetupPurpose;
		json Result;
		std::string Refusal;
		FKitAnswer English;
		FKitAnswer Spanish;
		std::string Purpose;
	};
	const FCase Cases[] = {
		// 3.4 + 2 + 1.3 + no "instances" = 6.7: 7 pieces.
		{"",
			{{"facade_pieces", 3.4}, {"companions", 2}, {"street_items", 1.3}},
			"",
			{"Kit sample ready in Norwenthal/KitSample: 7 pieces. Fix what is wrong, then Learn from the sample.", true},
			{"Muestra del kit lista en Norwenthal/KitSample: 7 piezas. Corrige lo que esté mal y luego Aprender de la muestra.", true},
			KitPurpose},
		{"NATURE",
			{{"instances", 40}, {"facade_pieces", 0}},
			"",
			{"Kit sample ready in Norwenthal/KitSample: 40 pieces. Fix what is wrong, then Learn from the sample.", true},
			{"Muestra del kit lista en Norwenthal/KitSample: 40 piezas. Corrige lo que esté mal y luego Aprender de la muestra.", true},
			KitPurpose},
		// The set-up's purpose in other letters is the kit's own; a refusal is the builder's text.
		{nullptr,
			json::object(),
			"The kit has no whole-module facade piece (wall or window) to build a sample with: see analyze_kit.",
			{"The kit has no whole-module facade piece (wall or window) to build a sample with: see analyze_kit.", false},
			{"The kit has no whole-module facade piece (wall or window) to build a sample with: see analyze_kit.", false},
			KitPurpose},
	};
	for (const FKitActionLanguage& Language : KitActionLanguages)
	{
		Speak(Language);
		for (const FCase& Case : Cases)
		{
			FCitySetup Setup = LoadCitySetup();
			Setup.Purpose = Case.SetupPurpose ? FString(Case.SetupPurpose) : FString(KitPurpose.c_str()).ToUpper();
			ASSERT_TRUE(SaveCitySetup(Setup));
			Result = Case.Result;
			Refusal = Case.Refusal;
			Given.clear();
			EXPECT_EQ(AskKitAction(EKitAction::BuildSample), Language.bSpanish ? Case.Spanish : Case.English) << Case.Result.dump();
			ASSERT_EQ(Given.size(), 1u);
			EXPECT_EQ(Given[0].Floors, 4);
			EXPECT_EQ(Given[0].Modules, 5);
			EXPECT_FALSE(Given[0].bHasCenter);
			EXPECT_FALSE(Given[0].bPicture);
			EXPECT_EQ(Utf8(Given[0].Purpose), Case.Purpose);
		}
	}
}

TEST_F(KitActions, RemovingTheSampleTwiceCountsThenFindsNothing)
{
	UseKit();
	for (const FKitActionLanguage& Language : KitActionLanguages)
	{
		Speak(Language);
		if (Language.bSpanish)
			Load(KitSampleActors().dump().c_str());
		EXPECT_EQ(AskKitAction(EKitAction::RemoveSample),
			(FKitAnswer{Language.bSpanish ? "Muestra del kit quitada (3 piezas)." : "Kit sample removed (3 pieces).", true}));
		EXPECT_EQ(AskKitAction(EKitAction::RemoveSample),
			(FKitAnswer{Language.bSpanish ? "No hay muestra del kit en este nivel." : "There is no kit sample in this level.", false}));
	}
}

// A kit keeps at most 100 example maps: a level past them is not made one, and the answer says so
// instead of saying it is one; a level already listed stays one.
TEST_F(KitActions, ALevelPastTheKitsExampleMapsIsNotMadeOneAndTheAnswerSaysSo)
{
	UseKit();
	FKit Kit;
	FString Error;
	ASSERT_TRUE(LoadKit(TEXT("Town"), Kit, Error)) << Utf8(Error);
	TArray<TSharedPtr<FJsonValue>> Examples;
	for (int32 Index = 0; Index < MaxKitExamples; ++Index)
		Examples.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("/Game/Maps/Example_%d"), Index)));
	Kit.Placement = MakeShared<FJsonObject>();
	Kit.Placement->SetArrayField(TEXT("examples"), Examples);
	ASSERT_TRUE(SaveKitProfile(Kit));
	const json Before = ProfileExamples();
	for (const FKitActionLanguage& Language : KitActionLanguages)
	{
		Speak(Language);
		OpenLevel("/Game/Maps/Market");
		EXPECT_EQ(AskKitAction(EKitAction::MarkLevelAsExample),
			(FKitAnswer{Language.bSpanish ? "Market no es ejemplo: el kit guarda como mucho 100 mapas de ejemplo. Quita uno primero (set_kit_placement "
											"examples_remove)."
										  : "Market is not an example: the kit keeps at most 100 example maps. Unmark one first (set_kit_placement "
											"examples_remove).",
				false}));
		EXPECT_EQ(ProfileExamples(), Before);
		OpenLevel("/Game/Maps/Example_7");
		EXPECT_TRUE(AskKitAction(EKitAction::MarkLevelAsExample).bOk);
		EXPECT_EQ(ProfileExamples(), Before);
	}
}

TEST_F(KitActions, OnlyASavedLevelBecomesAnExampleAndOnlyASavedProfileSaysSo)
{
	UseKit();
	for (const FKitActionLanguage& Language : KitActionLanguages)
	{
		Speak(Language);
		const json Before = ProfileExamples();
		// Never saved: the editor keeps a new level under /Temp/.
		OpenLevel("/Temp/Untitled_1");
		EXPECT_EQ(AskKitAction(EKitAction::MarkLevelAsExample),
			(FKitAnswer{Language.bSpanish ? "Guarda el nivel primero: un nivel sin guardar no puede ser ejemplo."
										  : "Save the level first: an unsaved level cannot be an example.",
				false}));
		OpenLevel("/tEMP/Sketch");
		EXPECT_FALSE(AskKitAction(EKitAction::MarkLevelAsExample).bOk);
		EXPECT_EQ(ProfileExamples(), Before);

		// Loading the kit rewrites its profile (two moves); the example's save is the one that fails.
		OpenLevel("/Game/Maps/Harbor");
		UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched, 2);
		EXPECT_EQ(AskKitAction(EKitAction::MarkLevelAsExample),
			(FKitAnswer{Language.bSpanish ? "No se pudo guardar el perfil del kit: Harbor aún no es ejemplo."
										  : "Could not save the kit profile: Harbor is not an example yet.",
				false}));
		UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
		EXPECT_EQ(ProfileExamples(), Before);

		OpenLevel("/Game/Maps/Market");
		EXPECT_EQ(AskKitAction(EKitAction::MarkLevelAsExample),
			(FKitAnswer{Language.bSpanish ? "Market ahora es un ejemplo del kit: learn_kit_layout siempre lo lee."
										  : "Market is now an example of the kit: learn_kit_layout always reads it.",
				true}));
		EXPECT_EQ(ProfileExamples(), json({"/Game/Maps/Market"}));
	}
}
