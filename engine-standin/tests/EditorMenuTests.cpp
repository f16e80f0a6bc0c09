// The plug-in's editor menus, driven through the stand-in's menu registry as the editor drives them:
// what is registered, what each menu shows when opened with a selection, what its entries do and the
// notifications they leave. The program runs once per editor language: ctest starts it with
// "-culture=es-MX" and without, since the plug-in decides its language once per process.
#include "PluginTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "ContentBrowserMenuContexts.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/FileManager.h"
#include "Internationalization/Internationalization.h"
#include "Modules/ModuleManager.h"
#include "Panels/CorvantisKitActions.h"
#include "StandInFixture.h"
#include "ToolMenus.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Level/CorvantisRoadKinds.h"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

using TestSupport::Utf8;
using json = nlohmann::ordered_json;

namespace
{
// The engine switch this run was started with, and whether it makes the editor Spanish.
FString GCultureSwitch;
bool GSpanish = false;

const char* MenuFixture = R"({
  "map": "Town",
  "folders": ["/Game/Empty"],
  "assets": [
    {"path": "/Game/A/SM_Wall_01", "class": "StaticMesh", "size": [400, 20, 300]},
    {"path": "/Game/B/SM_Lamp", "class": "StaticMesh", "size": [30, 30, 400]},
    {"path": "/Game/Props/SM_Box", "class": "StaticMesh"},
    {"path": "/Game/Maps/Harbor", "class": "World"},
    {"path": "/Game/Maps/Market", "class": "World"},
    {"path": "/Game/M/M_Stone", "class": "Material"}
  ],
  "actors": [
    {"class": "StaticMeshActor", "label": "Box", "mesh": "/Game/Props/SM_Box"},
    {"class": "StaticMeshActor", "label": "Crate", "mesh": "/Game/Props/SM_Box"},
    {"class": "Actor", "label": "Road", "spline": {"points": [[0, 0, 0], [1000, 0, 0]], "linear": true}}
  ]
})";

std::string Say(const char* English, const char* Spanish)
{
	return GSpanish ? Spanish : English;
}

// The golden file's texts for this run's language: {"en": ..., "es": ...} becomes one of the two.
json PickLanguage(const json& Value)
{
	if (Value.is_object() && Value.size() == 2 && Value.contains("en") && Value.contains("es"))
		return Value[GSpanish ? "es" : "en"];
	json Out = Value;
	if (Value.is_object())
		for (auto It = Value.begin(); It != Value.end(); ++It)
			Out[It.key()] = PickLanguage(It.value());
	else if (Value.is_array())
		for (size_t I = 0; I < Value.size(); ++I)
			Out[I] = PickLanguage(Value[I]);
	return Out;
}

void AddTextKey(json& Out, const char* Key, const FText& Text)
{
	if (!Text.StandInNamespace().IsEmpty())
		Out[Key] = Utf8(Text.StandInNamespace() + TEXT("/") + Text.StandInKey());
}

json SnapshotSections(const UToolMenu* Menu)
{
	json Sections = json::array();
	for (const FToolMenuSection& Section : Menu->Sections)
	{
		json S = {{"name", Utf8(Section.Name.ToString())}};
		if (Section.IsDynamic())
		{
			S["dynamic"] = true;
			Sections.push_back(S);
			continue;
		}
		S["label"] = Utf8(Section.Label.ToString());
		json Entries = json::array();
		for (const FToolMenuEntry& Entry : Section.Blocks)
		{
			json E = {{"name", Utf8(Entry.Name.ToString())}, {"label", Utf8(Entry.Label.ToString())}};
			AddTextKey(E, "label_key", Entry.Label);
			E["tooltip"] = Utf8(Entry.ToolTip.ToString());
			AddTextKey(E, "tooltip_key", Entry.ToolTip);
			if (Entry.Icon.IsSet())
				E["icon"] = Utf8(Entry.Icon.GetStyleName().ToString());
			if (Entry.SubMenuData.bIsSubMenu)
				E["submenu"] = {{"open_on_click", Entry.SubMenuData.bOpenSubMenuOnClick}, {"close_after_choice", Entry.bShouldCloseWindowAfterMenuSelection}};
			Entries.push_back(E);
		}
		S["entries"] = Entries;
		Sections.push_back(S);
	}
	return Sections;
}

