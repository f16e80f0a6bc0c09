#include "Startup/CorvantisUnreal.h"

#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/City/CorvantisCityDress.h"
#include "Server/CorvantisMcpServer.h"
#include "Panels/CorvantisPanel.h"
#include "Tools/City/CorvantisPcgLog.h"
#include "Settings/CorvantisUnrealSettings.h"
#include "Framework/Docking/TabManager.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "ToolMenus.h"
#include "Widgets/Docking/SDockTab.h"

namespace
{
const FName CorvantisTabName(TEXT("Corvantis"));
}

FCorvantisUnrealModule::~FCorvantisUnrealModule()
{
	Server.Reset();
}

void FCorvantisUnrealModule::StartupModule()
{
	// Listening waits for the post-engine-init hook: the engine is not ready while modules load.
	Server = MakeShared<FCorvantisMcpServer>();

	FGlobalTabmanager::Get()
		->RegisterNomadTabSpawner(CorvantisTabName, FOnSpawnTab::CreateRaw(this, &FCorvantisUnrealModule::OnSpawnTab))
		.SetDisplayName(NSLOCTEXT("CorvantisUnreal", "TabTitle", "Corvantis"))
		.SetMenuType(ETabSpawnerMenuType::Hidden);

	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(this, &FCorvantisUnrealModule::RegisterMenus));

	PostEngineInitHandle = FCoreDelegates::GetOnPostEngineInit().AddRaw(this, &FCorvantisUnrealModule::OnPostEngineInit);

	// The HTTP module may shut down before this one and wait for its request threads, so callers still
	// waiting for a tool are answered before any module shuts down.
	EnginePreExitHandle = FCoreDelegates::GetOnEnginePreExit().AddRaw(this, &FCorvantisUnrealModule::OnEnginePreExit);

	// The PCG module links the PCG plug-in, so it could not load in a project without it: the editor
	// leaves it alone (loading phase None) and it is loaded here only where PCG is enabled.
	if (IPluginManager::Get().FindEnabledPlugin(TEXT("PCG")).IsValid())
	{
		FModuleManager::Get().LoadModule(TEXT("CorvantisUnrealPcg"));
	}
}

void FCorvantisUnrealModule::OnPostEngineInit()
{
	RegisterCityDressTicker();

	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	if (Settings && Settings->bAutoStartServer && Server)
	{
		Server->Start(Settings->McpPort);
	}
}

void FCorvantisUnrealModule::OnEnginePreExit()
{
	if (Server)
	{
		Server->Shutdown();
	}
}

void FCorvantisUnrealModule::ShutdownModule()
{
	RemovePcgLogCapture();
	ForgetMeshBounds();

	if (PostEngineInitHandle.IsValid())
	{
		FCoreDelegates::GetOnPostEngineInit().Remove(PostEngineInitHandle);
		PostEngineInitHandle.Reset();
	}
	if (EnginePreExitHandle.IsValid())
	{
		FCoreDelegates::GetOnEnginePreExit().Remove(EnginePreExitHandle);
		EnginePreExitHandle.Reset();
	}

	UToolMenus::UnRegisterStartupCallback(this);
	if (FModuleManager::Get().IsModuleLoaded(TEXT("ToolMenus")) && UToolMenus::Get())
	{
		UToolMenus::Get()->UnregisterOwner(this);
	}

	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(CorvantisTabName);

	if (Server)
	{
		// A request thread may still hold the server; it goes with the last holder.
		Server->Shutdown();
		Server.Reset();
	}
}

FCorvantisUnrealModule& FCorvantisUnrealModule::Get()
{
	return FModuleManager::LoadModuleChecked<FCorvantisUnrealModule>(TEXT("CorvantisUnreal"));
}

void FCorvantisUnrealModule::StartServer()
{
	if (!Server)
	{
		return;
	}
	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	Server->Start(Settings ? Settings->McpPort : 8001);
}

void FCorvantisUnrealModule::StopServer()
{
	if (Server)
	{
		Server->Stop();
	}
}

void FCorvantisUnrealModule::OpenPanel()
{
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(CorvantisTabName));
}

TSharedRef<SDockTab> FCorvantisUnrealModule::OnSpawnTab(const FSpawnTabArgs& Args)
{
	return SNew(SDockTab).TabRole(ETabRole::NomadTab)[SNew(SCorvantisPanel, Server)];
}

IMPLEMENT_MODULE(FCorvantisUnrealModule, CorvantisUnreal)
