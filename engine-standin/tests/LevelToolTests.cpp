// The level tools on the stand-in editor world: actor lookups and labels, results, limits, texts,
// and one undo step per changing call that puts the level back exactly.
#include "PluginTestSupport.h"

#include "AssetRegistry/IAssetRegistry.h"
#include "Camera/CameraActor.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/Selection.h"
#include "EngineUtils.h"
#include "Math/RandomStream.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandIn/StandInEditor.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Blueprint.h"
#include "Engine/SimpleConstructionScript.h"
#include "Engine/StaticMeshActor.h"
#include "LevelEditorViewport.h"
#include "ScopedTransaction.h"
#include "StandInFixture.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
// A path that cannot be opened gives an empty string and no error, so a missing level file first
// shows up when the caller checks what LoadFixture returned.
std::string ReadFile(const char* Path)
{
	std::ifstream File(Path);
	std::stringstream Text;
	Text << File.rdbuf();
	return Text.str();
}

class LevelTools : public FPluginTest
{
protected:
	// Derived fixtures override this to start with other settings. They must go through StartWith,
	// which also loads the level.
	void SetUp() override { StartWith(""); }

	// Settings is appended directly under the section header, so it must be made of complete
	// "Key=Value" lines, each ending in a newline. The function returns void because ASSERT_TRUE
	// leaves by a plain return; googletest then skips the test body if that happened during SetUp.
	void StartWith(const std::string& Settings)
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n" + Settings);
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(ReadFile(CORVANTIS_LEVEL_FIXTURE).c_str()), Error)) << Utf8(Error);
	}

	// Arguments travel as text, so the engine's own JSON reader decides what a tool sees. A
	// default-constructed call sends an empty object, not null.
	json Call(const std::string& Tool, const json& Arguments = json::object()) { return CallText(Tool, Arguments.dump()); }

	// For arguments JSON libraries will not write, such as 1e999. The answer must still be JSON.
	json CallText(const std::string& Tool, const std::string& ArgumentsText)
	{
		// The engine's reader parses the text and the engine's writer prints the answer; nlohmann
		// is used solely to read that answer back. A number that the engine printed as inf or nan
		// would therefore be caught below as text that is not JSON.
		TSharedPtr<FJsonObject> Args;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(ArgumentsText.c_str())), Args);
		const TSharedRef<FJsonObject> Result = Server().DispatchTool(FString(Tool.c_str()), Args).ToJson();
		FString Text;
		FJsonSerializer::Serialize(Result, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		// With exceptions off, bad text yields a discarded value instead of a throw, so the check
		// below can print the raw answer together with the tool's name.
		const json Parsed = json::parse(Utf8(Text), nullptr, /*allow_exceptions=*/false);
		EXPECT_FALSE(Parsed.is_discarded()) << Tool << " answered what is not JSON: " << Utf8(Text);
		return Parsed;
	}

	// Read from GEditor on each call and not kept, because some tests swap the editor or clear its
	// world. It cannot be called while GEditor is null.
	UWorld* World() { return GEditor->GetEditorWorldContext().World(); }
	// Text description of the loaded levels. Tests take it before and after a call: equal texts
	// mean that a refusal changed nothing or that an undo was exact.
	std::string Level() { return Utf8(World()->StandInDescribeLevels()); }
	// Uses the lookup for single-actor tools, so when several labels differ in letter case alone
	// it gives the first one in the world's walk, and null when nothing matches.
	AActor* Find(const char* LabelOrName) { return FindActorByNameOrLabel(World(), FString(LabelOrName)); }
	// Replaces the selection and keeps the order of the labels, which get_selection reports back.
	// Each label must exist in the level, since the result of Find is passed on unchecked.
	void Select(std::initializer_list<const char*> Labels)
	{
		GEditor->SelectNone(false, true);
		for (const char* Label : Labels)
			GEditor->SelectActor(Find(Label), true, false, true);
	}
};

// The complete refusal answer. ordered_json compares objects as ordered lists of members, so
// comparing against this also fixes the order ok, code, message and fails on any additional
// member. The same holds for the other whole-answer comparisons in these tests.
json LevelToolError(const char* Code, const std::string& Message)
{
	return json{{"ok", false}, {"code", Code}, {"message", Message}};
}
// One text covers both ways a single actor can stay unsettled: a label that matches nothing, and
// no label while the selection is not exactly one actor.
const char* NotFoundText = "No actor matched that label (or nothing is selected).";
} // namespace

TEST(LabelAllocator, NumbersAroundTakenLabelsAndSharesCountersAcrossLetterCase)
{
	FLabelAllocator Labels;
	// Taken in lower case, this label still blocks Tree_002, which is why the numbers below go
	// from 001 straight to 003.
	Labels.UsedLabels.Add(TEXT("tree_002"));
	EXPECT_EQ(Utf8(Labels.Allocate(TEXT("Tree"), false)), "Tree_001");
	EXPECT_EQ(Utf8(Labels.Allocate(TEXT("Tree"), false)), "Tree_003");
	EXPECT_EQ(Utf8(Labels.Allocate(TEXT("Tree"), false)), "Tree_004");
	// TREE continues Tree's counter, which stood at 004, but keeps the letter case it was asked
	// for.
	EXPECT_EQ(Utf8(Labels.Allocate(TEXT("TREE"), false)), "TREE_005");
	// The second argument allows the bare label while it is free. Once Gate is taken, the same
	// request falls back to numbering and starts at _001.
	EXPECT_EQ(Utf8(Labels.Allocate(TEXT("Gate"), true)), "Gate");
	EXPECT_EQ(Utf8(Labels.Allocate(TEXT("Gate"), true)), "Gate_001");

	// Without any taken label the shared counter alone must keep TREE off 001. Labels differing in
	// letter case would otherwise be the same actor to the lookups, which ignore case.
	FLabelAllocator Fresh;
	EXPECT_EQ(Utf8(Fresh.Allocate(TEXT("Tree"), false)), "Tree_001");
	EXPECT_EQ(Utf8(Fresh.Allocate(TEXT("TREE"), false)), "TREE_002");
	// NextNumber holds the number before the next one to try: 999 leads to 1000. Three digits are
	// the minimum width, so the fourth digit is simply added.
	Fresh.NextNumber.Add(TEXT("Big"), 999);
	EXPECT_EQ(Utf8(Fresh.Allocate(TEXT("Big"), false)), "Big_1000");
}

TEST(RandomStream, FollowsTheEngineArithmeticForAnySeed)
{
	// The extreme seeds are there because the generator multiplies and adds on 32-bit state. The
	// arithmetic has to wrap around for them just as it does for small seeds.
	for (int32_t Seed : {1, 2, 42, -1, INT32_MIN, INT32_MAX})
	{
		FRandomStream Stream(Seed);
		FReferenceStream Reference(Seed);
		for (int Draw = 0; Draw < 1000; ++Draw)
		{
			const float Value = Stream.GetFraction();
			// Exact equality on purpose: layouts are reproducible from a seed only while each draw
			// is bit for bit the same. ASSERT stops at the first difference, since all later draws
			// of that seed would follow from it.
			ASSERT_EQ(Value, Reference.Draw()) << "seed " << Seed << " draw " << Draw;
			ASSERT_GE(Value, 0.0f);
			ASSERT_LT(Value, 1.0f);
		}
	}
	// Seed 1: state 1 * 196314165 + 907633515 = 1103947680; its top 23 bits over 2^23.
	EXPECT_FLOAT_EQ(FRandomStream(1).GetFraction(), (float)(1103947680u >> 9) / 8388608.0f);
}

TEST(IntegerArguments, ConversionsNeverOverflow)
{
	// The 7 is a marker: after both failed conversions it must still be there, which shows that a
	// failure does not write to the output.
	int32 Value = 7;
	EXPECT_FALSE(TryTruncToInt32(1e12, Value));
	EXPECT_FALSE(TryTruncToInt32(std::nan(""), Value));
	EXPECT_EQ(Value, 7);
	// The fraction is dropped before the range is judged, so -2147483648.9 becomes -2147483648 and
	// still fits.
	EXPECT_TRUE(TryTruncToInt32(-2147483648.9, Value));
	EXPECT_EQ(Value, INT32_MIN);
	// The saturating variant has no failure result. It clamps to the nearer end of the range and
	// otherwise truncates toward zero, so -3.9 gives -3 and not -4.
	EXPECT_EQ(SaturatingTruncToInt32(1e12), INT32_MAX);
	EXPECT_EQ(SaturatingTruncToInt32(-1e12), INT32_MIN);
	EXPECT_EQ(SaturatingTruncToInt32(-3.9), -3);
}

TEST_F(LevelTools, LookupsSettleNamesLabelsAndLetterCaseAsEachToolFamilyNeeds)
{
	// The level holds two actors labelled "Lamp" and "lamp". Find ignores case and returns the
	// first in walk order, so the second has to be picked out with a case-sensitive comparison.
	AActor* First = Find("Lamp");
	AActor* Second = nullptr;
	for (TActorIterator<AActor> It(World()); It; ++It)
	{
		if (It->GetActorLabel().Equals(TEXT("lamp"), ESearchCase::CaseSensitive))
			Second = *It;
	}
	ASSERT_TRUE(First && Second && First != Second);
	// "LAMP" fits both lamps. The walk for single-actor tools stops at the first match, while the
	// index used by batch tools ends up with the later one.
	EXPECT_EQ(FindActorByNameOrLabel(World(), TEXT("LAMP")), First);
	// The index is a snapshot of names and labels at this moment; relabelling an actor further
	// down does not reach it, which is why a new one is built for the last lookup.
	const FActorIndex Index = BuildActorIndex(World());
	EXPECT_EQ(FindActorInIndex(Index, TEXT("LAMP")), Second);

	// An object name matches exactly for single-actor tools, in any case for batch tools.
	const FString Name = First->GetName();
	EXPECT_EQ(FindActorByNameOrLabel(World(), Name.ToLower()), nullptr);
	EXPECT_EQ(FindActorInIndex(Index, Name.ToLower()), First);
	AActor* Labelled = Find("Target");
	// Once another actor carries the lower-cased object name as its label, the walk finds that
	// actor: labels match in any case, whereas the first lamp's object name would have to match
	// exactly.
	Labelled->SetActorLabel(Name.ToLower());
	EXPECT_EQ(FindActorByNameOrLabel(World(), Name.ToLower()), Labelled);

	// The world-settings actor: found by the walk, never by the index.
	EXPECT_NE(FindActorByNameOrLabel(World(), TEXT("WorldSettings")), nullptr);
	// Batch tools work from the index, so leaving this actor out keeps them from moving or
	// deleting it by name.
	EXPECT_EQ(FindActorInIndex(BuildActorIndex(World()), TEXT("WorldSettings")), nullptr);

	// The fixture selects two actors: an empty text settles nothing.
	EXPECT_EQ(FindActorByLabelOrSelection(FString()), nullptr);
	// With exactly one actor selected, the same empty text now settles on that actor.
	GEditor->SelectNone(false, true);
	GEditor->SelectActor(Labelled, true, false);
	EXPECT_EQ(FindActorByLabelOrSelection(FString()), Labelled);
}

