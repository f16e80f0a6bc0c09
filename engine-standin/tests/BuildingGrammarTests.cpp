// Building grammars from a kit's facade pieces: the storey texts, the rule and definition assets
// written into the fixture's grammar classes, and what is refused.
#include "PluginTestSupport.h"

#include "City/CorvantisGraphNames.h"
#include "Engine/DataAsset.h"
#include "FileHelpers.h"
#include "StandIn/BlueprintDataClasses.h"
#include "StandInFixture.h"
#include "Serialization/JsonSerializer.h"
#include "ToolsetLibrary.h"
#include "Tools/City/CorvantisBuildingGrammar.h"
#include "Tools/City/CorvantisGrammarWriting.h"
#include "Tools/Kit/CorvantisKit.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <string>
#include <vector>

using TestSupport::Utf8;

namespace
{
struct FGrammarPiece
{
	const char* Name;
	const char* Part;
	// Size in centimetres. X is the width compared with the module width and Z the height that
	// storeys are measured by: windows 400 wide and 300 high give a floor height of 300.
	double X, Y, Z;
};

TSharedPtr<FJsonObject> ParseObject(const std::string& Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text.c_str())), Object);
	return Object;
}

// A missing field reads as "(absent)", so a test can expect absence with the same string
// comparison it uses for a value.
std::string Field(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	FString Text;
	return Object->TryGetStringField(Key, Text) ? Utf8(Text) : std::string("(absent)");
}
} // namespace

class BuildingGrammar : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_GRAMMAR_FIXTURE), Error)) << Utf8(Error);
	}

	// A kit of facade pieces whose meshes are content under /Game/GKit; module width ModuleCm (0:
	// none in the analysis), learned tiers from TiersJson.
	FKit MakeKit(const std::vector<FGrammarPiece>& Pieces, double ModuleCm = 0, const char* TiersJson = nullptr)
	{
		FKit Kit;
		Kit.Name = TEXT("GKit");
		Kit.Analysis = MakeShared<FJsonObject>();
		// The field is left out rather than written as 0, so the builder meets a kit whose
		// analysis has no module width.
		if (ModuleCm > 0)
			Kit.Analysis->SetNumberField(TEXT("module_cm"), ModuleCm);
		// Placement is left unset without tiers. That is the case in which weighted_by_examples is
		// expected to be false.
		if (TiersJson)
			Kit.Placement = ParseObject(std::string(R"({"learned": {"tiers": )") + TiersJson + "}}");
		std::string Assets;
		for (const FGrammarPiece& Piece : Pieces)
		{
			FKitMesh Mesh;
			Mesh.Name = Piece.Name;
			Mesh.Path = FString::Printf(TEXT("/Game/GKit/%s.%s"), *Mesh.Name, *Mesh.Name);
			Mesh.Category = TEXT("facade_module");
			Mesh.Part = Piece.Part;
			Mesh.Size = FVector(Piece.X, Piece.Y, Piece.Z);
			Kit.Meshes.Add(Mesh);
			// Meshes registered by an earlier kit of the same test are not declared a second time.
			// When none is new the fixture is an empty asset list, which must still load.
			if (!UE::StandIn::FindAsset(Mesh.Path))
				Assets += std::string(Assets.empty() ? "" : ",") + R"({"path": "/Game/GKit/)" + Piece.Name + R"(", "class": "StaticMesh"})";
		}
		FString Error;
		EXPECT_TRUE(UE::StandIn::LoadFixture(FString(("{\"assets\": [" + Assets + "]}").c_str()), Error)) << Utf8(Error);
		return Kit;
	}

	TSharedPtr<FJsonObject> Build(const FKit& Kit, const TCHAR* Name = TEXT("Town"))
	{
		FString Path, Message;
		TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		// A failed build is reported but does not stop the test, and the object made above is
		// returned either way, so callers can read fields from it without a null check.
		EXPECT_TRUE(BuildBuildingGrammar(Kit, Name, Path, Result, Message)) << Utf8(Message);
		return Result;
	}

	// Takes the full object path, package and asset name joined by a dot. The asset must already
	// have been written, since the lookup result is passed on unchecked.
	static std::string Values(const TCHAR* ObjectPath) { return Utf8(UToolsetLibrary::GetObjectProperties(UE::StandIn::FindAsset(ObjectPath))); }
};