std::vector<std::string> SectionNames(const UToolMenu* Menu)
{
	std::vector<std::string> Names;
	for (const FToolMenuSection& Section : Menu->Sections)
		Names.push_back(Utf8(Section.Name.ToString()));
	return Names;
}

const FToolMenuEntry* FindEntry(UToolMenu* Menu, const char* Name)
{
	for (FToolMenuSection& Section : Menu->Sections)
		if (const FToolMenuEntry* Entry = Section.FindEntry(FName(Name)))
			return Entry;
	return nullptr;
}

struct FShown
{
	std::string Text;
	SNotificationItem::ECompletionState State;
};

std::vector<FShown> Notifications()
{
	std::vector<FShown> Out;
	for (const TSharedRef<SNotificationItem>& Item : FSlateNotificationManager::Get().StandInNotifications())
	{
		const FNotificationInfo& Info = Item->StandInGetInfo();
		// Every notification of the plug-in shows for 4 s with the engine's fades.
		EXPECT_EQ(Info.ExpireDuration, 4.0f);
		EXPECT_EQ(Info.FadeInDuration, 0.5f);
		EXPECT_EQ(Info.FadeOutDuration, 2.0f);
		Out.push_back({Utf8(Info.Text.ToString()), Item->GetCompletionState()});
	}
	return Out;
}

std::string ReadFile(const std::filesystem::path& Path)
{
	std::ifstream In(Path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}
} // namespace

class EditorMenus : public FPluginTest
{
protected:
	void SetUp() override
	{
		EngineCommandLine = GCultureSwitch;
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(MenuFixture), Error)) << Utf8(Error);
		FSlateNotificationManager::Get().StandInReset();
		ClosePanel();
	}
	// The tab manager outlives the editor of one test.
	void ClosePanel()
	{
		if (const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Corvantis"))))
			Tab->RequestCloseTab();
	}
	void TearDown() override
	{
		UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
		FSlateNotificationManager::Get().StandInReset();
		ClosePanel();
		for (UObject* Context : Contexts)
			delete Context;
		FPluginTest::TearDown();
	}

	UToolMenus& Menus() { return *UToolMenus::Get(); }

	AActor* Find(const char* Label)
	{
		for (TActorIterator<AActor> It(GEditor->GetEditorWorldContext().World()); It; ++It)
			if (It->GetActorLabel() == FString(Label))
				return *It;
		ADD_FAILURE() << "no actor " << Label;
		return nullptr;
	}
	void Select(const std::vector<const char*>& Labels)
	{
		GEditor->SelectNone(false, true);
		for (const char* Label : Labels)
			GEditor->SelectActor(Find(Label), true, false, true);
	}

	UToolMenu* OpenAssetMenu(std::initializer_list<const char*> Packages)
	{
		auto* Context = NewObject<UContentBrowserAssetContextMenuContext>();
		Contexts.push_back(Context);
		const IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		for (const char* Package : Packages)
		{
			TArray<FAssetData> Found;
			Registry.GetAssetsByPackageName(FName(Package), Found);
			EXPECT_EQ(Found.Num(), 1) << Package;
			for (const FAssetData& Asset : Found)
				Context->SelectedAssets.Add(Asset);
		}
		return Menus().GenerateMenu(TEXT("ContentBrowser.AssetContextMenu"), FToolMenuContext(Context));
	}
	UToolMenu* OpenFolderMenu(std::initializer_list<const char*> Folders)
	{
		auto* Context = NewObject<UContentBrowserFolderContext>();
		Contexts.push_back(Context);
		for (const char* Folder : Folders)
			Context->SelectedPackagePaths.Add(FString(Folder));
		return Menus().GenerateMenu(TEXT("ContentBrowser.FolderContextMenu"), FToolMenuContext(Context));
	}
	UToolMenu* OpenRoadLayout()
	{
		UToolMenu* Actor = Menus().GenerateMenu(TEXT("LevelEditor.ActorContextMenu"), FToolMenuContext());
		return Menus().StandInGenerateSubMenu(Actor, TEXT("CorvantisRoadLayout"));
	}
	// Runs the entry as a click does; false when it is disabled.
	bool Click(UToolMenu* Menu, const char* Entry)
	{
		const FToolMenuEntry* Found = FindEntry(Menu, Entry);
		if (!Found)
		{
			ADD_FAILURE() << "no entry " << Entry;
			return false;
		}
		return Found->Action.Execute();
	}

	void UseKit(const char* Folder)
	{
		FString Error;
		ASSERT_TRUE(SetKitFromSelectedFolder({FString(Folder)}, Error)) << Utf8(Error);
	}
	json ProfileExamples(const std::string& Kit)
	{
		const json Profile = json::parse(ReadFile(Project->Dir / "Norwenthal" / "Kits" / (Kit + ".json")));
		return Profile["placement"].value("examples", json::array());
	}
	bool PanelInvoked()
	{
		const TSharedPtr<SDockTab> Front = FGlobalTabmanager::Get()->StandInFrontTab();
		return Front.IsValid() && Front == FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Corvantis")));
	}

	std::vector<UObject*> Contexts;
};