TEST_F(LevelTools, RecordsReportRootTransformsAndEditorHiding)
{
	// Compared as a whole, so this fixes the members of an actor record: id is the object name,
	// label the display name, and ok is appended last.
	EXPECT_EQ(Call("get_actor_transform", {{"actor", "Logic"}}),
		(json{{"id", "Actor_0"},
			{"label", "Logic"},
			{"class", "Actor"},
			{"location", {{"x", 0}, {"y", 0}, {"z", 0}}},
			{"rotation", {{"x", 0}, {"y", 0}, {"z", 0}}},
			{"hidden", false},
			{"ok", true}}));
	const json Crate = Call("get_actor_transform", {{"actor", "Crate"}});
	EXPECT_NEAR(Crate["rotation"]["z"].get<double>(), 90.0, 1e-9);
	EXPECT_NEAR(Crate["rotation"]["x"].get<double>(), 0.0, 1e-9);
	EXPECT_NEAR(Crate["rotation"]["y"].get<double>(), 0.0, 1e-9);
	EXPECT_EQ(Crate["class"], "StaticMeshActor");
	// A hidden actor can still be addressed directly; hiding shows in the record and does not make
	// the lookup fail.
	EXPECT_EQ(Call("get_actor_transform", {{"actor", "Ghostly"}})["hidden"], true);
	// A Blueprint actor reports its generated class, which Unreal names after the Blueprint with
	// _C at the end.
	EXPECT_EQ(Call("get_actor_transform", {{"actor", "Lamp"}})["class"], "BP_Lamp_C");
}

TEST_F(LevelTools, InspectionToolsCountEverythingButListOnlyWhatTheViewportShows)
{
	const json Ping = Call("ping_editor");
	EXPECT_EQ(Ping["engine"], "5.8.0-0+++UE5+Release-5.8");
	EXPECT_EQ(Ping["map"], "CorvantisTestLevel");
	EXPECT_EQ(Ping["editor"], true);

	const json Summary = Call("get_level_summary");
	// Counts with the same kind of walk over the world, so the expected totals follow the fixture
	// level and need no fixed number here.
	int32 Walked = 0;
	for (TActorIterator<AActor> It(World()); It; ++It)
		++Walked;
	EXPECT_EQ(Summary["actor_count"], Walked); // world settings, hidden and preview actors included
	EXPECT_EQ(Summary["selection"]["count"], 2);
	EXPECT_EQ(Summary["selection"]["actors"][0]["label"], "Sel_0");
	EXPECT_EQ(Summary["selection"]["ok"], true);

	const json Visible = Call("get_visible_actors");
	for (const json& Record : Visible["actors"])
	{
		EXPECT_NE(Record["label"], "Ghostly");
		EXPECT_NE(Record["label"], "DragPreview");
		EXPECT_NE(Record["class"], "WorldSettings");
	}
	// The three left out are the ones the loop looks for: the hidden Ghostly, the drag preview and
	// the world settings. An actor added to the fixture that the viewport does not show changes
	// this difference.
	EXPECT_EQ(Visible["count"], Walked - 3);

	FString Error;
	// Loading this fixture replaces the level. Of its 350 actors 200 are listed, so count is the
	// number of records returned and not the number of visible actors in the level.
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"actors": [{"asset": "/Game/SM_Rock", "label": "Many", "count": 350}]})"), Error));
	EXPECT_EQ(Call("get_visible_actors")["count"], 200);

	// The selection is emptied before the editor stops, which the summary below expects.
	// Inspection tools answer with empty values and ok true while there is no editor, unlike the
	// changing tools, which refuse with no_editor.
	GEditor->SelectNone(false, true);
	UE::StandIn::StopEditor();
	EXPECT_EQ(Call("get_level_summary"),
		(json{{"map", ""}, {"actor_count", 0}, {"selection", {{"actors", json::array()}, {"count", 0}, {"ok", true}}}, {"ok", true}}));
	EXPECT_EQ(Call("ping_editor")["editor"], false);
	UE::StandIn::StartEditor();
}

TEST(ActorIterator, RefusesANullWorldAsTheEngineDoes)
{
	// In the threadsafe style googletest runs the death test in a freshly started copy of the test
	// program, so threads already running in this process cannot disturb it.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH({ TActorIterator<AActor> It(nullptr); }, "Assertion failed: World");
}

TEST_F(LevelTools, InspectionToolsAnswerEmptyWhileTheEditorHasNoWorld)
{
	// Kept because World() reads the editor's context and would return null once the world is
	// cleared, leaving nothing to restore.
	UWorld* Loaded = World();
	GEditor->GetEditorWorldContext().SetCurrentWorld(nullptr);
	// The three calls run while there is no world, and their answers are checked after it is back,
	// so the checks themselves do not depend on the cleared state.
	const json Visible = Call("get_visible_actors");
	const json Summary = Call("get_level_summary");
	const json Ping = Call("ping_editor");
	GEditor->GetEditorWorldContext().SetCurrentWorld(Loaded);

	EXPECT_EQ(Visible, (json{{"actors", json::array()}, {"count", 0}, {"ok", true}}));
	EXPECT_EQ(Summary["map"], "");
	EXPECT_EQ(Summary["actor_count"], 0);
	EXPECT_EQ(Summary["selection"]["count"], 2); // the selection belongs to the editor, not the world
	EXPECT_EQ(Ping["map"], "");
	EXPECT_EQ(Ping["editor"], true);
}

TEST_F(LevelTools, SingleActorToolsAnswerTheirResultsAndTexts)
{
	// Two selected and no actor named: nothing is settled.
	EXPECT_EQ(Call("translate_actor", {{"dx", 5}}), LevelToolError("not_found", NotFoundText));
	// One selected actor is enough to stand in for a missing "actor" argument; the same kind of
	// call was refused above with two selected.
	Select({"Crate"});
	const json Moved = Call("translate_actor", {{"dz", 100}});
	EXPECT_EQ(Moved["label"], "Crate");
	// Crate starts at (-500, 300, 0), so dz 100 changes z alone. The delta reports the parts that
	// were not sent as 0.
	EXPECT_EQ(Moved["location"], (json{{"x", -500}, {"y", 300}, {"z", 100}}));
	EXPECT_EQ(Moved["delta"], (json{{"x", 0}, {"y", 0}, {"z", 100}}));

	const json Hidden = Call("set_actor_visibility", {{"actor", "Crate"}, {"visible", false}});
	EXPECT_EQ(Hidden["hidden"], true);
	EXPECT_EQ(Hidden["visible"], false);
	// A missing "visible" means true, so this call shows the actor that the previous one hid.
	EXPECT_EQ(Call("set_actor_visibility", {{"actor", "Crate"}})["hidden"], false);

	// Target stands at x 1000, as the aimed camera below confirms: 400 cm back from it is x 600.
	// Each viewport camera must end up on the near side of that.
	const json Focus = Call("focus_actor", {{"actor", "Target"}});
	EXPECT_EQ(Focus["label"], "Target");
	for (const FStandInViewportCamera& Camera : GEditor->StandInGetViewportCameras())
		EXPECT_LT(Camera.Location.X, 1000.0);

	// With nothing selected the camera looks along X from the origin.
	GEditor->SelectNone(false, true);
	// Without arguments the camera gets the default label, an eye height of 160 and a downward
	// tilt of 10 degrees. In the rotation, y is the pitch and negative means looking down.
	const json Plain = Call("create_camera");
	EXPECT_EQ(Plain["label"], "CorvantisCam");
	EXPECT_EQ(Plain["class"], "CameraActor");
	EXPECT_EQ(Plain["location"], (json{{"x", 0}, {"y", 0}, {"z", 160}}));
	EXPECT_NEAR(Plain["rotation"]["y"].get<double>(), -10.0, 1e-9);
	// The new camera becomes the selection. A following create_camera without a new selection
	// would therefore aim at this camera.
	EXPECT_EQ(Call("get_selection")["actors"][0]["id"], Plain["id"]);

	// Aimed at the one selected actor, 400 cm back and eye_z up.
	Select({"Target"});
	const json Aimed = Call("create_camera", {{"name", "Shot"}, {"eye_z", 160}});
	EXPECT_EQ(Aimed["label"], "Shot");
	EXPECT_EQ(Aimed["location"], (json{{"x", 600}, {"y", 0}, {"z", 160}}));
	// The eye is 160 up and 400 back from the target, so the pitch is minus the angle of that
	// triangle, about -21.8 degrees. Target lies straight ahead along X, so yaw stays 0.
	EXPECT_NEAR(Aimed["rotation"]["y"].get<double>(), -std::atan2(160.0, 400.0) * 180.0 / 3.14159265358979323846, 1e-9);
	EXPECT_NEAR(Aimed["rotation"]["z"].get<double>(), 0.0, 1e-9);

	// The refusal is tied to the camera class, which makes the spawn itself fail and reaches the
	// error path that a normal level does not.
	World()->StandInSetSpawnRefused(ACameraActor::StaticClass(), true);
	EXPECT_EQ(Call("create_camera"), LevelToolError("spawn_failed", "Could not spawn a camera actor."));
}