TEST_F(BuildingGrammar, StoreyTextsFollowTheKitsPieces)
{
	// One row is a kit and the texts expected from it. In the texts a star repeats a symbol or
	// group, braces hold alternatives, and a number after a colon is the weight of an alternative.
	struct FCase
	{
		const char* What;
		std::vector<FGrammarPiece> Pieces;
		// Zero stands for a kit without a module width, as in the row with two walls, which still
		// has to give a grammar.
		double ModuleCm;
		// Learned use counts as JSON, by storey tier and then by mesh name; null for a kit without
		// examples. The row with learned uses spells one name "sm_door" to differ in case from the
		// piece.
		const char* Tiers;
		// Corners, or else the X symbols, close both ends, and a door stands once between two
		// repeated window groups. In the first row C1 is the corner and F1 the filler, 100 wide
		// against a module of 400. With no door, a shop front takes the fixed middle place.
		const char* Ground;
		// The window symbols appear a second time as W symbols with the same weights. In the
		// weighted row the uses 10, 5 and 1 become 9, 5 and 1, which fits scaling the largest to
		// 9: 5 of 10 gives 4.5, rounded up, and 1 of 10 gives 0.9. Four windows yield three
		// symbols.
		const char* Upper;
		// The order of storeys from the ground up: L1 is the ground, L2* the repeated upper
		// storey, and L3 appears in the row that has roofs.
		const char* Main;
	} Cases[] = {
		{"windows, a door, a corner and a filler",
			{{"SM_Win_A", "window", 400, 20, 300},
				{"SM_Win_B", "window", 400, 20, 300},
				{"SM_Door", "door", 400, 20, 300},
				{"SM_Corner", "corner", 50, 50, 300},
				{"SM_Filler", "wall", 100, 20, 300}},
			400,
			nullptr,
			"C1, F1, {Win1, Win2}*, D1, {Win1, Win2}*, F1, C1",
			"C1, F1, {Win1, Win2, W1, W2}*, F1, C1",
			"L1, L2*"},
		{"two walls and nothing else",
			{{"SM_Wall_A", "wall", 400, 20, 300}, {"SM_Wall_B", "wall", 400, 20, 300}},
			0,
			nullptr,
			"{X1, X2}, {Win1, Win2}*, {X1, X2}",
			"{X1, X2}, {Win1, Win2, W1, W2}*, {X1, X2}",
			"L1, L2*"},
		{"a shop front and no door",
			{{"SM_Shopfront", "wall", 400, 20, 300}, {"SM_Win", "window", 400, 20, 300}},
			400,
			nullptr,
			"X1, {S1, Win1}*, S1, {S1, Win1}*, X1",
			"X1, {Win1, W1}*, X1",
			"L1, L2*"},
		{"learned uses weigh the windows; a single door never",
			{{"SM_Win_A", "window", 400, 20, 300},
				{"SM_Win_B", "window", 400, 20, 300},
				{"SM_Win_C", "window", 400, 20, 300},
				{"SM_Win_D", "window", 400, 20, 300},
				{"SM_Door", "door", 400, 20, 300}},
			400,
			R"({"ground": {"sm_door": 3, "SM_Win_A": 2}, "upper": {"SM_Win_C": 10, "SM_Win_B": 5, "SM_Win_A": 1}})",
			"{X1, X2, X3}, {Win1:9, Win2:1, Win3:1}*, D1, {Win1:9, Win2:1, Win3:1}*, {X1, X2, X3}",
			"{X1, X2, X3}, {Win1:9, Win2:5, Win3:1, W1:9, W2:5, W3:1}*, {X1, X2, X3}",
			"L1, L2*"},
		{"all roofs narrow",
			{{"SM_Win", "window", 400, 20, 300}, {"SM_Roof_A", "roof", 100, 100, 40}, {"SM_Roof_B", "roof", 200, 100, 30}},
			400,
			nullptr,
			"X1, Win1*, X1",
			"X1, {Win1, W1}*, X1",
			"L1, L2*, L3"},
	};
	for (const FCase& Case : Cases)
	{
		// Every row builds under the same name, so later rows write over the assets of earlier
		// ones, and rules left from one kit must not disturb the next.
		const TSharedPtr<FJsonObject> Result = Build(MakeKit(Case.Pieces, Case.ModuleCm, Case.Tiers));
		EXPECT_EQ(Field(Result, TEXT("ground_grammar")), Case.Ground) << Case.What;
		EXPECT_EQ(Field(Result, TEXT("upper_grammar")), Case.Upper) << Case.What;
		EXPECT_EQ(Field(Result, TEXT("main_grammar")), Case.Main) << Case.What;
		// None of these kits has a "top" tier, so no separate top storey may show up.
		EXPECT_EQ(Field(Result, TEXT("top_grammar")), "(absent)") << Case.What;
		EXPECT_EQ(Result->GetBoolField(TEXT("weighted_by_examples")), Case.Tiers != nullptr) << Case.What;
	}
	// Narrow roofs only: all of them, stretched to fit.
	const std::string Roof = Values(TEXT("/Game/Norwenthal/Grammar/Town/RULE_Town_Roof.RULE_Town_Roof"));
	// The roofs are 100 and 200 wide against a module of 400, so neither fits a full module. The
	// roof rule then repeats both without edge pieces. The last row is the one kit here with
	// roofs, so the asset read is its own.
	EXPECT_NE(Roof.find(R"("{R1, R2}*")"), std::string::npos) << Roof;
}

