// The city panel test fixture: the in-process editor with a level, small kits made the city's kit,
// the panel opened and ticked on the UI clock, and the tool handlers a test stands in.
#pragma once

#include "PluginTestSupport.h"

#include "CityPanelTestSupport.h"
#include "Components/SplineComponent.h"
#include "CorvantisPcgJobTools.h"
#include "CorvantisPcgListTools.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Materials/Material.h"
#include "PCGComponent.h"
#include "Panels/SCorvantisCityPanel.h"
#include "Serialization/JsonSerializer.h"
#include "StandInFixture.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKit.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"
#include "Widgets/Notifications/SNotificationList.h"
#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

using TestSupport::Utf8;
using json = nlohmann::ordered_json;
using namespace CityPanelTest;

namespace CityPanelTest
{
inline FString GCultureSwitch;
inline bool GSpanish = false;

inline std::string Say(const std::string& English, const std::string& Spanish)
{
	return GSpanish ? Spanish : English;
}

inline const FName PanelTestOwner(TEXT("CityPanelTest"));
inline const FName PcgModuleOwner(TEXT("CorvantisUnrealPcg"));

inline TSharedPtr<FJsonObject> ParseObject(const json& Value)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Value.dump().c_str())), Object);
	return Object;
}

inline FCorvantisToolResult Answer(const json& Payload)
{
	return MarkToolOk(ParseObject(Payload));
}

inline std::string SplineActor(const std::string& Label, const char* Tag, double LengthCm, double Y = 0.0)
{
	std::ostringstream Out;
	Out << R"({"class": "Actor", "label": ")" << Label << R"(", "location": [0, )" << Y << ", 0]";
	if (Tag && Tag[0])
		Out << R"(, "tags": [")" << Tag << R"("])";
	Out << R"(, "spline": {"points": [[0, )" << Y << R"(, 0], [)" << LengthCm << ", " << Y << R"(, 0]], "linear": true}})";
	return Out.str();
}

// Meshes of a small kit folder and the roles given to them by hand, so that the analysis offers
// exactly the purposes a test needs.
struct FKitPiece
{
	const char* Name;
	const char* Role;
	const char* Size = "400, 100, 300";
};
} // namespace CityPanelTest

class CityPanel : public FPluginTest
{
protected:
	void SetUp() override
	{
		EngineCommandLine = GCultureSwitch;
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FSlateNotificationManager::Get().StandInReset();
		Load("");
	}

	void TearDown() override
	{
		Panel.Reset();
		TakeBackToolHandlers(PanelTestOwner);
		if (bOverrodeBuildWithKit)
			Registry().OverrideHandler(TEXT("build_with_kit"), SavedBuildWithKit);
		FSlateNotificationManager::Get().StandInReset();
		FPluginTest::TearDown();
	}

	static FCorvantisToolRegistry& Registry() { return const_cast<FCorvantisToolRegistry&>(GetBuiltInTools()); }
	static UWorld* World() { return GEditor->GetEditorWorldContext().World(); }