TEST_F(EditorMenus, RegistryMatchesTheGoldenSnapshot)
{
	std::ifstream In(CORVANTIS_MENUS_GOLDEN);
	ASSERT_TRUE(In) << CORVANTIS_MENUS_GOLDEN;
	const json Expected = PickLanguage(json::parse(In));

	json Snapshot = {{"registered", json::object()}, {"opened", json::object()}};
	for (const FName& Name : Menus().StandInMenuNames())
		Snapshot["registered"][Utf8(Name.ToString())] = SnapshotSections(Menus().FindMenu(Name));
	Snapshot["opened"]["LevelEditor.ActorContextMenu.CorvantisRoadLayout"] = SnapshotSections(OpenRoadLayout());
	Snapshot["opened"]["ContentBrowser.AssetContextMenu"] = SnapshotSections(OpenAssetMenu({"/Game/Maps/Harbor"}));
	Snapshot["opened"]["ContentBrowser.FolderContextMenu"] = SnapshotSections(OpenFolderMenu({"/Game/A"}));
	EXPECT_EQ(Snapshot, Expected) << Snapshot.dump(1);

	// The language is the editor's at start-up; the Window entry stays English either way.
	const FToolMenuEntry* Teach = FindEntry(Menus().GenerateMenu(TEXT("LevelEditor.ActorContextMenu"), FToolMenuContext()), "CorvantisTeachKit");
	ASSERT_NE(Teach, nullptr);
	EXPECT_EQ(Utf8(Teach->Label.ToString()), Say("Teach the kit: this is how these pieces go", "Enseñar al kit: así van estas piezas"));
}