// The tools that take single values read them as the dispatcher always has: "actor" and "name" as
// sent, numbers from numeric texts too, and only a JSON number as eye_z.
TEST_F(LevelTools, SingleActorToolsReadTheirArgumentsAsBefore)
{
	// One call and the one member of its answer that shows how the argument was read; the rest of
	// the answer is not compared.
	struct FCase
	{
		const char* Tool;
		json Arguments;
		const char* Member;
		json Expected;
	};
	// Worth noting in these rows: "7.5" counts as 7.5, while "east" and null count as 0. For
	// "visible" the text "no" means false, but an array falls back to the default true. A textual
	// eye_z is ignored, so the camera stays at 160.
	const std::vector<FCase> Cases = {
		{"translate_actor", {{"actor", "Crate"}, {"dx", 5}, {"dy", "7.5"}}, "delta", {{"x", 5}, {"y", 7.5}, {"z", 0}}},
		{"translate_actor", {{"actor", "Crate"}, {"dx", "east"}, {"dz", nullptr}}, "delta", {{"x", 0}, {"y", 0}, {"z", 0}}},
		{"set_actor_visibility", {{"actor", "Crate"}}, "visible", true},
		{"set_actor_visibility", {{"actor", "Crate"}, {"visible", false}}, "visible", false},
		{"set_actor_visibility", {{"actor", "Crate"}, {"visible", "no"}}, "visible", false},
		{"set_actor_visibility", {{"actor", "Crate"}, {"visible", {true}}}, "visible", true},
		{"create_camera", {{"eye_z", "300"}}, "location", {{"x", 0}, {"y", 0}, {"z", 160}}},
		{"create_camera", {{"eye_z", 300}}, "location", {{"x", 0}, {"y", 0}, {"z", 300}}},
	};
	// The expected camera positions are those for an empty selection, and create_camera selects
	// what it makes. The selection is therefore cleared here and again after each case; otherwise
	// the last row would aim at the camera from the row before.
	GEditor->SelectNone(false, true);
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(std::string(C.Tool) + " " + C.Arguments.dump());
		const json Result = Call(C.Tool, C.Arguments);
		EXPECT_EQ(Result[C.Member], C.Expected);
		GEditor->SelectNone(false, true);
	}
	// "actor" is looked up as sent: blanks around a label are part of what is looked for.
	EXPECT_EQ(Call("translate_actor", {{"actor", " Crate "}, {"dx", 5}}), LevelToolError("not_found", NotFoundText));
	EXPECT_EQ(Call("set_actor_visibility", {{"actor", " "}}), LevelToolError("not_found", NotFoundText));
	// A name is passed on untrimmed: the label is whatever the editor makes of it. It trims " Cam ",
	// and refuses a blank one, so the camera keeps the label it was spawned with instead of the default.
	EXPECT_EQ(Call("create_camera", {{"name", "Cam2"}})["label"], "Cam2");
	EXPECT_EQ(Call("create_camera", {{"name", " Cam "}})["label"], "Cam");
	EXPECT_NE(Call("create_camera", {{"name", "   "}})["label"], "CorvantisCam");
}

TEST_F(LevelTools, DuplicateGivesTheCopyOrSaysWhatToDo)
{
	const json Copy = Call("duplicate_actor", {{"actor", "Target"}});
	EXPECT_EQ(Copy["source"]["label"], "Target");
	// The copy's label is numbered from the source's. Its record appears twice, under "duplicate"
	// and at the top level, so callers that read a plain actor record find the new actor and not
	// the source.
	EXPECT_EQ(Copy["duplicate"]["label"], "Target2");
	EXPECT_EQ(Copy["label"], "Target2");
	EXPECT_NE(Copy["duplicate"]["id"], Copy["source"]["id"]);
	EXPECT_EQ(Call("get_selection")["actors"][0]["id"], Copy["duplicate"]["id"]);

	// An actor the editor cannot copy (no class to make it from) leaves no undo step behind, and the
	// selection is the user's again.
	Select({"Crate", "Target"});
	// Undo count and level text are taken before the class is removed, as the state the failed
	// call must leave.
	const int32 Steps = UE::StandIn::GetUndoCount();
	const std::string Before = Level();
	AActor* Odd = Find("Logic");
	Odd->StandInSetClass(nullptr);
	const json Failed = Call("duplicate_actor", {{"actor", "Logic"}});
	EXPECT_EQ(Failed["ok"], false);
	EXPECT_EQ(Failed["code"], "duplicate_failed");
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps);
	const json Selection = Call("get_selection");
	// ASSERT and not EXPECT, because the next two lines index into the array and must not run on a
	// shorter one. The order is that of the Select call above.
	ASSERT_EQ(Selection["count"], 2);
	EXPECT_EQ(Selection["actors"][0]["label"], "Crate");
	EXPECT_EQ(Selection["actors"][1]["label"], "Target");
	// The class is put back before the texts are compared, so that the test's own change cannot
	// show up as something the tool left behind.
	Odd->StandInSetClass(AActor::StaticClass());
	EXPECT_EQ(Level(), Before);
}

// Switches off duplicating and deleting and lowers the batch limit to 5.
class LockedLevelTools : public LevelTools
{
protected:
	void SetUp() override { StartWith("bAllowDuplicate=False\nbAllowDelete=False\nbAllowPython=False\nMaxBatchItems=5\n"); }
};

TEST_F(LockedLevelTools, SwitchedOffToolsRefuseBeforeAnythingElse)
{
	// No actor is called Nobody, so this would be not_found if the lookup ran first. The answer
	// shows that the setting is checked before the arguments are.
	EXPECT_EQ(Call("duplicate_actor", {{"actor", "Nobody"}}), LevelToolError("forbidden", "duplicate_actor is disabled in Corvantis plugin settings."));
	UEditorEngine* Editor = GEditor;
	GEditor = nullptr;
	EXPECT_EQ(Call("delete_actors", {{"actors", {"Target"}}}), LevelToolError("forbidden", "delete_actors is disabled in Corvantis plugin settings."));
	EXPECT_EQ(Call("duplicate_actor", {{"actor", "Target"}}), LevelToolError("forbidden", "duplicate_actor is disabled in Corvantis plugin settings."));
	// Python switched off is forbidden, not unavailable, whatever the code.
	const json Python = LevelToolError("forbidden", "execute_python is disabled in Project Settings > Plugins > Corvantis (Allow Python).");
	EXPECT_EQ(Call("execute_python", {{"code", "print(1)"}}), Python);
	EXPECT_EQ(Call("execute_python"), Python);
	GEditor = Editor;
	EXPECT_EQ(Call("execute_python", {{"code", "print(1)"}}), Python);
}

TEST_F(LevelTools, DuplicateRefusesAnEditorThatIsNotTheLevelEditorBeforeTouchingTheSelection)
{
	// With the proper level editor in place the lookup gets its turn, which shows that the refusal
	// below comes from the kind of editor and not from the tool being off.
	EXPECT_EQ(Call("duplicate_actor", {{"actor", "Nobody"}}), LevelToolError("not_found", NotFoundText));
	UEditorEngine* LevelEditor = GEditor;
	// A bare UEditorEngine is an editor but not the level editor that duplication needs. It is
	// given the same world, so that Target can be found and the refusal cannot be blamed on a
	// missing level.
	UEditorEngine Plain;
	Plain.GetEditorWorldContext().SetCurrentWorld(World());
	GEditor = &Plain;
	const int32 Steps = UE::StandIn::GetUndoCount();
	EXPECT_EQ(Call("duplicate_actor", {{"actor", "Target"}}), LevelToolError("no_editor", "Unreal Editor is not ready."));
	// The tool selects the source before it copies, so an untouched selection shows that the
	// editor was checked first.
	EXPECT_EQ(Utf8(Cast<AActor>(GEditor->GetSelectedActors()->GetSelectedObject(0))->GetActorLabel()), "Sel_0");
	EXPECT_EQ(GEditor->GetSelectedActors()->Num(), 2);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps);
	// Plain is a local object, so GEditor has to point back to the real editor before this
	// function returns.
	GEditor = LevelEditor;
}

TEST_F(LevelTools, FindActorsFiltersAndPages)
{
	// The limit is above the number of actors in the fixture, so a single page holds them all and
	// count equals total. The total then serves as the reference for the page checks below.
	const json All = Call("find_actors", {{"limit", 1000}});
	const int Total = All["total"];
	EXPECT_EQ(All["count"], Total);
	for (const json& Record : All["actors"])
	{
		EXPECT_NE(Record["class"], "WorldSettings");
		EXPECT_NE(Record["label"], "DragPreview");
	}
	// The smallest page is one record, so a limit of 0 is raised to 1.
	EXPECT_EQ(Call("find_actors", {{"limit", 0}})["count"], 1);
	// 1e12 does not fit an int32 and ends at the smallest page, not at the largest one. A limit
	// with a fraction is truncated, so 2.9 gives 2.
	EXPECT_EQ(Call("find_actors", {{"limit", 1e12}})["count"], 1);
	EXPECT_EQ(Call("find_actors", {{"limit", 2.9}})["count"], 2);
	// An offset past the end is an empty page and not an error. The total still counts all
	// matches, so a caller can tell that it paged too far.
	const json Past = Call("find_actors", {{"offset", 9999}});
	EXPECT_EQ(Past["count"], 0);
	EXPECT_EQ(Past["has_more"], false);
	EXPECT_EQ(Past["total"], Total);
	// A negative offset does not fail; the call still returns a full page of two.
	const json Page = Call("find_actors", {{"limit", 2}, {"offset", -5}});
	EXPECT_EQ(Page["count"], 2);
	EXPECT_EQ(Page["has_more"], true);

	// Filters are combined, ignore letter case, and the name filter is trimmed first: the folder
	// is "Trash" and the labels begin with "Junk".
	const json Junk = Call("find_actors", {{"folder", "trash"}, {"name_contains", " JUNK "}});
	EXPECT_EQ(Junk["total"], 3);
	EXPECT_EQ(Call("find_actors", {{"class_name", "mesh"}})["total"], Call("find_actors", {{"class_name", "StaticMeshActor"}})["total"]);
	EXPECT_EQ(Call("find_actors", {{"class_name", "camera"}})["actors"][0]["label"], "SubCam");
	EXPECT_EQ(Call("find_actors", {{"name_contains", "ghost"}})["total"], 1); // hidden actors match
}

