// The plug-in's module start-up and shut-down, and its settings.
#include "PluginTestSupport.h"

#include "Containers/Ticker.h"
#include "Panels/CorvantisPanel.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Framework/Docking/TabManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ToolMenus.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace TestSupport;

namespace
{
const char* NoAutoStart = "[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n";
}

class CorvantisModule : public FPluginTest
{
};

TEST_F(CorvantisModule, StartsTheServerAfterEngineInitOnTheConfiguredPort)
{
	const int Configured = FreePort();
	FLogCapture Log;
	Project = std::make_unique<FTempProject>("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nMcpPort=" + std::to_string(Configured) + "\n");
	UCorvantisUnrealSettings::StaticClass()->StandInResetDefaultObject();
	FStandInEngineOptions Options;
	Options.ProjectDir = Project->Path();
	Options.PluginDescriptors.Add(CORVANTIS_PLUGIN_DESCRIPTOR);
	FString Error;
	const int32 TickersBefore = FTSTicker::GetCoreTicker().StandInNumTickers();
	ASSERT_TRUE(Loop.PreInit(Options, Error)) << Utf8(Error);

	// Loaded: the server exists but does not listen yet; the tab and the menu callback are registered.
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_FALSE(IsListening(Configured));
	const FTabSpawnerEntry* Spawner = FGlobalTabmanager::Get()->StandInFindSpawner(TEXT("Corvantis"));
	ASSERT_NE(Spawner, nullptr);
	EXPECT_EQ(Spawner->GetMenuType(), ETabSpawnerMenuType::Hidden);
	EXPECT_TRUE(Spawner->GetDisplayName().ToString().Equals(TEXT("Corvantis"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Spawner->GetDisplayName().StandInNamespace().Equals(TEXT("CorvantisUnreal"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Spawner->GetDisplayName().StandInKey().Equals(TEXT("TabTitle"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(UToolMenus::StandInHasStartupCallbacks());
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), TickersBefore);

	Loop.PostEngineInit();
	EXPECT_TRUE(Server().IsRunning());
	EXPECT_EQ(Server().GetPort(), Configured);
	EXPECT_TRUE(IsListening(Configured));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("LogCorvantis: Corvantis MCP listening on 127.0.0.1:%d/mcp"), Configured)));
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), TickersBefore + 1); // the city dressing ticker

	Loop.Exit();
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), TickersBefore);
	EXPECT_FALSE(UToolMenus::StandInHasStartupCallbacks());
	EXPECT_EQ(FGlobalTabmanager::Get()->StandInFindSpawner(TEXT("Corvantis")), nullptr);
	EXPECT_FALSE(FCoreDelegates::GetOnPostEngineInit().IsBound());
}