TEST_F(EditorMenus, ActorEntriesFollowTheSelection)
{
	const char* RoadEntries[] = {
		"CorvantisAvenue", "CorvantisStreet", "CorvantisArea", "CorvantisTrack", "CorvantisTrail", "CorvantisStream", "CorvantisCorridor", "CorvantisUnmark"};
	struct FCase
	{
		std::vector<const char*> Selected;
		bool bRoads;
		bool bTeach;
	};
	const FCase Cases[] = {
		{{"Box", "Crate"}, false, true},
		{{}, false, false},
		{{"Box", "Road"}, true, true},
		{{"Road"}, true, true},
	};
	for (const FCase& Case : Cases)
	{
		Select(Case.Selected);
		UToolMenu* Actor = Menus().GenerateMenu(TEXT("LevelEditor.ActorContextMenu"), FToolMenuContext());
		UToolMenu* Roads = Menus().StandInGenerateSubMenu(Actor, TEXT("CorvantisRoadLayout"));
		ASSERT_NE(Roads, nullptr);
		for (const char* Entry : RoadEntries)
			EXPECT_EQ(FindEntry(Roads, Entry)->Action.CanExecute(), Case.bRoads) << Entry << " with " << Case.Selected.size() << " selected";
		EXPECT_EQ(FindEntry(Actor, "CorvantisTeachKit")->Action.CanExecute(), Case.bTeach) << Case.Selected.size() << " selected";
	}
}

TEST_F(EditorMenus, RoadEntriesMarkTheSelectedSplinesWithoutNotifications)
{
	const std::pair<const char*, ERoadKind> Marks[] = {
		{"CorvantisAvenue", ERoadKind::Avenue},
		{"CorvantisStreet", ERoadKind::Street},
		{"CorvantisArea", ERoadKind::Area},
		{"CorvantisTrack", ERoadKind::Track},
		{"CorvantisTrail", ERoadKind::Trail},
		{"CorvantisStream", ERoadKind::Stream},
		{"CorvantisCorridor", ERoadKind::Corridor},
		{"CorvantisUnmark", ERoadKind::None},
	};
	Select({"Box", "Road"});
	for (const auto& [Entry, Kind] : Marks)
	{
		// Start from another kind so that each entry is seen to change it.
		MarkSelectedRoadKind({Find("Road")}, Kind == ERoadKind::Street ? ERoadKind::Trail : ERoadKind::Street);
		ASSERT_TRUE(Click(OpenRoadLayout(), Entry)) << Entry;
		EXPECT_EQ(GetActorRoadKind(Find("Road")), Kind) << Entry;
		EXPECT_EQ(GetActorRoadKind(Find("Box")), ERoadKind::None) << Entry;
	}
	EXPECT_TRUE(Find("Road")->Tags.IsEmpty());
	EXPECT_TRUE(Notifications().empty());
}

TEST_F(EditorMenus, TeachingAnswersWithTheKitActionsText)
{
	Select({"Box"});
	UToolMenu* Actor = Menus().GenerateMenu(TEXT("LevelEditor.ActorContextMenu"), FToolMenuContext());
	ASSERT_TRUE(Click(Actor, "CorvantisTeachKit"));
	UseKit("/Game/A");
	ASSERT_TRUE(Click(Actor, "CorvantisTeachKit"));
	const std::vector<FShown> Shown = Notifications();
	ASSERT_EQ(Shown.size(), 2u);
	EXPECT_EQ(Shown[0].Text, Say("Choose the city's kit first (Use selected folder).", "Primero elige el kit de la ciudad (Usar carpeta seleccionada)."));
	EXPECT_EQ(Shown[0].State, SNotificationItem::CS_Fail);
	// The selection holds no piece of the kit: the learner's own text, as a failure (it is English:
	// the learning service speaks to the assistant as well).
	EXPECT_EQ(Shown[1].Text,
		"Nothing of the kit is selected: select the pieces placed the way they go (a window with its balcony, a lamp on a sidewalk) and try again.");
	EXPECT_EQ(Shown[1].State, SNotificationItem::CS_Fail);
}