TEST_F(LevelTools, DeleteActorsCountsMissesAndDeletesEachActorOnce)
{
	EXPECT_EQ(Call("delete_actors"), LevelToolError("bad_request", "Give actors (labels or ids) and/or a folder to delete."));
	// The level has a Ghostly but no Ghost. Deleting matches whole labels or ids, unlike the name
	// filter of find_actors, where "ghost" does find Ghostly.
	EXPECT_EQ(Call("delete_actors", {{"actors", {"Ghost"}}}),
		(json{{"ok", false},
			{"code", "not_found"},
			{"message", "Nothing matched, so nothing was deleted."},
			{"errors", {{{"item", 0}, {"message", "no actor matched Ghost"}}}}}));

	const std::string Id = Call("get_actor_transform", {{"actor", "Junk_0"}})["id"];
	// Junk_0 is matched three times here, by id, by label and through its folder, yet it is
	// deleted once. The number, the empty object and the blank text are passed over and do not
	// count as missing. The folder brings the total to 3.
	const json Once = Call("delete_actors", {{"actors", {Id, "junk_0", 7, json::object(), "  "}}, {"folder", "Trash"}});
	EXPECT_EQ(Once, (json{{"deleted", 3}, {"missing", 0}, {"ok", true}}));

	// Fifteen misses against a list of ten errors: "missing" keeps the true number while "errors"
	// stops after item 9. Target comes last, so it also shows that the misses do not end the call.
	json Entries = json::array();
	for (int I = 0; I < 15; ++I)
		Entries.push_back("Nobody" + std::to_string(I));
	Entries.push_back("Target");
	const json Mixed = Call("delete_actors", {{"actors", Entries}});
	EXPECT_EQ(Mixed["deleted"], 1);
	EXPECT_EQ(Mixed["missing"], 15);
	EXPECT_EQ(Mixed["errors"].size(), 10u);
	EXPECT_EQ(Mixed["errors"][9], (json{{"item", 9}, {"message", "no actor matched Nobody9"}}));

	// The actor is matched but the editor will not destroy it. With nothing deleted the call is an
	// error, and it must not leave an empty undo step behind.
	Find("Crate")->StandInSetRefuseDestroy(true);
	const int32 Steps = UE::StandIn::GetUndoCount();
	EXPECT_EQ(Call("delete_actors", {{"actors", {"Crate"}}}), LevelToolError("delete_failed", "The matching actors could not be deleted."));
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps);

	UE::StandIn::StopEditor();
	EXPECT_EQ(Call("delete_actors", {{"actors", {"Crate"}}}), LevelToolError("no_editor", "Unreal Editor is not ready."));
	UE::StandIn::StartEditor();
}

TEST_F(LevelTools, DeleteActorsReportsActorsTheEditorKeeps)
{
	// Two actors share one object name in different levels; one actor in the folder cannot be deleted.
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"actors": [
		{"asset": "/Game/SM_Rock", "label": "Pile", "count": 2, "folder": "Pile", "location": [0, 3000, 0], "step": [100, 0, 0]},
		{"asset": "/Game/SM_Rock", "label": "Stuck", "folder": "Pile/Deep", "refuse_destroy": true},
		{"asset": "/Game/SM_Rock", "label": "TwinA", "name": "Twin", "folder": "Pile"},
		{"asset": "/Game/SM_Rock", "label": "TwinB", "name": "Twin", "folder": "Pile", "level": "Annex"}]})"),
		Error))
		<< Utf8(Error);
	const std::string Before = Level();
	const int32 Steps = UE::StandIn::GetUndoCount();

	// Matched are Pile_0, Pile_1, both twins, and Stuck, whose folder lies below Pile; Stuck is
	// matched by its label as well. Four go and Stuck stays, so deleted is 4 and failed is 1. The
	// twins show that actors are told apart by identity, not by object name.
	const json Partial = Call("delete_actors", {{"actors", {"Ghost", "Stuck"}}, {"folder", "Pile"}});
	EXPECT_EQ(Partial,
		(json{{"deleted", 4},
			{"missing", 1},
			{"failed", 1},
			{"state", "partial"},
			{"errors", {{{"item", 0}, {"message", "no actor matched Ghost"}}, {{"item", 1}, {"message", "could not delete Stuck"}}}},
			{"ok", true}}));
	const json Left = Call("find_actors", {{"folder", "Pile"}});
	EXPECT_EQ(Left["total"], 1);
	EXPECT_EQ(Left["actors"][0]["label"], "Stuck");
	for (const char* Gone : {"Pile_0", "Pile_1", "TwinA", "TwinB"})
		EXPECT_EQ(Find(Gone), nullptr) << Gone;
	// A partly successful delete is one step like any other. Undoing it here also refills the
	// folder for the call that follows.
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 1);
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Level(), Before);

	// From the folder alone, the kept actor has no entry of its own.
	const json FolderOnly = Call("delete_actors", {{"folder", "Pile"}});
	EXPECT_EQ(FolderOnly["failed"], 1);
	EXPECT_EQ(FolderOnly["state"], "partial");
	// Item -1 marks an error that belongs to no entry of the request, since the actor came from
	// the folder. In the earlier call Stuck was named, so its error carried item 1.
	EXPECT_EQ(FolderOnly["errors"], (json{{{"item", -1}, {"message", "could not delete Stuck"}}}));
}

TEST_F(LockedLevelTools, BatchLimitsRefuseTheWholeCall)
{
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"actors": [{"asset": "/Game/SM_Rock", "label": "Heap", "count": 6, "folder": "Heap"}]})"), Error));
	// Deleting is off here; the limit itself is read the same way by every batch tool.
	EXPECT_EQ(Call("set_transforms",
				  {{"items", json::array({{{"actor", "a"}}, {{"actor", "b"}}, {{"actor", "c"}}, {{"actor", "d"}}, {{"actor", "e"}}, {{"actor", "f"}}})}}),
		::LevelToolError("too_many", "6 items sent; the limit is 5 per call."));
	// The limit applies to the sum over the items: each grid of 3 would fit within 5, but together
	// they make 6.
	EXPECT_EQ(Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"count_x", 3}}, {{"asset", "SM_Rock"}, {"count_x", 3}}}}}),
		::LevelToolError("too_many", "This call would create 6 actors; the limit is 5 per call. Split it into smaller calls."));
	json Points = json::array();
	for (int I = 0; I < 6; ++I)
		Points.push_back({{"x", I}, {"y", 0}});
	EXPECT_EQ(Call("get_ground_heights", {{"points", Points}}), ::LevelToolError("too_many", "6 points requested; the limit is 5 per call."));
}

TEST_F(LevelTools, AFixtureWithoutAViewportLeavesNoCameraBehind)
{
	FString Error;
	// Rotation in the fixture file is given as pitch, yaw, roll, and loading it creates the
	// viewport client behind the global pointer.
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"viewport": {"location": [100, 200, 300], "rotation": [-10, 45, 0]}})"), Error)) << Utf8(Error);
	ASSERT_NE(GCurrentLevelEditingViewportClient, nullptr);
	EXPECT_EQ(GCurrentLevelEditingViewportClient->GetViewLocation(), FVector(100, 200, 300));
	// Loading a level without a viewport entry must clear the global pointer; otherwise the camera
	// of an earlier fixture would influence the tests after it.
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"actors": []})"), Error)) << Utf8(Error);
	EXPECT_EQ(GCurrentLevelEditingViewportClient, nullptr);
}

// Lowers the batch limit while deleting stays allowed, so that delete_actors gets as far as the
// limit check. LockedLevelTools refuses before that point.
class DeleteLimit : public LevelTools
{
protected:
	void SetUp() override { StartWith("MaxBatchItems=5\n"); }
};

TEST_F(DeleteLimit, TooManyMatchesDeleteNothing)
{
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixture(TEXT(R"({"actors": [{"asset": "/Game/SM_Rock", "label": "Heap", "count": 6, "folder": "Heap"}]})"), Error));
	const std::string Before = Level();
	// The limit counts matched actors, so the unmatched Ghost does not add to the 6. The check
	// comes before the first deletion, and the call does not delete a first batch of five.
	EXPECT_EQ(Call("delete_actors", {{"folder", "Heap"}, {"actors", {"Ghost"}}}),
		::LevelToolError("too_many", "6 actors matched; the limit is 5 per call. Narrow it or delete in parts."));
	EXPECT_EQ(Level(), Before);
}

TEST_F(LevelTools, SpawnActorsLaysOutGridsRowByRowWithNumberedLabels)
{
	// Three columns by two rows, with x running fastest: the first row is x 0, 100, 200 at y 5000,
	// the second the same x values at y 5200.
	const json Result =
		Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"count_x", 3}, {"count_y", 2}, {"step_x", 100}, {"step_y", 200}, {"x", 0}, {"y", 5000}}}}});
	EXPECT_EQ(Result["created"], 6);
	EXPECT_EQ(Result["failed"], 0);
	EXPECT_EQ(Result["state"], "completed");
	EXPECT_EQ(Result["folder"], "Corvantis");
	// The sample stops at five labels although six actors were made; "ids" lists all of them, in
	// the order of creation.
	EXPECT_EQ(Result["sample"], (json{"SM_Rock_001", "SM_Rock_002", "SM_Rock_003", "SM_Rock_004", "SM_Rock_005"}));
	const double Expected[6][2] = {{0, 5000}, {100, 5000}, {200, 5000}, {0, 5200}, {100, 5200}, {200, 5200}};
	for (int I = 0; I < 6; ++I)
	{
		// The ids in the answer must work as the "actor" argument of other tools, which this call
		// checks along with position and label.
		const json Record = Call("get_actor_transform", {{"actor", Result["ids"][I]}});
		EXPECT_EQ(Record["location"], (json{{"x", Expected[I][0]}, {"y", Expected[I][1]}, {"z", 0}})) << I;
		EXPECT_EQ(Record["label"], "SM_Rock_00" + std::to_string(I + 1));
	}
	EXPECT_EQ(Call("find_actors", {{"folder", "Corvantis"}})["total"], 6);

	const json Labels = Call("spawn_actors",
		{{"items",
			{{{"asset", "SM_Rock"}, {"label", "Tree"}, {"count_x", 3}},
				{{"asset", "SM_Rock"}, {"label", "Gate"}},
				{{"asset", "SM_Rock"}, {"label", "Gate"}},
				{{"asset", "SM_Rock"}, {"label", "Door"}, {"count_x", 2}}}}});
	// Tree_002 is already in the fixture level, so the three trees get 001, 003 and 004. A single
	// copy takes its label bare, and the second Gate is numbered. The seven actors include two
	// doors, which fall beyond the sample, so Door_002 is found as id 6.
	EXPECT_EQ(Labels["sample"], (json{"Tree_001", "Tree_003", "Tree_004", "Gate", "Gate_001"}));
	EXPECT_EQ(Call("get_actor_transform", {{"actor", Labels["ids"][6]}})["label"], "Door_002");
}