TEST_F(BuildingGrammar, RoofsTopStoreysAndTallPiecesShapeTheRules)
{
	// Two doors of 700 and 320 against windows of 300 decide which pieces count as too tall, and
	// roofs of 100 and 400 wide decide which are edges and which fill the middle.
	const std::vector<FGrammarPiece> Base = {{"SM_Win_A", "window", 400, 20, 300},
		{"SM_Win_B", "window", 400, 20, 300},
		{"SM_Door_Tall", "door", 400, 20, 700},
		{"SM_Door", "door", 400, 20, 320},
		{"SM_Roof_Edge", "roof", 100, 100, 40},
		{"SM_Roof_A", "roof", 400, 400, 20},
		{"SM_Roof_B", "roof", 400, 400, 30},
		{"SM_Roof_Edge_2", "roof", 100, 100, 40}};
	TSharedPtr<FJsonObject> Result = Build(MakeKit(Base, 400, R"({"upper": {"SM_Win_A": 4}, "top": {"SM_Win_B": 4, "SM_Win_A": 2}})"));
	// SM_Win_A has 4 uses and SM_Win_B none in this tier: the used one gets 9, and the unused one
	// keeps 1 so that it can still appear.
	EXPECT_EQ(Field(Result, TEXT("upper_grammar")), "{X1, X2}, {Win1:9, Win2:1, W1:9, W2:1}*, {X1, X2}");
	// Here SM_Win_B leads with 4 uses against 2, giving 9 and 5, as half of 9 is 4.5 rounded up.
	// The heavier window comes first although it stands second in the kit, so Win1 need not mean
	// the same mesh in two rules.
	EXPECT_EQ(Field(Result, TEXT("top_grammar")), "{X1, X2}, {Win1:9, Win2:5, W1:9, W2:5}*, {X1, X2}");
	// The top storey LT stands once, after the repeated upper storeys and below the roof L3. With
	// the ground that makes the four rules counted next.
	EXPECT_EQ(Field(Result, TEXT("main_grammar")), "L1, L2*, LT, L3");
	EXPECT_EQ(Result->GetNumberField(TEXT("rules")), 4);
	// The 700 door is set aside, so the 320 door gives the ground its height, while the windows
	// keep the other floors at 300.
	EXPECT_EQ(Result->GetNumberField(TEXT("ground_height_cm")), 320);
	EXPECT_EQ(Result->GetNumberField(TEXT("floor_height_cm")), 300);
	EXPECT_EQ(Result->GetNumberField(TEXT("doors")), 1);
	ASSERT_EQ(Result->GetArrayField(TEXT("skipped_tall")).Num(), 1);
	EXPECT_EQ(Utf8(Result->GetArrayField(TEXT("skipped_tall"))[0]->AsString()), "SM_Door_Tall");
	const std::string Roof = Values(TEXT("/Game/Norwenthal/Grammar/Town/RULE_Town_Roof.RULE_Town_Roof"));
	// The 400 wide roofs fill the repeated middle and an edge piece closes both ends. The kit has
	// two edge pieces, but RF1 alone is expected.
	EXPECT_NE(Roof.find(R"("RF1, {R1, R2}*, RF1")"), std::string::npos) << Roof;
	// The definition is as tall as the ground and the top storey at least.
	EXPECT_NE(Values(TEXT("/Game/Norwenthal/Grammar/Town/SGD_Town.SGD_Town")).find(R"(":620,)"), std::string::npos);

	// The top tier the same as the upper one makes no top storey; every door tall keeps them all.
	Result = Build(
		MakeKit({{"SM_Win_A", "window", 400, 20, 300}, {"SM_Door_Tall", "door", 400, 20, 700}}, 400, R"({"upper": {"SM_Win_A": 4}, "top": {"sm_win_a": 9}})"));
	// "sm_win_a" and "SM_Win_A" are the same mesh, and with a single window the counts 9 and 4
	// lead to the same text, so a storey of its own would add nothing.
	EXPECT_EQ(Field(Result, TEXT("top_grammar")), "(absent)");
	EXPECT_EQ(Field(Result, TEXT("main_grammar")), "L1, L2*");
	EXPECT_EQ(Result->GetNumberField(TEXT("doors")), 1);
	// With no lower door to fall back on, the tall one is used and raises the ground to 700. The
	// list of tall pieces still has its entry, so being listed there does not prove a piece is
	// unused.
	EXPECT_EQ(Result->GetNumberField(TEXT("ground_height_cm")), 700);
	EXPECT_EQ(Result->GetArrayField(TEXT("skipped_tall")).Num(), 1);
	EXPECT_EQ(Field(Result, TEXT("ground_grammar")), "X1, Win1*, D1, Win1*, X1");
}

TEST_F(BuildingGrammar, RulesAndTheDefinitionAreWrittenSavedAndReusedUnderPackageSafeNames)
{
	const FKit Kit = MakeKit({{"SM_Win", "window", 400, 20, 300}, {"SM_Door", "door", 400, 20, 300}}, 400);
	const int32 SavedBefore = UEditorLoadingAndSavingUtils::StandInGetSavedPackages().Num();
	const TSharedPtr<FJsonObject> Result = Build(Kit, TEXT("My Town"));
	const std::string Sgd = "/Game/Norwenthal/Grammar/My_Town/SGD_My_Town.SGD_My_Town";
	EXPECT_EQ(Field(Result, TEXT("sgd")), Sgd);
	EXPECT_EQ(Field(Result, TEXT("created")), "Building grammar created: " + Sgd + " (storey 300 cm).");
	std::vector<std::string> Keys;
	// Pins the order of the result's fields as well as their names: a new field, or one written
	// earlier or later, changes this list.
	for (const auto& Pair : Result->Values)
		Keys.push_back(Utf8(Pair.Key));
	EXPECT_EQ(Keys,
		(std::vector<std::string>{"sgd",
			"main_grammar",
			"ground_grammar",
			"upper_grammar",
			"weighted_by_examples",
			"ground_height_cm",
			"floor_height_cm",
			"rules",
			"walls",
			"module_cm",
			"fillers",
			"shop_fronts",
			"windows",
			"doors",
			"corners",
			"roofs",
			"created"}));
	const TArray<FString>& Saved = UEditorLoadingAndSavingUtils::StandInGetSavedPackages();
	// The rules are saved before the definition that refers to them, and no package is saved
	// twice.
	EXPECT_EQ(Utf8(FString::Join(TArray<FString>(&Saved[SavedBefore], Saved.Num() - SavedBefore), TEXT("|"))),
		"/Game/Norwenthal/Grammar/My_Town/RULE_My_Town_Ground|/Game/Norwenthal/Grammar/My_Town/RULE_My_Town_Upper|/Game/Norwenthal/Grammar/My_Town/SGD_My_Town");

	// The rule holds its text and its modules' meshes; the definition names the rules in its slots.
	const std::string Ground = Values(TEXT("/Game/Norwenthal/Grammar/My_Town/RULE_My_Town_Ground.RULE_My_Town_Ground"));
	EXPECT_NE(Ground.find(R"("X1, Win1*, D1, Win1*, X1")"), std::string::npos) << Ground;
	EXPECT_NE(Ground.find(R"({"refPath":"/Game/GKit/SM_Door.SM_Door"})"), std::string::npos) << Ground;
	const std::string Definition = Values(*FString(Sgd.c_str()));
	// The brackets after the path close the rule list, the slot and the slot list, so the upper
	// rule ends the list and no slot of the demo is left behind it.
	EXPECT_NE(Definition.find(R"({"refPath":"/Game/Norwenthal/Grammar/My_Town/RULE_My_Town_Upper.RULE_My_Town_Upper"}]}])"), std::string::npos) << Definition;
	// Made from the demo, it keeps the demo's settings.
	EXPECT_NE(Definition.find(R"(":"Points")"), std::string::npos) << Definition;
	EXPECT_NE(Definition.find(R"("Building made by Norwenthal from the My_Town kit.")"), std::string::npos) << Definition;

	// The same name again overwrites the same assets.
	EXPECT_EQ(Field(Build(Kit, TEXT("My Town")), TEXT("sgd")), Sgd);
	// A numbered copy would mean the second build had not recognised its own asset.
	EXPECT_EQ(UE::StandIn::FindAsset(TEXT("/Game/Norwenthal/Grammar/My_Town/SGD_My_Town_2.SGD_My_Town_2")), nullptr);
	// Names that cannot serve as a package name as they stand: an empty one becomes "Kit", a dot
	// is dropped, and "../Evil" loses its path characters, so the assets stay inside the Grammar
	// folder.
	for (const auto& [Name, Expected] : std::vector<std::pair<const TCHAR*, std::string>>{{TEXT(""), "/Game/Norwenthal/Grammar/Kit/SGD_Kit.SGD_Kit"},
			 {TEXT("My.Kit"), "/Game/Norwenthal/Grammar/MyKit/SGD_MyKit.SGD_MyKit"},
			 {TEXT("../Evil"), "/Game/Norwenthal/Grammar/Evil/SGD_Evil.SGD_Evil"}})
		EXPECT_EQ(Field(Build(Kit, Name), TEXT("sgd")), Expected) << Utf8(FString(Name));
}

TEST_F(BuildingGrammar, WithoutTheDemoANewDefinitionStandsOnASplineAndNeverTakesAnotherClasssAsset)
{
	// Without the demo the builder cannot duplicate a definition and has to create one from the
	// class and fill in its settings itself.
	UE::StandIn::SetAssetLoadFails(CorvantisGrammarPaths::DemoDefinition, true);
	const FKit Kit = MakeKit({{"SM_Win", "window", 400, 20, 300}}, 400);
	FString Error;
	// A static mesh takes the name the definition would get. The builder must leave it alone and
	// move on to SGD_Town_2.
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"assets": [{"path": "/Game/Norwenthal/Grammar/Town/SGD_Town", "class": "StaticMesh"}]})"), Error));
	const TSharedPtr<FJsonObject> Result = Build(Kit);
	EXPECT_EQ(Field(Result, TEXT("sgd")), "/Game/Norwenthal/Grammar/Town/SGD_Town_2.SGD_Town_2");
	// The fixture's definition class declares every setting the builder writes, so there is
	// nothing to report as not set.
	EXPECT_FALSE(Result->HasField(TEXT("not_set")));
	const std::string Definition = Values(TEXT("/Game/Norwenthal/Grammar/Town/SGD_Town_2.SGD_Town_2"));
	// The first two entries are values the builder must have written; the third looks just for the
	// start of the internal name of a member.
	for (const char* Setting : {R"(":"vertical")", R"(":"Spline")", R"("ruleGrammar_5_)"})
		EXPECT_NE(Definition.find(Setting), std::string::npos) << Setting << " in " << Definition;
	// "Points" is the demo's own value, so finding it would show that the definition had been
	// copied after all.
	EXPECT_EQ(Definition.find(R"(":"Points")"), std::string::npos) << Definition;
	UE::StandIn::SetAssetLoadFails(CorvantisGrammarPaths::DemoDefinition, false);
}

TEST_F(BuildingGrammar, SettingsAnEngineVersionLacksAreReportedAndMissingClassesOrFieldsFail)
{
	UE::StandIn::SetAssetLoadFails(CorvantisGrammarPaths::DemoDefinition, true);
	const FKit Kit = MakeKit({{"SM_Win", "window", 400, 20, 300}}, 400);
	// The definition class as another engine version declares it.
	const auto Declare = [](const char* Class, const char* Fields)
	{
		FString Error;
		// The slot record has every member a slot needs, so what varies between the cases is the
		// fields of the class itself.
		const std::string Slot = R"("structs": [{"name": "S_Slot", "fields": [{"name": "symbol", "type": "string"}, {"name": "size", "type": "double"},
			{"name": "scalable", "type": "bool"}, {"name": "mirror", "type": "bool"}, {"name": "offset", "type": "vector"}, {"name": "is corner", "type": "bool"},
			{"name": "shape Grammar Rules", "type": "object", "array": true}]}])";
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString((std::string(R"({"assets": [{"path": "/PCGPrimitives/Grammar/BP/)") + Class +
												 R"(", "class": "BlueprintDataClass", )" + Slot + R"(, "fields": [)" + Fields + "]}]}")
														 .c_str()),
			Error))
			<< Utf8(Error);
	};
	const char* Slots = R"({"name": "Slots", "type": "struct", "struct": "S_Slot", "array": true}, {"name": "main Grammar", "type": "string"})";
	struct FCase
	{
		std::string Fields;
		// The settings expected in not_set, joined by bars in the order the builder reports them.
		// In the second case "use_main_grammar" and "description" stand in for "Use Main Grammar"
		// and "Description", so matching ignores case, spaces and underscores. "use Grammar" is
		// not reported there either: one of the two spellings is enough, and both are named when
		// neither exists.
		const char* NotSet;
	} Cases[] = {
		{std::string(Slots) + R"(, {"name": "use Grammar", "type": "bool"}, {"name": "Use Main Grammar", "type": "bool"})",
			"Description|Minimum Size|rule Grammar|orientation|Spawn on|Center base|Centered Spline|Reverse Spline"},
		{std::string(Slots) + R"(, {"name": "use_main_grammar", "type": "bool"}, {"name": "description", "type": "string"})",
			"Minimum Size|rule Grammar|orientation|Spawn on|Center base|Centered Spline|Reverse Spline"},
		{Slots, "use Grammar|Use Main Grammar|Description|Minimum Size|rule Grammar|orientation|Spawn on|Center base|Centered Spline|Reverse Spline"},
	};
	for (const FCase& Case : Cases)
	{
		Declare("BP_ShapeGrammarDefinition", Case.Fields.c_str());
		FString NotSet;
		const TSharedPtr<FJsonObject> Result = Build(Kit);
		ASSERT_TRUE(Result.IsValid());
		const TArray<TSharedPtr<FJsonValue>>* Names = nullptr;
		// The field is read if present, so a result without it gives an empty text and fails the
		// comparison below instead of the lookup.
		if (Result->TryGetArrayField(TEXT("not_set"), Names))
		{
			for (const TSharedPtr<FJsonValue>& Name : *Names)
				NotSet += (NotSet.IsEmpty() ? TEXT("") : TEXT("|")) + Name->AsString();
		}
		EXPECT_EQ(Utf8(NotSet), Case.NotSet) << Case.Fields;
		// A missing setting is reported but does not fail the build; the grammar itself must come
		// out unchanged.
		EXPECT_EQ(Field(Result, TEXT("main_grammar")), "L1, L2*");
	}

	// Fields the grammar cannot do without, in contrast to the settings above. The messages list
	// what the class does have, by display name.
	struct FFailure
	{
		const char* Class;
		const char* Fields;
		const char* Message;
	} Failures[] = {
		{"BP_ShapeGrammarDefinition",
			R"({"name": "main Grammar", "type": "string"}, {"name": "Description", "type": "string"})",
			"Could not write Slots of the Shape Grammar Definition: this engine version's BP_ShapeGrammarDefinition_C has: main Grammar, Description."},
		{"BP_ShapeGrammarRule",
			R"({"name": "grammar", "type": "string"})",
			"Could not write the rule RULE_Town_Ground: this engine version's BP_ShapeGrammarRule_C did not take the field rule (it has: grammar)."},
	};
	for (const FFailure& Failure : Failures)
	{
		// Declarations pile up: in the second round the definition class still lacks Slots, yet
		// the message is about the rule, so rules are written before the definition.
		Declare(Failure.Class, Failure.Fields);
		const int32 SavedBefore = UEditorLoadingAndSavingUtils::StandInGetSavedPackages().Num();
		FString Path, Message;
		TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		EXPECT_FALSE(BuildBuildingGrammar(Kit, TEXT("Town"), Path, Result, Message)) << Failure.Fields;
		EXPECT_EQ(Utf8(Message), Failure.Message);
		// The result is filled on success alone; a caller must not find half of it after a
		// failure.
		EXPECT_EQ(Result->Values.Num(), 0);
		// A grammar that fails half-way leaves nothing of it on disk.
		EXPECT_EQ(UEditorLoadingAndSavingUtils::StandInGetSavedPackages().Num(), SavedBefore) << Failure.Fields;
	}
	// Takes the rule class away altogether, so its path no longer loads and the message points to
	// the plugin instead of a field.
	UE::StandIn::UnregisterClass(LoadClass<UDataAsset>(nullptr, CorvantisGrammarPaths::RuleClass, nullptr, LOAD_Quiet));
	FString Path, Message;
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	EXPECT_FALSE(BuildBuildingGrammar(Kit, TEXT("Town"), Path, Result, Message));
	EXPECT_EQ(Utf8(Message), Utf8(FString(CorvantisGrammarPaths::RuleClass)) + " not found: enable the PCG Primitives plugin.");
	// The rule class is still gone here, but the message is about the kit: pieces are checked
	// before the classes are looked up. A corner and a roof alone give no storey to build.
	EXPECT_FALSE(BuildBuildingGrammar(MakeKit({{"SM_Corner", "corner", 50, 50, 300}, {"SM_Roof", "roof", 400, 400, 20}}), TEXT("Town"), Path, Result, Message));
	EXPECT_EQ(Utf8(Message), "The folder has no facade walls or windows to build a grammar from (see classify_assets).");
	UE::StandIn::SetAssetLoadFails(CorvantisGrammarPaths::DemoDefinition, false);
}