TEST_F(EditorMenus, KitActionsDecideTheirLanguageOnEveryCall)
{
	const EKitAction Actions[] = {EKitAction::LearnFromSelection,
		EKitAction::BuildSample,
		EKitAction::LearnFromSample,
		EKitAction::MarkLevelAsExample,
		EKitAction::LearnFromExamples,
		EKitAction::RemoveSample};
	auto Run = [](EKitAction Action)
	{
		bool bOk = true;
		const std::string Text = Utf8(RunKitAction(Action, bOk).ToString());
		EXPECT_FALSE(bOk) << int(Action);
		return Text;
	};
	// A set-up naming a kit without a profile is as good as no kit.
	FCitySetup Setup;
	Setup.Kit = TEXT("Gone");
	ASSERT_TRUE(SaveCitySetup(Setup));
	for (EKitAction Action : Actions)
		EXPECT_EQ(Run(Action), Say("Choose the city's kit first (Use selected folder).", "Primero elige el kit de la ciudad (Usar carpeta seleccionada)."));
	UseKit("/Game/A");
	EXPECT_EQ(Run(EKitAction::RemoveSample), Say("There is no kit sample in this level.", "No hay muestra del kit en este nivel."));

	// The editor's language changes while it runs: the kit actions follow it, the menus keep theirs.
	ASSERT_TRUE(FInternationalization::Get().SetCurrentCulture(GSpanish ? TEXT("en-US") : TEXT("es-ES")));
	EXPECT_EQ(Run(EKitAction::RemoveSample), GSpanish ? "There is no kit sample in this level." : "No hay muestra del kit en este nivel.");
	EXPECT_EQ(Utf8(FindEntry(OpenRoadLayout(), "CorvantisAvenue")->Label.ToString()), Say("Avenue", "Avenida"));
}

TEST_F(EditorMenus, WindowEntryOpensThePanel)
{
	UToolMenu* Window = Menus().GenerateMenu(TEXT("LevelEditor.MainMenu.Window"), FToolMenuContext());
	EXPECT_FALSE(PanelInvoked());
	ASSERT_TRUE(Click(Window, "OpenCorvantis"));
	EXPECT_TRUE(PanelInvoked());
	EXPECT_TRUE(Notifications().empty());
}

TEST_F(EditorMenus, AssetMenuOffersOnlySelectedLevels)
{
	EXPECT_EQ(SectionNames(Menus().GenerateMenu(TEXT("ContentBrowser.AssetContextMenu"), FToolMenuContext())), std::vector<std::string>{});
	EXPECT_EQ(SectionNames(OpenAssetMenu({})), std::vector<std::string>{});
	EXPECT_EQ(SectionNames(OpenAssetMenu({"/Game/M/M_Stone", "/Game/Props/SM_Box"})), std::vector<std::string>{});
	EXPECT_EQ(SectionNames(OpenAssetMenu({"/Game/M/M_Stone", "/Game/Maps/Market"})), std::vector<std::string>{"Corvantis"});

	// A level and a material: only the level becomes an example.
	UseKit("/Game/A");
	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/M/M_Stone", "/Game/Maps/Market"}), "CorvantisMarkExample"));
	EXPECT_EQ(ProfileExamples("A"), json({"/Game/Maps/Market"}));
	// Two levels: both, named in one notification.
	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/Maps/Harbor", "/Game/Maps/Market"}), "CorvantisMarkExample"));
	EXPECT_EQ(ProfileExamples("A"), json({"/Game/Maps/Market", "/Game/Maps/Harbor"}));
	const std::vector<FShown> Shown = Notifications();
	ASSERT_EQ(Shown.size(), 2u);
	EXPECT_EQ(Shown[0].Text,
		Say("/Game/Maps/Market marked as an example of A: learn the kit again to read it.",
			"/Game/Maps/Market marcado como ejemplo de A: vuelve a aprender el kit para leerlo."));
	EXPECT_EQ(Shown[1].Text,
		Say("/Game/Maps/Harbor, /Game/Maps/Market marked as an example of A: learn the kit again to read it.",
			"/Game/Maps/Harbor, /Game/Maps/Market marcado como ejemplo de A: vuelve a aprender el kit para leerlo."));
	EXPECT_EQ(Shown[0].State, SNotificationItem::CS_Success);
	EXPECT_EQ(Shown[1].State, SNotificationItem::CS_Success);
}