	void Load(const std::string& Actors, const std::string& Assets = "")
	{
		for (AActor* Actor : World()->StandInGetActors())
			if (Actor != (AActor*)World()->GetWorldSettings())
				World()->StandInRemoveFromLevel(Actor);
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString((R"({"map": "Town", "assets": [)" + Assets + R"(], "actors": [)" + Actors + "]}").c_str()), Error))
			<< Utf8(Error);
	}

	AActor* Find(const std::string& Label)
	{
		for (TActorIterator<AActor> It(World()); It; ++It)
			if (Utf8(It->GetActorLabel()) == Label)
				return *It;
		ADD_FAILURE() << "no actor " << Label;
		return nullptr;
	}

	// A saved kit over /Game/<Name> whose pieces have these roles, made the city set-up's kit.
	void UseKit(
		const char* Name, std::initializer_list<FKitPiece> Pieces, const char* Purpose = "", double Density = 1.0, double SizeM = 0.0, const char* Style = "")
	{
		std::string Assets;
		FKit Kit;
		Kit.Name = FString(Name);
		Kit.Folders.Add(FString((std::string("/Game/") + Name).c_str()));
		for (const FKitPiece& Piece : Pieces)
		{
			const std::string Path = std::string("/Game/") + Name + "/" + Piece.Name;
			Assets += (Assets.empty() ? "" : ",") + std::string(R"({"path": ")") + Path + R"(", "class": "StaticMesh", "size": [)" + Piece.Size + "]}";
			// A piece without a role is left to the analyzer's guess.
			if (Piece.Role[0])
				Kit.HandRoles.Add(FString((Path + "." + Piece.Name).c_str()), FString(Piece.Role));
		}
		if (!KitExtraAssets.empty())
			Assets += "," + KitExtraAssets;
		Kit.Placement = KitPlacement;
		Load(LevelActors, Assets);
		ASSERT_TRUE(SaveKitProfile(Kit));
		FCitySetup Setup;
		Setup.Kit = FString(Name);
		Setup.KitFolders = Kit.Folders;
		Setup.Purpose = FString(Purpose);
		Setup.Density = Density;
		Setup.SizeM = SizeM;
		Setup.Style = FString(Style);
		ASSERT_TRUE(SaveCitySetup(Setup));
	}

	// A kit that offers every purpose; the set-up's purpose picks the one the panel shows.
	void UseKitFor(const char* Purpose, double Density = 1.0)
	{
		UseKit("AllKit",
			{{"SM_WallA", "facade_module:wall"},
				{"SM_WallB", "facade_module:wall"},
				{"SM_WinA", "facade_module:window"},
				{"SM_WinB", "facade_module:window"},
				{"SM_Track", "structure:track"},
				{"SM_Platform", "structure:platform"},
				{"SM_Oak", "tree"},
				{"SM_Bush", "nature:bush"},
				{"SM_Floor", "interior:floor"},
				{"SM_InWall", "interior:wall"},
				{"SM_Bench", "prop:street"},
				{"SM_Lamp", "prop:street"},
				{"SM_Bin", "prop:street"},
				{"SM_Sign", "prop:street"}},
			Purpose,
			Density);
	}

	void SetSetup(std::function<void(FCitySetup&)> Change)
	{
		FCitySetup Setup = LoadCitySetup();
		Change(Setup);
		ASSERT_TRUE(SaveCitySetup(Setup));
	}

	void Open()
	{
		Panel = SNew(SCorvantisCityPanel);
		Settle();
	}

	// The panel with step 2 opened, as the user opens it to see the lines.
	void OpenWhere()
	{
		Open();
		ToggleStep(Root(), 1);
	}

	// Ticks the panel every 50 ms of the UI clock for that long.
	void Run(double Seconds)
	{
		const int32 Steps = FMath::Max(1, (int32)FMath::FloorToDouble(Seconds / 0.05 + 0.5));
		for (int32 Step = 0; Step < Steps; ++Step)
			TickPanel(*Panel, 0.05);
	}
	// Long enough for any scheduled refresh to run.
	void Settle() { Run(0.4); }

	// The PCG module's handlers give way to the test's; the job and volume tools the test does not
	// stand in are lent again as they are, so the summary and the poll read the level.
	void LendPcg(std::initializer_list<std::pair<const TCHAR*, FCorvantisToolHandler>> Handlers)
	{
		TakeBackToolHandlers(PcgModuleOwner);
		// A test may lend again: what it lent before goes back first, as a module's would.
		TakeBackToolHandlers(PanelTestOwner);
		std::vector<std::pair<const TCHAR*, FCorvantisToolHandler>> All(Handlers);
		const std::pair<const TCHAR*, FCorvantisToolHandler> Real[] = {
			{TEXT("pcg_job_status"), &HandlePcgJobStatus}, {TEXT("list_pcg_volumes"), &HandleListPcgVolumes}, {TEXT("regenerate_pcg"), &HandleRegeneratePcg}};
		for (const auto& Tool : Real)
			if (std::none_of(All.begin(), All.end(), [&](const auto& Given) { return FString(Given.first) == Tool.first; }))
				All.push_back(Tool);
		for (const auto& [Tool, Handler] : All)
			ASSERT_TRUE(LendToolHandler(PanelTestOwner, Tool, Handler)) << Utf8(Tool);
	}
	void Lend(const TCHAR* Tool, FCorvantisToolHandler Handler) { LendPcg({{Tool, MoveTemp(Handler)}}); }
	// build_with_kit has a handler of its own: the test one replaces it until the test ends.
	void StandInBuildWithKit(FCorvantisToolHandler Handler)
	{
		if (!bOverrodeBuildWithKit)
			SavedBuildWithKit = Registry().Find(TEXT("build_with_kit"))->Handler;
		bOverrodeBuildWithKit = true;
		ASSERT_TRUE(Registry().OverrideHandler(TEXT("build_with_kit"), MoveTemp(Handler)));
	}

	SWidget& Root() { return *Panel; }
	std::string ResultLine() { return ResultTextOf(Root()); }

	std::string LevelActors;
	// What the next kit brings beside its pieces: assets of the project (Blueprints, maps) and the
	// placement its profile holds.
	std::string KitExtraAssets;
	TSharedPtr<FJsonObject> KitPlacement;
	TSharedPtr<SCorvantisCityPanel> Panel;
	bool bOverrodeBuildWithKit = false;
	FCorvantisToolHandler SavedBuildWithKit;
};