TEST_F(BuildingGrammar, APackageTheEditorRefusesToSaveFailsTheGrammarAndNamesThePackage)
{
	const FKit Kit = MakeKit({{"SM_Win", "window", 400, 20, 300}}, 400);
	const FString Refused = TEXT("/Game/Norwenthal/Grammar/Town/RULE_Town_Upper");
	// Refuses a single package, the upper rule, which comes between the ground rule and the
	// definition in the order of saving.
	UEditorLoadingAndSavingUtils::StandInSetSaveRefused(Refused, true);
	FString Path, Message;
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	EXPECT_FALSE(BuildBuildingGrammar(Kit, TEXT("Town"), Path, Result, Message));
	// Lifted straight after the call, before the checks.
	UEditorLoadingAndSavingUtils::StandInSetSaveRefused(Refused, false);
	// The message names the package and says that the assets still exist in the project, as a
	// refused save does not remove them.
	EXPECT_EQ(Utf8(Message), "Could not save /Game/Norwenthal/Grammar/Town/RULE_Town_Upper: the grammar's assets are in the project unsaved.");
	EXPECT_EQ(Result->Values.Num(), 0);
	EXPECT_FALSE(Result->HasField(TEXT("sgd")));
	EXPECT_FALSE(Result->HasField(TEXT("created")));
}