TEST_F(CorvantisModule, AutomaticStartOnATakenPortReportsTheBindFailure)
{
	// The editor's first start, before anything has enabled the HTTP module's listeners.
	asio::io_context Io;
	tcp::acceptor Holder(Io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
	const int Taken = Holder.local_endpoint().port();
	StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nMcpPort=" + std::to_string(Taken) + "\n");
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_EQ(Server().GetPort(), 0);
	EXPECT_STREQ(Utf8(Server().GetLastError()).c_str(), ("Could not bind HTTP port " + std::to_string(Taken)).c_str());
	EXPECT_EQ(Server().GetLogLines().Num(), 0);

	// Once the other program lets go of the port, Start binds it.
	Holder.close();
	FCorvantisUnrealModule::Get().StartServer();
	EXPECT_TRUE(Server().IsRunning());
	Port = Taken;
	EXPECT_EQ(Post(R"({"id":1,"method":"ping"})").Status, 200);
}

TEST_F(CorvantisModule, WithoutAutoStartNothingListensUntilStartServer)
{
	const int Configured = FreePort();
	StartEditor(std::string(NoAutoStart) + "McpPort=" + std::to_string(Configured) + "\n");
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_FALSE(IsListening(Configured));
	EXPECT_EQ(Server().GetLogLines().Num(), 0);

	FCorvantisUnrealModule::Get().StartServer();
	EXPECT_TRUE(Server().IsRunning());
	EXPECT_TRUE(IsListening(Configured));
	Port = Configured;
	EXPECT_EQ(Post(R"({"id":1,"method":"ping"})").Status, 200);

	FCorvantisUnrealModule::Get().StopServer();
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_EQ(Post(R"({"id":1,"method":"ping"})").Status, 404);
}

TEST_F(CorvantisModule, PanelTabOpensOnceAndReopensOnTheSameServer)
{
	StartEditor(NoAutoStart);
	FCorvantisUnrealModule::Get().OpenPanel();
	TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Corvantis")));
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(Tab->GetTabRole(), ETabRole::NomadTab);
	EXPECT_EQ(StaticCastSharedRef<SCorvantisPanel>(Tab->GetContent())->GetServer(), &Server());

	FCorvantisUnrealModule::Get().OpenPanel(); // already open: brought to front, not rebuilt
	EXPECT_EQ(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Corvantis"))), Tab);
	EXPECT_EQ(FGlobalTabmanager::Get()->StandInFrontTab(), Tab);

	Tab->RequestCloseTab();
	FCorvantisUnrealModule::Get().OpenPanel();
	TSharedPtr<SDockTab> Reopened = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Corvantis")));
	ASSERT_TRUE(Reopened.IsValid());
	EXPECT_FALSE(Reopened == Tab);
	EXPECT_EQ(StaticCastSharedRef<SCorvantisPanel>(Reopened->GetContent())->GetServer(), &Server());

	// The editor closes an open tab before the modules its widgets listen to shut down.
	const TWeakPtr<SWidget> OpenPanel = Reopened->GetContent();
	Reopened.Reset();
	Tab.Reset();
	Loop.Exit();
	EXPECT_FALSE(OpenPanel.IsValid());
	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Corvantis"))).IsValid());
}

TEST_F(CorvantisModule, ShutdownUnregistersMenusByOwnerAndStopsTheServer)
{
	StartEditorAndServer();
	const void* Module = &FCorvantisUnrealModule::Get();
	const int Listening = Port;
	Loop.Exit();
	const TArray<FToolMenuOwner> Owners = UToolMenus::StandInUnregisteredOwners();
	EXPECT_TRUE(Owners.Contains(FToolMenuOwner(Module)));
	// The listener belonged to the HTTP module, which has shut down too.
	EXPECT_FALSE(IsListening(Listening));
}

TEST_F(CorvantisModule, LoadedAfterEngineInitItNeitherTicksNorStarts)
{
	const int Configured = FreePort();
	StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nMcpPort=" + std::to_string(Configured) + "\n");
	FModuleManager::Get().UnloadModule(TEXT("CorvantisUnreal"));
	const int32 Tickers = FTSTicker::GetCoreTicker().StandInNumTickers();
	ASSERT_NE(FModuleManager::Get().LoadModule(TEXT("CorvantisUnreal")), nullptr);
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_EQ(FTSTicker::GetCoreTicker().StandInNumTickers(), Tickers);
}

class CorvantisSettings : public FPluginTest
{
};

TEST_F(CorvantisSettings, DefaultsAndClassData)
{
	StartEditor(NoAutoStart);
	UCorvantisUnrealSettings::StaticClass()->StandInResetDefaultObject();
	Project = std::make_unique<FTempProject>();
	UE::StandIn::SetProjectDir(Project->Path());
	GConfig->StandInReload();
	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	ASSERT_NE(Settings, nullptr);
	EXPECT_EQ(Settings->McpPort, 8001);
	EXPECT_TRUE(Settings->bAutoStartServer);
	EXPECT_TRUE(Settings->bAllowDuplicate);
	EXPECT_TRUE(Settings->bAllowDelete);
	EXPECT_FALSE(Settings->bAllowPython);
	EXPECT_EQ(Settings->MaxBatchItems, 1000);
	EXPECT_EQ(Settings->MaxInstances, 20000);
	EXPECT_TRUE(Settings->GetCategoryName() == FName(TEXT("Plugins")));
	EXPECT_TRUE(Settings->GetSectionName() == FName(TEXT("Corvantis")));
	EXPECT_TRUE(Settings->GetSectionText().ToString().Equals(TEXT("Corvantis"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Settings->GetSectionText().StandInNamespace().Equals(TEXT("Corvantis"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Settings->GetSectionText().StandInKey().Equals(TEXT("SettingsSection"), ESearchCase::CaseSensitive));
	UClass* Class = UCorvantisUnrealSettings::StaticClass();
	EXPECT_TRUE(Class->GetPathName().Equals(TEXT("/Script/CorvantisUnreal.CorvantisUnrealSettings"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Class->GetConfigName().Equals(TEXT("Editor"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_DefaultConfig));
	EXPECT_TRUE(Class->IsChildOf(UDeveloperSettings::StaticClass()));
	EXPECT_EQ(Class->FindPropertyByName(TEXT("MaxInstances"))->GetMetaData(TEXT("ClampMax")), TEXT("100000"));
}

TEST_F(CorvantisSettings, HandEditedValuesAreClampedWhereRead)
{
	struct FCase
	{
		const char* Ini;
		int32 BatchItems;
		int32 Instances;
	};
	const FCase Cases[] = {
		{"MaxBatchItems=0", 1, 20000},
		{"MaxBatchItems=-40", 1, 20000},
		{"MaxBatchItems=9000", 5000, 20000},
		{"MaxBatchItems=5000", 5000, 20000},
		{"MaxInstances=250000", 1000, 100000},
		{"MaxInstances=1", 1000, 1},
		// As the engine imports integers: text that does not parse keeps the default, hexadecimal reads.
		{"MaxBatchItems=abc", 1000, 20000},
		{"MaxBatchItems=", 1000, 20000},
		{"MaxBatchItems=0x10", 16, 20000},
		{"MaxInstances=0X1F4", 1000, 500},
		{"MaxBatchItems= 250 ", 250, 20000},
	};
	StartEditor(NoAutoStart);
	for (const FCase& C : Cases)
	{
		FTempProject CaseProject(std::string("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\n") + C.Ini + "\n");
		UE::StandIn::SetProjectDir(CaseProject.Path());
		UCorvantisUnrealSettings::StaticClass()->StandInResetDefaultObject();
		GConfig->StandInReload();
		EXPECT_EQ(GetMaxBatchItems(), C.BatchItems) << C.Ini;
		EXPECT_EQ(GetMaxInstances(), C.Instances) << C.Ini;
	}
}

TEST_F(CorvantisSettings, PortOutsideTheEditorRangeIsUsedAsWritten)
{
	StartEditor(std::string(NoAutoStart) + "McpPort=99999\n");
	EXPECT_EQ(GetDefault<UCorvantisUnrealSettings>()->McpPort, 99999);
	FCorvantisUnrealModule::Get().StartServer();
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_STREQ(Utf8(Server().GetLastError()).c_str(), "Could not bind HTTP port 99999");
}

TEST_F(CorvantisSettings, ChangesApplyToTheNextRead)
{
	StartEditor(NoAutoStart);
	EXPECT_TRUE(IsDeleteAllowed());
	GetMutableDefault<UCorvantisUnrealSettings>()->bAllowDelete = false;
	GetMutableDefault<UCorvantisUnrealSettings>()->bAllowPython = false;
	EXPECT_FALSE(IsDeleteAllowed());
	EXPECT_FALSE(IsPythonAllowed());
	EXPECT_TRUE(IsDuplicateAllowed());
	GetMutableDefault<UCorvantisUnrealSettings>()->bAllowPython = true;
	EXPECT_TRUE(IsPythonAllowed());
}

TEST_F(CorvantisSettings, FallbacksWhenTheDefaultObjectIsUnavailable)
{
	StartEditor(NoAutoStart);
	UCorvantisUnrealSettings::StaticClass()->StandInSetDefaultObjectAvailable(false);
	EXPECT_EQ(GetMaxBatchItems(), 1000);
	EXPECT_EQ(GetMaxInstances(), 20000);
	EXPECT_TRUE(IsDuplicateAllowed());
	EXPECT_TRUE(IsDeleteAllowed());
	// Running code is never allowed by a fallback.
	EXPECT_FALSE(IsPythonAllowed());
}

TEST_F(CorvantisSettings, NoAutomaticStartWithoutTheDefaultObject)
{
	const int Configured = FreePort();
	UCorvantisUnrealSettings::StaticClass()->StandInSetDefaultObjectAvailable(false);
	Project = std::make_unique<FTempProject>("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nMcpPort=" + std::to_string(Configured) + "\n");
	FStandInEngineOptions Options;
	Options.ProjectDir = Project->Path();
	Options.PluginDescriptors.Add(CORVANTIS_PLUGIN_DESCRIPTOR);
	FString Error;
	ASSERT_TRUE(Loop.PreInit(Options, Error));
	Loop.PostEngineInit();
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_FALSE(IsListening(Configured));
}

// The installer enables the engine plug-ins the descriptor lists, and nothing else: the list holds
// what the modules import (not optional) and what the tools work with (optional), in a fixed order.
TEST(CorvantisDescriptor, ListsTheEditorPlugInsAndLeavesThePcgModuleToTheCore)
{
	std::ifstream In(CORVANTIS_PLUGIN_DESCRIPTOR);
	const nlohmann::json Descriptor = nlohmann::json::parse(In);
	std::vector<std::string> Names;
	std::map<std::string, bool> Optional;
	for (const nlohmann::json& Plugin : Descriptor["Plugins"])
	{
		Names.push_back(Plugin["Name"]);
		Optional[Plugin["Name"]] = Plugin.value("Optional", false);
		EXPECT_EQ(Plugin["Enabled"], true) << Plugin.dump();
	}
	EXPECT_EQ(Names,
		(std::vector<std::string>{"PythonScriptPlugin", "PCG", "PCGPrimitives", "ToolsetRegistry", "ModelContextProtocol", "EditorToolset", "PCGToolset"}));
	EXPECT_EQ(Optional,
		(std::map<std::string, bool>{{"PythonScriptPlugin", false},
			{"PCG", true},
			{"PCGPrimitives", true},
			{"ToolsetRegistry", false},
			{"ModelContextProtocol", true},
			{"EditorToolset", true},
			{"PCGToolset", true}}));
	std::map<std::string, std::string> Phases;
	for (const nlohmann::json& Module : Descriptor["Modules"])
		Phases[Module["Name"]] = Module["LoadingPhase"];
	EXPECT_EQ(Phases, (std::map<std::string, std::string>{{"CorvantisUnreal", "Default"}, {"CorvantisUnrealPcg", "None"}}));
}

// The PCG module is loaded by the core, only where the PCG plug-in is enabled.
class CorvantisPcgModule : public FPluginTest
{
protected:
	bool StartAndSeeThePcgModule(bool bPcg)
	{
		Project = std::make_unique<FTempProject>(NoAutoStart);
		FStandInEngineOptions Options;
		Options.ProjectDir = Project->Path();
		Options.PluginDescriptors.Add(CORVANTIS_PLUGIN_DESCRIPTOR);
		if (!bPcg)
			Options.DisabledPlugins.Add(TEXT("PCG"));
		FString Error;
		EXPECT_TRUE(Loop.PreInit(Options, Error)) << Utf8(Error);
		EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(TEXT("CorvantisUnreal")));
		return FModuleManager::Get().IsModuleLoaded(TEXT("CorvantisUnrealPcg"));
	}
};

TEST_F(CorvantisPcgModule, LoadedByTheCoreWherePcgIsEnabled)
{
	EXPECT_TRUE(StartAndSeeThePcgModule(true));
}

TEST_F(CorvantisPcgModule, LeftOutWherePcgIsNot)
{
	EXPECT_FALSE(StartAndSeeThePcgModule(false));
}

// The engine's compiler settings do not say which charset a source file is read in: a text literal
// with a character outside ASCII ("Conexión", an arrow) is written escaped (TEXT("Conexi\u00F3n")),
// so that it reads the same whatever the charset. Comments may hold any character.
TEST(PluginSources, TextOutsideCommentsIsAsciiAndOtherCharactersAreEscaped)
{
	namespace fs = std::filesystem;
	const fs::path Source = fs::path(CORVANTIS_PLUGIN_DESCRIPTOR).parent_path() / "Source";
	ASSERT_TRUE(fs::is_directory(Source)) << Source;
	int Files = 0;
	std::vector<std::string> Found;
	for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Source))
	{
		const std::string Extension = Entry.path().extension().string();
		if (!Entry.is_regular_file() || (Extension != ".cpp" && Extension != ".h"))
			continue;
		++Files;
		std::ifstream In(Entry.path(), std::ios::binary);
		std::string Line;
		bool bInBlockComment = false;
		for (int Number = 1; std::getline(In, Line); ++Number)
		{
			// The code of the line: what no // or /* */ comment holds, strings read so that a "//" in
			// one is not taken for a comment.
			std::string Code;
			bool bInString = false;
			for (size_t Index = 0; Index < Line.size(); ++Index)
			{
				const char Char = Line[Index];
				const char Next = Index + 1 < Line.size() ? Line[Index + 1] : '\0';
				if (bInBlockComment)
				{
					if (Char == '*' && Next == '/')
					{
						bInBlockComment = false;
						++Index;
					}
					continue;
				}
				if (!bInString && Char == '/' && Next == '/')
					break;
				if (!bInString && Char == '/' && Next == '*')
				{
					bInBlockComment = true;
					++Index;
					continue;
				}
				if (Char == '\\' && bInString)
				{
					Code += Char;
					Code += Next;
					++Index;
					continue;
				}
				if (!bInString && Char == '\'')
				{
					// A character literal, '"' or '\'' among them, is taken whole.
					const size_t End = Line.find('\'', Index + (Next == '\\' ? 3 : 2));
					Code += Line.substr(Index, End == std::string::npos ? std::string::npos : End - Index + 1);
					Index = End == std::string::npos ? Line.size() : End;
					continue;
				}
				if (Char == '"')
					bInString = !bInString;
				Code += Char;
			}
			for (const char Char : Code)
			{
				if (static_cast<unsigned char>(Char) >= 0x80)
				{
					Found.push_back(fs::relative(Entry.path(), Source).string() + ":" + std::to_string(Number) + ": " + Line);
					break;
				}
			}
		}
	}
	EXPECT_GT(Files, 100);
	EXPECT_TRUE(Found.empty()) << testing::PrintToString(Found);
}