TEST_F(LevelTools, SpawnActorsDrawsTheSameLayoutAsTheEngineGeneratorForASeed)
{
	// The scale bounds are given in reverse, 1.2 then 0.8, and the expected values below take 0.8
	// as the lower one. The missing jitter-free case does not matter here, because each random
	// part of an item is switched on.
	const json Item = {{"assets", {"SM_Rock", "/Game/Shapes/SM_CubeBottom", "Kits/City/Props/SM_Bin"}},
		{"count_x", 4},
		{"count_y", 3},
		{"step_x", 300},
		{"step_y", 300},
		{"x", 10000},
		{"jitter", 25.3},
		{"scale_min", 1.2},
		{"scale_max", 0.8},
		{"yaw_snap", 90},
		{"random_yaw", true},
		{"yaw", 5},
		{"seed", 77}};
	const json Result = Call("spawn_actors", {{"items", {Item}}});
	ASSERT_EQ(Result["created"], 12);
	const char* Names[3] = {"SM_Rock", "SM_CubeBottom", "SM_Bin"};
	// Replays the tool's draws from the same seed. Each copy uses five, in this order: asset, x
	// jitter, y jitter, scale, yaw. Adding, dropping or reordering a draw in the tool would change
	// all layouts made from a seed.
	FReferenceStream Stream(77);
	int Index = 0;
	for (int Row = 0; Row < 3; ++Row)
	{
		for (int Column = 0; Column < 4; ++Column, ++Index)
		{
			// Scaling a draw below 1 by the number of assets gives an index from 0 to 2: a draw of
			// 0.5 gives 1.5 and picks index 1.
			const int Pick = (int)(Stream.Draw() * 3.0f);
			const float H = 25.3f;
			// The jitter is worked out in float and widened afterwards, as the comparison to 1e-9
			// requires; the same sum in double would differ by more than that. It ranges from
			// -25.3 up to 25.3.
			const double X = 10000.0 + Column * 300.0 + (double)(-H + Stream.Draw() * (2.0f * H));
			const double Y = Row * 300.0 + (double)(-H + Stream.Draw() * (2.0f * H));
			const float S = 0.8f + Stream.Draw() * (1.2f - 0.8f);
			// A snap of 90 leaves four directions. A draw of 0.6 gives floor(2.4) = 2, so the copy
			// turns by 180 on top of the base yaw of 5.
			const double Yaw = 5.0 + std::floor(Stream.Draw() * 4.0f) * 90.0;
			AActor* Actor = FindActorByNameOrLabel(World(), FString(Result["ids"][Index].get<std::string>().c_str()));
			ASSERT_NE(Actor, nullptr);
			// No label was given, so each copy is named after the asset it drew, which makes the
			// pick visible.
			EXPECT_TRUE(Actor->GetActorLabel().StartsWith(FString(Names[Pick]))) << Index;
			EXPECT_NEAR(Actor->GetActorLocation().X, X, 1e-9);
			EXPECT_NEAR(Actor->GetActorLocation().Y, Y, 1e-9);
			EXPECT_NEAR(Actor->GetActorScale3D().Z, (double)S, 1e-12);
			// Compares angles modulo a full turn: an expected 185 may come back as -175, and the
			// remainder of their difference of -360 is 0.
			EXPECT_NEAR(std::remainder(Actor->GetActorRotation().Yaw - Yaw, 360.0), 0.0, 1e-9);
		}
	}
	// Same seed, same layout; another seed, another one.
	const json Again = Call("spawn_actors", {{"items", {Item}}});
	// The grid itself stays the same with another seed, so the difference must come from the
	// draws.
	json Reseeded = Item;
	Reseeded["seed"] = 78;
	const json Other = Call("spawn_actors", {{"items", {Reseeded}}});
	// All twelve positions must repeat for the same seed, but for the other seed one difference is
	// enough, as single draws could coincide.
	int Same = 0, Differ = 0;
	for (int I = 0; I < 12; ++I)
	{
		const FVector A = Find(Result["ids"][I].get<std::string>().c_str())->GetActorLocation();
		Same += A == Find(Again["ids"][I].get<std::string>().c_str())->GetActorLocation();
		Differ += !(A == Find(Other["ids"][I].get<std::string>().c_str())->GetActorLocation());
	}
	EXPECT_EQ(Same, 12);
	EXPECT_GT(Differ, 0);
}

TEST_F(LevelTools, SpawnActorsRestsCopiesOnTheGroundWithoutStackingThem)
{
	// The platform's top is at 100; a 100 cm cube with its pivot at its centre rests 50 above it.
	const json Result = Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"x", 1000}, {"y", 1000}, {"count_x", 2}, {"ground", true}, {"sz", 2}}}}});
	// Doubling sz doubles the distance from pivot to bottom from 50 to 100, so both copies belong
	// at 200. A copy that took its sibling for the ground would come out higher.
	for (const json& Id : Result["ids"])
	{
		EXPECT_DOUBLE_EQ(Find(Id.get<std::string>().c_str())->GetActorLocation().Z, 100.0 + 2 * 50.0);
	}
	// Off the floor nothing is hit: z plus sz times the pivot-to-bottom distance.
	const json Off = Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"x", 90000}, {"z", 7}, {"ground", true}}}}});
	// No ground lies below, so the copy rests on the given z: 7 + 1 * 50 = 57.
	EXPECT_DOUBLE_EQ(Find(Off["ids"][0].get<std::string>().c_str())->GetActorLocation().Z, 57.0);
}

TEST_F(LevelTools, SpawnActorsTakesOnlyJsonBooleansAsSwitches)
{
	// A number or a text is not a boolean: the switch keeps its default (off). SM_Rock's pivot sits
	// 50 cm above its bottom and the open floor is at 0, so resting on the ground gives 50. Each copy
	// gets a spot of its own so that no earlier copy lies under it.
	const std::vector<std::pair<json, FVector>> Cases = {
		{{{"ground", 1}, {"z", 3}}, FVector(3, 7, 0)},
		{{{"ground", "yes"}, {"z", 3}}, FVector(3, 7, 0)},
		{{{"ground", true}, {"z", 3}}, FVector(50, 7, 0)},
		{{{"random_yaw", 1}, {"yaw", 7}}, FVector(0, 7, 0)},
		{{{"random_yaw", "true"}, {"yaw", 7}}, FVector(0, 7, 0)},
	};
	// X is raised by 300 before each use, so the five copies stand at -500, -200, 100, 400 and
	// 700.
	double X = -800;
	for (const auto& [Switches, Expected] : Cases)
	{
		// The base item has yaw 7, and update() lays the switches of the case over it. The
		// expected FVector is just a pair here: its X is the height and its Y the yaw.
		json Item = {{"asset", "SM_Rock"}, {"x", X += 300}, {"y", 1800}, {"yaw", 7}};
		Item.update(Switches);
		const json Result = Call("spawn_actors", {{"items", {Item}}});
		ASSERT_EQ(Result["created"], 1) << Item.dump();
		AActor* Actor = Find(Result["ids"][0].get<std::string>().c_str());
		EXPECT_DOUBLE_EQ(Actor->GetActorLocation().Z, Expected.X) << Item.dump();
		EXPECT_NEAR(Actor->GetActorRotation().Yaw, Expected.Y, 1e-9) << Item.dump();
	}
	// A real true draws a yaw of its own.
	const json Turned = Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"random_yaw", true}, {"yaw", 7}}}}});
	// The drawn yaw is not known here, so the check is that it differs from the given 7.
	EXPECT_GT(std::abs(Find(Turned["ids"][0].get<std::string>().c_str())->GetActorRotation().Yaw - 7.0), 1e-6);
}

TEST_F(LevelTools, SpawnActorsReportsBadItemsAndRefusals)
{
	// One bad item does not stop the others: the call succeeds with state partial and names the
	// item at fault. The message shows the path in full object form, with the asset name repeated
	// after the dot.
	const json Partial = Call("spawn_actors", {{"items", {{{"asset", "/Game/Nope"}}, {{"asset", "SM_Rock"}, {"x", 3000}}}}});
	EXPECT_EQ(Partial["created"], 1);
	EXPECT_EQ(Partial["failed"], 1);
	EXPECT_EQ(Partial["state"], "partial");
	EXPECT_EQ(Partial["errors"], (json{{{"item", 0}, {"message", "asset not found: /Game/Nope.Nope"}}}));
	EXPECT_EQ(Partial["ok"], true);

	// When all items are invalid the call is an error, with one message per item in request order.
	// A list of assets without any usable text counts as no asset at all.
	const json None = Call("spawn_actors", {{"items", {7, json::object(), {{"asset", "/Game/Materials/M_Stone"}}, {{"assets", {" ", 3}}}}}});
	EXPECT_EQ(None,
		(json{{"ok", false},
			{"code", "bad_request"},
			{"message", "No valid items to place."},
			{"errors",
				{{{"item", 0}, {"message", "item is not an object"}},
					{{"item", 1}, {"message", "asset (or assets) is required"}},
					{{"item", 2}, {"message", "/Game/Materials/M_Stone.M_Stone cannot be placed in a level"}},
					{{"item", 3}, {"message", "asset (or assets) is required"}}}}}));
	EXPECT_EQ(Call("spawn_actors", {{"items", json::array()}}), LevelToolError("bad_request", "items must be a non-empty array."));
	// The reported total is 2000 and not 1e12 + 5000: oversized counts are cut down before they
	// are added up, so the sum cannot overflow and the call is still refused.
	EXPECT_EQ(Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"count_x", 1e12}}, {{"asset", "SM_Rock"}, {"count_x", 5000}}}}}),
		LevelToolError("too_many", "This call would create 2000 actors; the limit is 1000 per call. Split it into smaller calls."));

	const int32 Steps = UE::StandIn::GetUndoCount();
	const std::string Before = Level();
	// The asset exists but the editor will not place it. Three failed copies give one error for
	// their item, and no undo step remains.
	const json Refused = Call("spawn_actors", {{"items", {{{"asset", "Kits/City/Props/SM_Unplaceable"}, {"count_x", 3}}}}});
	EXPECT_EQ(Refused,
		(json{{"ok", false},
			{"code", "spawn_failed"},
			{"message", "No actor could be placed."},
			{"errors", {{{"item", 0}, {"message", "could not place SM_Unplaceable"}}}}}));
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps);
	EXPECT_EQ(Level(), Before);
}