TEST_F(EditorMenus, MarkingExamplesNeedsALoadableKit)
{
	const std::string ChooseFirst = Say("Choose the city's kit first.", "Primero elige el kit de la ciudad.");
	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/Maps/Harbor"}), "CorvantisMarkExample"));
	FCitySetup Setup;
	Setup.Kit = TEXT("Gone");
	ASSERT_TRUE(SaveCitySetup(Setup));
	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/Maps/Harbor"}), "CorvantisMarkExample"));
	const std::vector<FShown> Shown = Notifications();
	ASSERT_EQ(Shown.size(), 2u);
	for (const FShown& Each : Shown)
	{
		EXPECT_EQ(Each.Text, ChooseFirst);
		EXPECT_EQ(Each.State, SNotificationItem::CS_Fail);
	}
	EXPECT_FALSE(std::filesystem::exists(Project->Dir / "Norwenthal" / "Kits" / "Gone.json"));
}

// A kit keeps at most 100 example maps: the levels past them are named as left unmarked, and only
// the levels marked are named as marked.
TEST_F(EditorMenus, LevelsPastTheKitsExampleMapsAreNamedAsNotMarked)
{
	UseKit("/Game/A");
	FKit Kit;
	FString Error;
	ASSERT_TRUE(LoadKit(TEXT("A"), Kit, Error)) << Utf8(Error);
	TArray<TSharedPtr<FJsonValue>> Examples;
	for (int32 Index = 0; Index < MaxKitExamples - 1; ++Index)
		Examples.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("/Game/Maps/Example_%d"), Index)));
	Kit.Placement = MakeShared<FJsonObject>();
	Kit.Placement->SetArrayField(TEXT("examples"), Examples);
	ASSERT_TRUE(SaveKitProfile(Kit));

	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/Maps/Harbor", "/Game/Maps/Market"}), "CorvantisMarkExample"));
	const json Kept = ProfileExamples("A");
	ASSERT_EQ(Kept.size(), 100u);
	EXPECT_EQ(Kept.back(), "/Game/Maps/Harbor");
	const std::vector<FShown> Shown = Notifications();
	ASSERT_EQ(Shown.size(), 2u);
	EXPECT_EQ(Shown[0].Text,
		Say("A keeps at most 100 example maps: /Game/Maps/Market not marked as an example. Unmark one first (set_kit_placement examples_remove).",
			"A guarda como mucho 100 mapas de ejemplo: /Game/Maps/Market no quedó marcado como ejemplo. Quita uno primero (set_kit_placement "
			"examples_remove)."));
	EXPECT_EQ(Shown[0].State, SNotificationItem::CS_Fail);
	EXPECT_EQ(Shown[1].Text,
		Say("/Game/Maps/Harbor marked as an example of A: learn the kit again to read it.",
			"/Game/Maps/Harbor marcado como ejemplo de A: vuelve a aprender el kit para leerlo."));
	EXPECT_EQ(Shown[1].State, SNotificationItem::CS_Success);
}