TEST_F(BuildingGrammar, RepeatedCallsBesideAnotherClasssAssetReuseTheirNumberedCopies)
{
	const FKit Kit = MakeKit({{"SM_Win", "window", 400, 20, 300}}, 400);
	// Runs once with the definition copied from the demo and once with a new one. The names differ
	// so that the second round does not find assets of the first.
	for (const bool bDemo : {true, false})
	{
		UE::StandIn::SetAssetLoadFails(CorvantisGrammarPaths::DemoDefinition, !bDemo);
		const FString Name = bDemo ? TEXT("Town") : TEXT("Village");
		const FString Folder = TEXT("/Game/Norwenthal/Grammar/") + Name;
		FString Error;
		// Static meshes take the plain names of the definition and the ground rule; the upper
		// rule's name stays free.
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString::Printf(TEXT(R"({"assets": [{"path": "%s/SGD_%s", "class": "StaticMesh"},
			{"path": "%s/RULE_%s_Ground", "class": "StaticMesh"}]})"),
												 *Folder,
												 *Name,
												 *Folder,
												 *Name),
			Error))
			<< Utf8(Error);
		const std::string Sgd = Utf8(FString::Printf(TEXT("%s/SGD_%s_2.SGD_%s_2"), *Folder, *Name, *Name));
		// The first call has to create the copy numbered 2, and the next two have to find and
		// reuse it instead of counting on.
		for (int32 Call = 0; Call < 3; ++Call)
			EXPECT_EQ(Field(Build(Kit, *Name), TEXT("sgd")), Sgd) << "demo " << bDemo << ", call " << Call;
		// The assets that would exist if a later call had taken a fresh number: 3 for the two
		// names that were occupied, 2 for the upper rule, whose plain name was free.
		for (const TCHAR* Copy : {TEXT("SGD_%s_3"), TEXT("RULE_%s_Ground_3"), TEXT("RULE_%s_Upper_2")})
		{
			const FString Asset = FString::Printf(Copy, *Name);
			EXPECT_EQ(LoadAssetInFolder(Folder, Asset, nullptr), nullptr) << Utf8(Asset) << ", demo " << bDemo;
		}
		const std::string Definition = Values(*FString(Sgd.c_str()));
		// The definition must point to the numbered ground rule, not to the static mesh under the
		// plain name.
		EXPECT_NE(Definition.find(Utf8(FString::Printf(TEXT("RULE_%s_Ground_2.RULE_%s_Ground_2"), *Name, *Name))), std::string::npos) << Definition;
	}
	UE::StandIn::SetAssetLoadFails(CorvantisGrammarPaths::DemoDefinition, false);
}