TEST_F(LevelTools, SetTransformsSetsThenAddsEachGivenPart)
{
	// For each part the absolute value is set first and the delta added: x becomes 100 + 10 and
	// yaw 0 + 90. sz overrides the uniform scale on its own axis, giving (2, 2, 1). Parts that
	// were not sent, like y, keep their value. Batch tools also trim the name, unlike
	// translate_actor.
	const json Result = Call("set_transforms",
		{{"items", {{{"actor", "Nobody"}}, {{"actor", " crate "}, {"x", 100}, {"dx", 10}, {"yaw", 0}, {"dyaw", 90}, {"scale", 2}, {"sz", 1}}, 5}}});
	EXPECT_EQ(Result,
		(json{{"updated", 1},
			{"failed", 2},
			{"errors", {{{"item", 0}, {"message", "no actor matched Nobody"}}, {{"item", 2}, {"message", "actor is required"}}}},
			{"ok", true}}));
	AActor* Crate = Find("Crate");
	EXPECT_EQ(Crate->GetActorLocation(), FVector(110, 300, 0));
	EXPECT_NEAR(Crate->GetActorRotation().Yaw, 90.0, 1e-9);
	EXPECT_EQ(Crate->GetActorScale3D(), FVector(2, 2, 1));
	// The code is decided by the outcome: if no item updated an actor the call is an error,
	// whereas one success is enough for ok with the failures listed.
	EXPECT_EQ(Call("set_transforms", {{"items", {{{"actor", "Nobody"}}}}}),
		(json{{"ok", false}, {"code", "not_found"}, {"message", "No actor matched."}, {"errors", {{{"item", 0}, {"message", "no actor matched Nobody"}}}}}));
}

TEST_F(LevelTools, ListAssetsResolvesFoldersFiltersTypesAndPages)
{
	// A relative name may be completed to the one indexed folder that ends with it, and the answer
	// gives the full path that was used.
	const json Relative = Call("list_assets", {{"path", "Props"}});
	EXPECT_EQ(Relative["path"], "/Game/Kits/City/Props");
	EXPECT_EQ(Relative["total"], 3); // the redirector is never listed
	EXPECT_EQ(Relative["assets"][0], (json{{"name", "SM_Bench"}, {"asset", "/Game/Kits/City/Props/SM_Bench.SM_Bench"}, {"class", "StaticMesh"}}));

	// A path that starts at the root is taken literally. Even a single matching folder is offered
	// as a candidate and not used silently.
	EXPECT_EQ(Call("list_assets", {{"path", "/Game/Props"}}),
		(json{{"ok", false},
			{"code", "not_found"},
			{"message", "The exact content path is not indexed. If candidates contains one matching path, retry with it."},
			{"path", "/Game/Props"},
			{"candidates", {"/Game/Kits/City/Props"}}}));
	// Several folders end with this name, one of them in a plugin's content, so the tool lists
	// them and does not choose. The trailing slash is gone from the reported path.
	EXPECT_EQ(Call("list_assets", {{"path", "decor/"}}),
		(json{{"ok", false},
			{"code", "ambiguous_path"},
			{"message", "Multiple content folders match. Ask which candidate to use."},
			{"path", "/Game/decor"},
			{"candidates", {"/Game/Kits/City/Decor", "/Game/Kits/Park/Decor", "/KitPlugin/Decor"}}}));
	EXPECT_EQ(Call("list_assets", {{"path", " Props\\Chairs\\ "}})["path"], "/Game/Props/Chairs");
	// A folder that exists but holds no assets is a normal empty listing, unlike a path that is
	// not indexed.
	EXPECT_EQ(Call("list_assets", {{"path", "/Game/Empty"}}),
		(json{{"path", "/Game/Empty"}, {"total", 0}, {"count", 0}, {"has_more", false}, {"assets", json::array()}, {"ok", true}}));

	// Gathers the distinct classes that a type filter lets through, so the checks below do not
	// depend on how many assets the fixture has.
	auto Classes = [this](const char* Type)
	{
		std::set<std::string> Found;
		const json Listed = Call("list_assets", {{"type", Type}, {"limit", 500}});
		EXPECT_EQ(Listed["ok"], true) << Listed.dump();
		for (const json& Asset : Listed["assets"])
			Found.insert(Asset["class"]);
		return Found;
	};
	// Type is a fixed set of words in any letter case: mesh and model mean the same class, and
	// material includes material instances. A word that is close but unknown, like "meshes",
	// matches nothing and is not an error.
	EXPECT_EQ(Classes("mesh"), (std::set<std::string>{"StaticMesh"}));
	EXPECT_EQ(Classes("MODEL"), (std::set<std::string>{"StaticMesh"}));
	EXPECT_EQ(Classes("material"), (std::set<std::string>{"Material", "MaterialInstanceConstant"}));
	EXPECT_EQ(Classes("bLuePrint"), (std::set<std::string>{"Blueprint"}));
	EXPECT_EQ(Classes("texture"), (std::set<std::string>{"Texture2D"}));
	EXPECT_EQ(Classes("meshes"), (std::set<std::string>{}));
	EXPECT_EQ(Classes("ObjectRedirector"), (std::set<std::string>{}));

	// The limit of 0 is raised to 1 and the offset skips SM_Bench, so the page holds SM_Bin alone
	// and SM_Block is still to come.
	const json Sorted = Call("list_assets", {{"path", "/Game"}, {"limit", 0}, {"offset", 1}, {"name_contains", " sm_b "}});
	EXPECT_EQ(Sorted["total"], 3); // SM_Bench, SM_Bin, SM_Block
	EXPECT_EQ(Sorted["assets"][0]["name"], "SM_Bin");
	EXPECT_EQ(Sorted["has_more"], true);
	EXPECT_EQ(Call("list_assets", {{"path", "/Game"}, {"recursive", false}})["total"], 1);
	EXPECT_EQ(Call("list_assets", {{"offset", 9999}})["has_more"], false);

	// While the registry is still loading, a listing could lack assets, so the tool refuses and
	// does not return a short list.
	UE::StandIn::SetRegistryLoading(true);
	EXPECT_EQ(Call("list_assets"), LevelToolError("scanning", "The editor is still scanning project assets. Try again in a moment."));
	// The flag is switched off again so that later listings are not refused.
	UE::StandIn::SetRegistryLoading(false);
}

TEST_F(LevelTools, DescribeAssetMeasuresSizesAndPivots)
{
	EXPECT_EQ(Call("describe_asset", {{"asset", " SM_Rock "}}),
		(json{{"asset", "/Game/SM_Rock.SM_Rock"},
			{"name", "SM_Rock"},
			{"class", "StaticMesh"},
			{"placeable", true},
			{"size_known", true},
			{"size_cm", {{"x", 100}, {"y", 100}, {"z", 100}}},
			{"pivot_to_bottom_cm", 50},
			{"ok", true}}));
	// A pivot at the base gives exactly 0, in contrast to the centred pivot of SM_Rock.
	EXPECT_EQ(Call("describe_asset", {{"asset", "Shapes/SM_CubeBottom"}})["pivot_to_bottom_cm"], 0);
	// An asset without a size leaves out size_cm and pivot_to_bottom_cm entirely, so a caller must
	// look at size_known before reading them.
	EXPECT_EQ(Call("describe_asset", {{"asset", "/Game/Materials/M_Stone"}}),
		(json{{"asset", "/Game/Materials/M_Stone.M_Stone"},
			{"name", "M_Stone"},
			{"class", "Material"},
			{"placeable", false},
			{"size_known", false},
			{"ok", true}}));
	// The Blueprint's parts: a pole from -20 to 280 and a head of 100 around 330.
	const json Lamp = Call("describe_asset", {{"asset", "/Game/Blueprints/BP_Lamp"}});
	EXPECT_EQ(Lamp["class"], "Blueprint");
	EXPECT_EQ(Lamp["placeable"], true);
	// The head spans 280 to 380 and sits on the pole, so the whole runs from -20 to 380, which is
	// 400 high. The pivot at 0 is 20 above the bottom.
	EXPECT_EQ(Lamp["size_cm"], (json{{"x", 100}, {"y", 100}, {"z", 400}}));
	EXPECT_EQ(Lamp["pivot_to_bottom_cm"], 20);
	// A redirector stands for what it points at.
	EXPECT_EQ(Call("describe_asset", {{"asset", "/Game/Kits/City/Props/SM_OldBench"}})["name"], "SM_Bench");
	// Loading a missing asset normally logs a warning; the count is compared to show that the
	// tool's failed lookup adds none.
	const int32 Warnings = UE::StandIn::GetLoadWarningCount();
	EXPECT_EQ(Call("describe_asset", {{"asset", "Nope/SM_Nope"}}), LevelToolError("not_found", "asset not found: /Game/Nope/SM_Nope.SM_Nope"));
	EXPECT_EQ(UE::StandIn::GetLoadWarningCount(), Warnings); // the lookup is quiet
	EXPECT_EQ(Call("describe_asset", {{"asset", "  "}}), LevelToolError("bad_request", "asset is required (an asset path from list_assets)."));
}