TEST_F(EditorMenus, AProfileThatCannotBeWrittenNamesTheLevelsLeftUnmarked)
{
	UseKit("/Game/A");
	// Loading the kit rewrites its profile (two moves: the old file aside, the new one in), then
	// Harbor's save takes two more; Market's save is the one that fails.
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched, 4);
	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/Maps/Harbor", "/Game/Maps/Market"}), "CorvantisMarkExample"));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_EQ(ProfileExamples("A"), json({"/Game/Maps/Harbor"}));
	const std::vector<FShown> Shown = Notifications();
	ASSERT_EQ(Shown.size(), 1u);
	EXPECT_EQ(Shown[0].Text,
		Say("Could not save the kit profile of A: /Game/Maps/Market not marked as an example.",
			"No se pudo guardar el perfil del kit A: /Game/Maps/Market no quedó marcado como ejemplo."));
	EXPECT_EQ(Shown[0].State, SNotificationItem::CS_Fail);

	// Nothing saved at all: every level is named.
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/Maps/Market", "/Game/Maps/Harbor"}), "CorvantisMarkExample"));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	ASSERT_EQ(Notifications().size(), 2u);
	EXPECT_EQ(Notifications()[1].Text,
		Say("Could not save the kit profile of A: /Game/Maps/Market, /Game/Maps/Harbor not marked as an example.",
			"No se pudo guardar el perfil del kit A: /Game/Maps/Market, /Game/Maps/Harbor no quedó marcado como ejemplo."));
	EXPECT_EQ(ProfileExamples("A"), json({"/Game/Maps/Harbor"}));

	// Only the first level's save fails (its first move): the next level's save must not carry it along.
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched, 2, 1);
	ASSERT_TRUE(Click(OpenAssetMenu({"/Game/Maps/Market", "/Game/Maps/Harbor"}), "CorvantisMarkExample"));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_EQ(ProfileExamples("A"), json({"/Game/Maps/Harbor"}));
	ASSERT_EQ(Notifications().size(), 3u);
	EXPECT_EQ(Notifications()[2].Text,
		Say("Could not save the kit profile of A: /Game/Maps/Market not marked as an example.",
			"No se pudo guardar el perfil del kit A: /Game/Maps/Market no quedó marcado como ejemplo."));
}

TEST_F(EditorMenus, FolderMenuMakesTheCitysKit)
{
	EXPECT_EQ(SectionNames(Menus().GenerateMenu(TEXT("ContentBrowser.FolderContextMenu"), FToolMenuContext())), std::vector<std::string>{});
	EXPECT_EQ(SectionNames(OpenFolderMenu({})), std::vector<std::string>{});

	ASSERT_TRUE(Click(OpenFolderMenu({"/Game/A", "/Game/B"}), "CorvantisUseKit"));
	EXPECT_EQ(Utf8(LoadCitySetup().Kit), "A+B");
	EXPECT_TRUE(PanelInvoked());
	const std::vector<FShown> Shown = Notifications();
	ASSERT_EQ(Shown.size(), 1u);
	EXPECT_EQ(Shown[0].Text, Say("Kit ready: /Game/A, /Game/B", "Kit listo: /Game/A, /Game/B"));
	EXPECT_EQ(Shown[0].State, SNotificationItem::CS_Success);
}

TEST_F(EditorMenus, FolderMenuFailuresShowTheSetUpsTextAndOpenNothing)
{
	// A folder without meshes: the scan's own text, as it came back.
	ASSERT_TRUE(Click(OpenFolderMenu({"/Game/Empty"}), "CorvantisUseKit"));
	// A set-up that cannot be saved: no success, no panel.
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	ASSERT_TRUE(Click(OpenFolderMenu({"/Game/A"}), "CorvantisUseKit"));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_FALSE(PanelInvoked());
	EXPECT_EQ(Utf8(LoadCitySetup().Kit), "");
	const std::vector<FShown> Shown = Notifications();
	ASSERT_EQ(Shown.size(), 2u);
	EXPECT_EQ(Shown[0].Text, "No static meshes under /Game/Empty. Check the folder with list_assets (path like /Game/MyKit).");
	EXPECT_EQ(Shown[1].Text, "Could not save Norwenthal/CitySetup.json.");
	EXPECT_EQ(Shown[0].State, SNotificationItem::CS_Fail);
	EXPECT_EQ(Shown[1].State, SNotificationItem::CS_Fail);
}