TEST_F(LevelTools, GroundHeightsTraceEveryUsablePoint)
{
	// The entry without y and the bare text are dropped, so three of the five points are counted.
	// The point at x 90000 is off the floor: it stays in the list with hit false and has no z, so
	// a miss cannot be mistaken for height 0.
	const json Result = Call("get_ground_heights", {{"points", {{{"x", 1000}, {"y", 1000}}, {{"x", 5}}, "x", {{"x", 90000}, {"y", 0}}, {{"x", 0}, {"y", 0}}}}});
	EXPECT_EQ(Result,
		(json{{"count", 3},
			{"hits", 2},
			{"points",
				{{{"x", 1000}, {"y", 1000}, {"hit", true}, {"z", 100}},
					{{"x", 90000}, {"y", 0}, {"hit", false}},
					{{"x", 0}, {"y", 0}, {"hit", true}, {"z", 0}}}},
			{"ok", true}}));
	EXPECT_EQ(Call("get_ground_heights", {{"points", json::array()}}), LevelToolError("bad_request", "points must be a non-empty array of {x, y}."));
	UE::StandIn::StopEditor();
	EXPECT_EQ(Call("get_ground_heights", {{"points", {{{"x", 0}, {"y", 0}}}}}), LevelToolError("no_editor", "Unreal Editor is not ready."));
	UE::StandIn::StartEditor();
}

// Every changing tool is one undo step that puts the level back exactly, and redo replays it.
TEST_F(LevelTools, EachChangingCallIsOneUndoStep)
{
	Select({"Target"});
	// The calls build on one another, because each change is redone and stays in the level. For
	// that reason the order matters, and it must match the titles listed at the end.
	const std::vector<std::pair<std::string, json>> Calls = {
		{"translate_actor", {{"actor", "Crate"}, {"dx", 12.5}, {"dz", -3}}},
		{"duplicate_actor", {{"actor", "Lamp"}}},
		{"set_actor_visibility", {{"actor", "Platform"}, {"visible", false}}},
		{"create_camera", {{"name", "Cam"}}},
		{"delete_actors", {{"actors", {"Lamp", "Sel_1"}}, {"folder", "Trash"}}},
		{"spawn_actors",
			{{"items",
				{{{"asset", "SM_Rock"}, {"count_x", 4}, {"ground", true}, {"jitter", 30}},
					{{"asset", "/Game/Blueprints/BP_Lamp"}, {"folder", "Lights/New"}}}}}},
		{"set_transforms", {{"items", {{{"actor", "Crate"}, {"x", 1}, {"yaw", 45}, {"scale", 3}}, {{"actor", "tree_002"}, {"dz", 9}}}}}},
	};
	for (const auto& [Tool, Arguments] : Calls)
	{
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		const json Result = Call(Tool, Arguments);
		ASSERT_EQ(Result["ok"], true) << Tool << " " << Result.dump();
		const std::string After = Level();
		// Without this check a call that changed nothing would pass the undo comparison below.
		ASSERT_NE(After, Before) << Tool;
		// Exactly one more step: none would leave the change impossible to undo, and several would
		// make the user undo one call piece by piece.
		ASSERT_EQ(UE::StandIn::GetUndoCount(), Steps + 1) << Tool;
		EXPECT_EQ(UE::StandIn::GetUndoTitles().Last().Len() > 0, true);
		ASSERT_TRUE(GEditor->UndoTransaction());
		EXPECT_EQ(Level(), Before) << Tool;
		// Redo must restore the same text, and it also leaves the level changed for the next call.
		ASSERT_TRUE(GEditor->RedoTransaction());
		EXPECT_EQ(Level(), After) << Tool;
	}
	EXPECT_EQ(Utf8(FString::Join(UE::StandIn::GetUndoTitles(), TEXT("|"))),
		"Corvantis Translate Actor|Corvantis Duplicate Actor|Corvantis Set Actor Visibility|Corvantis Create Camera|Corvantis Delete Actors|"
		"Corvantis Spawn Actors|Corvantis Set Transforms");
	// Reading tools leave no step.
	for (const char* Tool : {"ping_editor", "get_selection", "get_visible_actors", "get_level_summary", "find_actors", "list_assets", "focus_actor"})
	{
		// The actor argument is there for focus_actor, which needs one; it is sent to the others
		// as well to keep the loop simple.
		Call(Tool, {{"actor", "Crate"}});
	}
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 7);
}

// Numbers that are not finite, texts the engine reads as 0 without a digit, and transforms that
// leave the world are refused with the member named, before anything in the level changes.
TEST_F(LevelTools, NumbersThatAreNotFiniteOrOutsideTheWorldAreRefusedByName)
{
	// Arguments are kept as raw text, because values like 1e999 cannot be written by a JSON
	// library and have to reach the engine's reader unchanged.
	struct FCase
	{
		const char* Tool;
		std::string Arguments;
		std::string Code;
		std::string Message;
	};
	// The bound is 2 to the power of 42. A value can be finite and still be refused by it, as
	// 1e300 is, so the two checks have different messages.
	const std::string Outside = "would put the actor outside the world (more than 4398046511104 cm from the origin)";
	const FCase Refusals[] = {
		{"translate_actor", R"({"actor":"Crate","dx":1e999})", "bad_request", "dx must be a finite number"},
		{"translate_actor", R"({"actor":"Crate","dy":"-"})", "bad_request", "dy must be a finite number"},
		{"translate_actor", R"({"actor":"Crate","dz":"."})", "bad_request", "dz must be a finite number"},
		{"translate_actor", R"({"actor":"Crate","dx":1e300})", "bad_request", "dx, dy, dz " + Outside},
		{"create_camera", R"({"name":"Cam","eye_z":-1e999})", "bad_request", "eye_z must be a finite number"},
		{"create_camera", R"({"name":"Cam","eye_z":1e300})", "bad_request", "eye_z " + Outside},
	};
	for (const FCase& C : Refusals)
	{
		const std::string Before = Level();
		EXPECT_EQ(CallText(C.Tool, C.Arguments), LevelToolError(C.Code.c_str(), C.Message)) << C.Arguments;
		EXPECT_EQ(Level(), Before) << C.Arguments;
	}

	struct FItemCase
	{
		std::string Item;
		std::string Message;
	};
	// Sums and products are judged, not just single values. At ground level, z 4e12 plus 1e10
	// times the 50 cm pivot distance is 4.5e12, which is outside. A scale of 5e10 makes the 100 cm
	// rock 5e12 wide. A scale of 4e10 fits alone, at 4e12, but not when a random factor of up to 4
	// is multiplied in.
	const FItemCase SpawnItems[] = {
		{R"({"asset":"SM_Rock","x":1e999})", "x must be a finite number"},
		{R"({"asset":"SM_Rock","x":1e308,"step_x":1e308,"count_x":2})", "x, step_x and jitter " + Outside},
		{R"({"asset":"SM_Rock","y":"+"})", "y must be a finite number"},
		{R"({"asset":"SM_Rock","jitter":1e300})", "x, step_x and jitter " + Outside},
		{R"({"asset":"SM_Rock","yaw":-1e999})", "yaw must be a finite number"},
		{R"({"asset":"SM_Rock","sz":1e999})", "sz must be a finite number"},
		{R"({"asset":"SM_Rock","count_x":1e999})", "count_x must be a finite number"},
		{R"({"asset":"SM_Rock","z":-5e12})", "z " + Outside},
		{R"({"asset":"SM_Rock","x":900000,"z":4e12,"sz":1e10,"ground":true})", "scale, sz and ground " + Outside},
		// A finite scale counts only while the asset at that scale still fits in the world.
		{R"({"asset":"/Game/Kits/City/Props/SM_Bench","scale":1e300})", "scale " + Outside},
		{R"({"asset":"SM_Rock","sx":-5e10})", "sx " + Outside},
		{R"({"asset":"SM_Rock","sy":5e10})", "sy " + Outside},
		{R"({"asset":"SM_Rock","scale":1,"sz":1e300})", "sz " + Outside},
		{R"({"asset":"SM_Rock","scale_min":1,"scale_max":1e20})", "scale_max " + Outside},
		{R"({"asset":"SM_Rock","scale_min":-1e20,"scale_max":1})", "scale_min " + Outside},
		{R"({"asset":"SM_Rock","scale":4e10,"scale_min":1,"scale_max":4})", "scale_min and scale_max with scale, sx, sy, sz " + Outside},
	};
	for (const FItemCase& C : SpawnItems)
	{
		const std::string Before = Level();
		const json Result = CallText("spawn_actors", R"({"items":[)" + C.Item + "]}");
		EXPECT_EQ(Result["ok"], false) << C.Item;
		EXPECT_EQ(Result["errors"], (json{{{"item", 0}, {"message", C.Message}}})) << C.Item;
		EXPECT_EQ(Level(), Before) << C.Item;
	}

	// Here too each value may pass alone: x and dx of 4e12 are inside, but their sum of 8e12 is
	// not, and two yaws of 1e308 add up to infinity.
	const FItemCase TransformItems[] = {
		{R"({"actor":"Crate","x":1e999})", "x must be a finite number"},
		{R"({"actor":"Crate","dx":"-"})", "dx must be a finite number"},
		{R"({"actor":"Crate","x":4e12,"dx":4e12})", "x, y, z, dx, dy, dz " + Outside},
		{R"({"actor":"Crate","yaw":1e308,"dyaw":1e308})", "yaw + dyaw must be a finite number"},
		{R"({"actor":"Crate","scale":-1e999})", "scale must be a finite number"},
		{R"({"actor":"Crate","scale":1e300})", "scale " + Outside},
		{R"({"actor":"Crate","sx":3e10})", "sx " + Outside},
		{R"({"actor":"Crate","sy":-3e10})", "sy " + Outside},
		{R"({"actor":"Crate","scale":2,"sz":1e300})", "sz " + Outside},
	};
	for (const FItemCase& C : TransformItems)
	{
		const std::string Before = Level();
		const json Result = CallText("set_transforms", R"({"items":[)" + C.Item + "]}");
		// A refused item counts as not updated, so with a single item the call answers not_found
		// although the actor exists. The actual reason is in the errors.
		EXPECT_EQ(Result["code"], "not_found") << C.Item;
		EXPECT_EQ(Result["errors"], (json{{{"item", 0}, {"message", C.Message}}})) << C.Item;
		EXPECT_EQ(Level(), Before) << C.Item;
	}

	// Points with unusable numbers are reported by item, unlike points that lack a coordinate,
	// which are dropped without a message. The one good point is still answered.
	const json Heights = CallText("get_ground_heights", R"({"points":[{"x":1e999,"y":0},{"x":0,"y":"-"},{"x":1e300,"y":0},{"x":0,"y":0}]})");
	EXPECT_EQ(Heights["count"], 1);
	EXPECT_EQ(Heights["errors"],
		(json{{{"item", 0}, {"message", "x must be a finite number"}},
			{{"item", 1}, {"message", "y must be a finite number"}},
			{{"item", 2}, {"message", "x, y " + Outside}}}));

	// Finite values inside the world still work, numeric text included, and large scales that fit.
	EXPECT_EQ(CallText("translate_actor", R"({"actor":"Crate","dx":"10","dy":-5})")["location"], (json{{"x", -490}, {"y", 295}, {"z", 0}}));
	// The bounds do not forbid large scales as such: 1e10 still fits for this asset, while 1e300
	// was refused above. For Crate 1e10 passes where 3e10 did not, and the sign plays no part.
	EXPECT_EQ(CallText("spawn_actors", R"({"items":[{"asset":"/Game/Kits/City/Props/SM_Bench","scale":1e10}]})")["created"], 1);
	EXPECT_EQ(CallText("set_transforms", R"({"items":[{"actor":"Crate","sx":1e10,"sy":-1e10}]})")["updated"], 1);
}

// Text that becomes an engine name stops the editor at 1,024 characters, so the tools refuse it first.
TEST_F(LevelTools, OverLongPathsAndFoldersAreRefusedBeforeTheyBecomeNames)
{
	// Well over the limit of 1023 that the messages name. The last call of the test sits exactly
	// on it: 6 characters of "/Game/" plus 1017 letters.
	const std::string Long(1100, 'a');
	EXPECT_EQ(Call("list_assets", {{"path", "/Game/" + Long}}), LevelToolError("bad_request", "path is longer than 1023 characters"));
	EXPECT_EQ(Call("describe_asset", {{"asset", Long}}), LevelToolError("bad_request", "asset is longer than 1023 characters"));
	const std::string Before = Level();
	// Folder and asset are checked for each item separately, so both errors come back from one
	// call.
	const json Spawn = Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"folder", Long}}, {{"asset", "/Game/" + Long}}}}});
	EXPECT_EQ(Spawn["code"], "bad_request");
	EXPECT_EQ(Spawn["errors"],
		(json{{{"item", 0}, {"message", "folder is longer than 1023 characters"}}, {{"item", 1}, {"message", "asset is longer than 1023 characters"}}}));
	EXPECT_EQ(Level(), Before);
	// The longest name the engine takes still works.
	EXPECT_EQ(Call("list_assets", {{"path", "/Game/" + std::string(1017, 'b')}})["code"], "not_found");
}

TEST_F(LevelTools, SpawnActorsReportsTheLabelsTheEditorKept)
{
	const json Result = Call("spawn_actors",
		{{"items",
			{{{"asset", "SM_Rock"}, {"label", "none"}},
				{{"asset", "SM_Rock"}, {"label", std::string(1030, 'x')}},
				{{"asset", "SM_Rock"}, {"label", " Gate "}},
				{{"asset", "/Game/Kits/City/Props/SM_Bench"}, {"label", std::string(1100, 'y')}},
				{{"asset", "/Game/Kits/City/Props/SM_Bench"}, {"label", " None "}}}}});
	ASSERT_EQ(Result["created"], 5);
	// "None" and over-long labels are refused by the editor: those copies get the numbered asset name
	// they would have had without a label, never a label another actor has.
	EXPECT_EQ(Result["sample"], (json{"SM_Rock_001", "SM_Rock_002", "Gate", "SM_Bench_001", "SM_Bench_002"}));
	for (int I = 0; I < 5; ++I)
	{
		// The sample must show what the actors really carry, so it is compared with the label each
		// one has in the level.
		EXPECT_EQ(Call("get_actor_transform", {{"actor", Result["ids"][I]}})["label"], Result["sample"][I]) << I;
	}
	// A multiset keeps repeated labels, so a count of 1 shows that no other actor in the level has
	// the same one.
	std::multiset<std::string> Labels;
	for (TActorIterator<AActor> It(World()); It; ++It)
		Labels.insert(Utf8(It->GetActorLabel()));
	for (const json& Label : Result["sample"])
		EXPECT_EQ(Labels.count(Label.get<std::string>()), 1u) << Label;
	// A trimmed label is still one the call made unique: a second " Gate " is numbered.
	EXPECT_EQ(Call("spawn_actors", {{"items", {{{"asset", "SM_Rock"}, {"label", " Gate "}}}}})["sample"], (json{"Gate_001"}));
}

TEST_F(LevelTools, ListAssetsOrdersNamesAsTheEngineDoes)
{
	// Letter case is ignored and digits compare as numbers, so 2 and 9 come before 10, where plain
	// text order would put 10 first. Equal numbers with leading zeros follow the shorter form.
	const json Trees = Call("list_assets", {{"path", "/Game/Trees"}});
	std::vector<std::string> Names;
	for (const json& Asset : Trees["assets"])
		Names.push_back(Asset["name"]);
	EXPECT_EQ(Names, (std::vector<std::string>{"SM_Tree", "SM_Tree_2", "sm_tree_9", "SM_Tree_10", "SM_Tree_010"}));
}

TEST_F(LevelTools, StandInSetActorLabelTrimsAndRefusesAsTheEditorDoes)
{
	AActor* Actor = Find("Crate");
	struct FCase
	{
		FString Asked;
		FString Kept;
	};
	// The cases share one actor and run in order. A refused label leaves the previous one in
	// place, so the refused rows expect the "Gate" set by the first row. The two long rows mark
	// the border: 1024 characters are refused and 1023 are kept. "None" is refused in any letter
	// case, but "None_1" is an ordinary label.
	const FCase Cases[] = {
		{TEXT("  Gate  "), TEXT("Gate")},
		{TEXT("None"), TEXT("Gate")},
		{TEXT("nONe"), TEXT("Gate")},
		{TEXT("   "), TEXT("Gate")},
		{TEXT(""), TEXT("Gate")},
		{FString(std::u16string(1024, u'a')), TEXT("Gate")},
		{FString(std::u16string(1023, u'b')), FString(std::u16string(1023, u'b'))},
		{TEXT("None_1"), TEXT("None_1")},
	};
	for (const FCase& C : Cases)
	{
		Actor->SetActorLabel(C.Asked);
		// The asked label is cut to 20 characters in the message, since some cases are over a
		// thousand long.
		EXPECT_TRUE(Actor->GetActorLabel().Equals(C.Kept, ESearchCase::CaseSensitive)) << Utf8(C.Asked.Left(20));
	}
}

TEST_F(LevelTools, CancellingATransactionDropsOnlyItsUndoRecord)
{
	AActor* Crate = Find("Crate");
	const int32 Steps = UE::StandIn::GetUndoCount();
	{
		// The inner block ends the transaction before the checks, because the step count is
		// meaningful only after its destructor has run.
		FScopedTransaction Transaction(FText::FromString(TEXT("Changed then cancelled")));
		Crate->Modify();
		Crate->SetActorLocation(FVector(1, 2, 3));
		// Cancelling does not roll anything back. A tool that gives up halfway therefore has to
		// restore the level and the selection itself before or after cancelling.
		Transaction.Cancel();
	}
	// As in the editor: the change stays, and there is no step that could undo it.
	EXPECT_EQ(Crate->GetActorLocation(), FVector(1, 2, 3));
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps);
}

// As in the editor: the default actor of a Blueprint class has none of the components added in the
// Blueprint editor (they are templates on the construction script), a default object's components
// are not registered, and only a spawned instance has bounds.
TEST_F(LevelTools, StandInBlueprintPartsLiveOnTheConstructionScript)
{
	UBlueprint* Lamp = Cast<UBlueprint>(StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Blueprints/BP_Lamp.BP_Lamp"), nullptr, LOAD_NoWarn));
	ASSERT_NE(Lamp, nullptr);
	ASSERT_NE(Lamp->SimpleConstructionScript, nullptr);
	// Root nodes are the top of the component tree and GetAllNodes includes their children, so
	// code that looks for the meshes must not stop at the roots.
	EXPECT_EQ(Lamp->SimpleConstructionScript->GetRootNodes().Num(), 1);
	EXPECT_EQ(Lamp->SimpleConstructionScript->GetAllNodes().Num(), 3);
	for (const USCS_Node* Node : Lamp->SimpleConstructionScript->GetAllNodes())
	{
		EXPECT_FALSE(Node->ComponentTemplate->IsRegistered());
	}
	// The generated class's default actor looks like the obvious place to measure a Blueprint, but
	// it yields no meshes and an invalid box. Sizes have to come from the construction script's
	// templates or from a spawned instance.
	const AActor* Default = Cast<AActor>(Lamp->GeneratedClass->GetDefaultObject());
	ASSERT_NE(Default, nullptr);
	TArray<UStaticMeshComponent*> Meshes;
	Default->GetComponents(Meshes);
	EXPECT_EQ(Meshes.Num(), 0);
	EXPECT_FALSE(Default->GetComponentsBoundingBox(true).IsValid);
	// The contrast to a Blueprint: a native class creates its components in the constructor, so
	// its default object can have them, though unregistered.
	const AStaticMeshActor* RockDefault = Cast<AStaticMeshActor>(AStaticMeshActor::StaticClass()->GetDefaultObject());
	ASSERT_NE(RockDefault, nullptr);
	TArray<UActorComponent*> DefaultComponents;
	RockDefault->GetComponents(DefaultComponents);
	for (const UActorComponent* Component : DefaultComponents)
		EXPECT_FALSE(Component->IsRegistered());

	// A spawned lamp has both parts, registered: a pole from -20 to 280 and a head up to 380.
	const FBox Placed = Find("Lamp")->GetComponentsBoundingBox(true);
	ASSERT_TRUE(Placed.IsValid);
	// From -20 to 380 is 400, the same height that describe_asset reports for the Blueprint
	// without placing it.
	EXPECT_NEAR(Placed.Max.Z - Placed.Min.Z, 400.0, 1e-6);
}