TEST_F(EditorMenus, ShutDownLeavesNoEntryOfThePlugin)
{
	FCorvantisUnrealModule& Module = FCorvantisUnrealModule::Get();
	// The sections and the entries the plug-in owns, by name.
	auto OwnedByModule = [this, &Module]()
	{
		std::vector<std::string> Sections;
		std::vector<std::string> Entries;
		for (const FName& Name : Menus().StandInMenuNames())
			for (const FToolMenuSection& Section : Menus().FindMenu(Name)->Sections)
			{
				if (Section.Owner.Pointer == &Module)
					Sections.push_back(Utf8(Name.ToString() + TEXT("/") + Section.Name.ToString()));
				for (const FToolMenuEntry& Entry : Section.Blocks)
					if (Entry.Owner.Pointer == &Module)
						Entries.push_back(Utf8(Entry.Name.ToString()));
			}
		return std::make_pair(Sections, Entries);
	};
	// Another owner's entry in a section the plug-in added keeps that section.
	{
		FToolMenuOwnerScoped Other(FName(TEXT("OtherPlugin")));
		Menus()
			.ExtendMenu(TEXT("LevelEditor.ActorContextMenu"))
			->FindOrAddSection(TEXT("Corvantis"))
			.AddMenuEntry(TEXT("OtherEntry"), FText::FromString(TEXT("Other")), FText(), FSlateIcon(), FUIAction());
	}
	// The Window menu's section is the editor's: the plug-in only adds its entry there.
	const auto Owned = OwnedByModule();
	EXPECT_EQ(Owned.first,
		(std::vector<std::string>{
			"LevelEditor.ActorContextMenu/Corvantis", "ContentBrowser.AssetContextMenu/CorvantisExample", "ContentBrowser.FolderContextMenu/Corvantis"}));
	EXPECT_EQ(Owned.second, (std::vector<std::string>{"OpenCorvantis", "CorvantisRoadLayout", "CorvantisTeachKit"}));
	Module.ShutdownModule();
	EXPECT_EQ(OwnedByModule(), std::make_pair(std::vector<std::string>{}, std::vector<std::string>{}));
	const json Window = SnapshotSections(Menus().FindMenu(TEXT("LevelEditor.MainMenu.Window")));
	EXPECT_EQ(Window, json::parse(R"([{"name": "WindowLayout", "label": "Layout", "entries": []}])")) << Window.dump();
	for (const char* Emptied : {"ContentBrowser.AssetContextMenu", "ContentBrowser.FolderContextMenu"})
		EXPECT_EQ(SectionNames(Menus().FindMenu(Emptied)), std::vector<std::string>{}) << Emptied;
	const json Kept = SnapshotSections(Menus().FindMenu(TEXT("LevelEditor.ActorContextMenu")));
	ASSERT_EQ(Kept.size(), 1u);
	EXPECT_EQ(Kept[0]["entries"].size(), 1u);
	EXPECT_EQ(Kept[0]["entries"][0]["name"], "OtherEntry");
	// Started again (the editor's shut-down then runs it once more): each entry is back once.
	Module.StartupModule();
	int32 Entries = 0;
	for (const FName& Name : Menus().StandInMenuNames())
		for (const FToolMenuSection& Section : Menus().FindMenu(Name)->Sections)
			for (const FToolMenuEntry& Entry : Section.Blocks)
				Entries += Entry.Owner.Pointer == &Module;
	EXPECT_EQ(Entries, 3);
}

int main(int Argc, char** Argv)
{
	::testing::InitGoogleTest(&Argc, Argv);
	for (int I = 1; I < Argc; ++I)
	{
		const std::string Arg = Argv[I];
		if (Arg.rfind("-culture=", 0) == 0)
		{
			GCultureSwitch = FString(Arg.c_str());
			const std::string Language = Arg.substr(9, 2);
			GSpanish = (Language == "es" || Language == "ES") && (Arg.size() == 11 || Arg[11] == '-' || Arg[11] == '_');
		}
	}
	return RUN_ALL_TESTS();
}
