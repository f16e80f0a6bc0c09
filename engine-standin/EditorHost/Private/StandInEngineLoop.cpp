#include "StandInEngineLoop.h"
#include "UObject/Package.h"

#include "Containers/Ticker.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Editor.h"
#include "StandIn/StandInEditor.h"
#include "StandInFixture.h"
#include "StandInSavedPackages.h"
#include "FileHelpers.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "HttpServerStandIn.h"
#include "Internationalization/Internationalization.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/GameThread.h"
#include "AssetCompilingManager.h"
#include "ContentStreaming.h"
#include "ToolMenus.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

DEFINE_LOG_CATEGORY_STATIC(LogInit, Log, All);

namespace
{
// The stand-in's engine plug-ins, each one module of its name. A plug-in module that imports one of
// them must name it among its descriptor's plug-ins: the editor enables a plug-in's dependencies
// from that list only.
const TCHAR* const EnginePluginModules[] = {TEXT("PCG"), TEXT("PythonScriptPlugin"), TEXT("ToolsetRegistry")};

// The first engine plug-in a module of the descriptor imports without the descriptor listing it.
FString FindUnlistedImport(const FString& Module, const TArray<FString>& Listed)
{
	for (const FName& Import : FModuleManager::Get().StandInLibraryImports(FName(Module)))
	{
		const FString Name = Import.ToString();
		const bool bEnginePlugin = std::any_of(std::begin(EnginePluginModules),
			std::end(EnginePluginModules),
			[&Name](const TCHAR* Plugin) { return Name.Equals(Plugin, ESearchCase::IgnoreCase); });
		if (bEnginePlugin && !Listed.Contains(Name))
			return Name;
	}
	return FString();
}
} // namespace

namespace
{
// The engine's allocator keeps the pages it took from the system for its next allocations; glibc's
// gives a large freed block back at once, so every large array after it would pay page faults the
// editor does not pay. Blocks past 32 MB (glibc's highest threshold) still come and go whole.
void KeepFreedPagesAsTheEngineDoes()
{
#if defined(__GLIBC__)
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}
} // namespace

bool FStandInEngineLoop::PreInit(const FStandInEngineOptions& Options, FString& OutError)
{
	UE::StandIn::SetGameThreadToCurrent();
	KeepFreedPagesAsTheEngineDoes();
	// A loop that exited can start the editor again, as a user restarts it.
	bExited = false;
	FCommandLine::Set(Options.CommandLine);
	// The editor's language comes from its "-culture=" switch; without one the stand-in speaks English.
	FString Culture;
	if (!FParse::Value(FCommandLine::Get(), TEXT("-culture="), Culture) || !FInternationalization::Get().SetCurrentCulture(Culture))
	{
		FInternationalization::Get().SetCurrentCulture(TEXT("en"));
	}
	UE_LOG(LogInit, Log, TEXT("Culture: %s"), *FInternationalization::Get().GetCurrentCulture()->GetName());
	if (!Options.ProjectDir.IsEmpty())
	{
		if (!FPaths::DirectoryExists(Options.ProjectDir))
		{
			OutError = FString::Printf(TEXT("No project folder at %s"), *Options.ProjectDir);
			return false;
		}
		UE::StandIn::SetProjectDir(Options.ProjectDir);
	}
	GConfig->StandInReload();
	UE::StandIn::SetHttpRequestDelivery(Options.bWorkerDelivery ? UE::StandIn::EHttpDelivery::WorkerThread : UE::StandIn::EHttpDelivery::GameThread);
	for (const FString& Dir : Options.BinariesDirs)
	{
		FModuleManager::Get().AddBinariesDirectory(Dir);
	}

	// The editor loads its asset registry at start, before any plug-in: it outlives every plug-in
	// module at shut-down.
	for (const TCHAR* EngineModule : {TEXT("AssetRegistry"), TEXT("SlateCore"), TEXT("Slate"), TEXT("DeveloperSettings"), TEXT("ToolMenus")})
	{
		if (!FModuleManager::Get().LoadModule(EngineModule))
		{
			OutError = FString::Printf(TEXT("Engine module %s is missing"), EngineModule);
			return false;
		}
	}

	for (const FString& Descriptor : Options.PluginDescriptors)
	{
		FString Text;
		TSharedPtr<FJsonObject> Plugin;
		if (!FFileHelper::LoadFileToString(Text, *Descriptor) || !FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Plugin))
		{
			OutError = FString::Printf(TEXT("Could not read the plug-in descriptor %s"), *Descriptor);
			return false;
		}
		// The plug-ins it depends on load first; each stand-in engine plug-in is one module of its name.
		// One disabled here, or optional and not installed, is missing: the plug-in's modules that
		// import it cannot load, the others do.
		TArray<FName> Missing;
		TArray<FString> Listed;
		const TArray<TSharedPtr<FJsonValue>>* Dependencies = nullptr;
		if (Plugin->TryGetArrayField(TEXT("Plugins"), Dependencies))
		{
			for (const TSharedPtr<FJsonValue>& Entry : *Dependencies)
			{
				const TSharedPtr<FJsonObject>& Dependency = Entry->AsObject();
				if (!Dependency.IsValid())
					continue;
				const FString Name = Dependency->GetStringField(TEXT("Name"));
				Listed.Add(Name);
				bool bEnabled = false;
				bool bOptional = false;
				Dependency->TryGetBoolField(TEXT("Optional"), bOptional);
				if (!Dependency->TryGetBoolField(TEXT("Enabled"), bEnabled) || !bEnabled || Options.DisabledPlugins.Contains(Name))
				{
					if (!FModuleManager::Get().IsModuleLoaded(FName(Name)))
					{
						Missing.Add(FName(Name));
						UE::StandIn::SetPluginEnabled(Name, false);
					}
					continue;
				}
				UE::StandIn::SetPluginEnabled(Name, true);
				if (FModuleManager::Get().IsModuleLoaded(FName(Name)))
					continue;
				UE_LOG(LogInit, Log, TEXT("Loading plug-in %s"), *Name);
				if (!FModuleManager::Get().LoadModule(FName(Name)))
				{
					if (bOptional)
					{
						UE_LOG(LogInit, Log, TEXT("Optional plug-in %s is not installed"), *Name);
						Missing.Add(FName(Name));
						UE::StandIn::SetPluginEnabled(Name, false);
						continue;
					}
					OutError = FString::Printf(TEXT("Could not load plug-in %s: %s"), *Name, *FModuleManager::Get().StandInLastLoadError());
					return false;
				}
			}
		}
		// Every module of the plug-in is checked before any loads, those the editor leaves to the
		// plug-in's own code (loading phase None) included.
		for (const TSharedPtr<FJsonValue>& Entry : Plugin->GetArrayField(TEXT("Modules")))
		{
			const TSharedPtr<FJsonObject>& Module = Entry->AsObject();
			const FString Unlisted = Module.IsValid() ? FindUnlistedImport(Module->GetStringField(TEXT("Name")), Listed) : FString();
			if (!Unlisted.IsEmpty())
			{
				OutError = FString::Printf(
					TEXT("Module %s imports %s, which its plug-in does not list as a dependency."), *Module->GetStringField(TEXT("Name")), *Unlisted);
				return false;
			}
		}
		UE::StandIn::SetPluginEnabled(FPaths::GetBaseFilename(Descriptor), true);
		for (const TSharedPtr<FJsonValue>& Entry : Plugin->GetArrayField(TEXT("Modules")))
		{
			const TSharedPtr<FJsonObject>& Module = Entry->AsObject();
			if (!Module.IsValid())
				continue;
			const FString Name = Module->GetStringField(TEXT("Name"));
			FString Phase;
			if (Module->TryGetStringField(TEXT("LoadingPhase"), Phase) && Phase.Equals(TEXT("None"), ESearchCase::IgnoreCase))
				continue;
			const TArray<FName> Imports = FModuleManager::Get().StandInLibraryImports(FName(Name));
			const FName* Absent = Imports.FindByPredicate([&Missing](const FName& Import) { return Missing.Contains(Import); });
			if (Absent)
			{
				UE_LOG(LogInit, Warning, TEXT("Not loading module %s: it needs the plug-in %s, which is not enabled"), *Name, *Absent->ToString());
				continue;
			}
			UE_LOG(LogInit, Log, TEXT("Loading module %s"), *Name);
			if (!FModuleManager::Get().LoadModule(FName(Name)))
			{
				OutError = FString::Printf(TEXT("Could not load module %s: %s"), *Name, *FModuleManager::Get().StandInLastLoadError());
				return false;
			}
		}
	}
	// The editor engine and its open level, as the editor has them before plug-ins start their servers.
	UE::StandIn::StartEditor();
	const FString Fixture = UE::StandIn::GetProjectFixturePath();
	if (FPaths::FileExists(Fixture) && !UE::StandIn::LoadFixtureFile(Fixture, OutError))
	{
		OutError = FString::Printf(TEXT("Fixture %s: %s"), *Fixture, *OutError);
		return false;
	}
	// What earlier sessions saved into the project comes back; without a project nothing is written.
	if (Options.ProjectDir.IsEmpty())
	{
		UE::StandIn::SetPackageWriter(nullptr);
	}
	else
	{
		UE::StandIn::SetPackageWriter(&UE::StandIn::WriteProjectPackage);
		UE::StandIn::LoadProjectPackages();
	}
	LastTickTime = FPlatformTime::Seconds();
	return true;
}

void FStandInEngineLoop::PostEngineInit()
{
	UToolMenus::StandInRunStartupCallbacks();
	FCoreDelegates::GetOnPostEngineInit().Broadcast();
}

void FStandInEngineLoop::Tick(double MaxWaitSeconds)
{
	if (MaxWaitSeconds > 0.0)
	{
		UE::StandIn::WaitForGameThreadWork(MaxWaitSeconds);
	}
	const double Now = FPlatformTime::Seconds();
	const float DeltaTime = (float)(Now - LastTickTime);
	FTSTicker::GetCoreTicker().Tick(DeltaTime);
	LastTickTime = Now;
	// Meshes loaded by the work of earlier frames are compiled by now; those the work of this frame
	// loads still compile while it runs. Their textures come in one streaming step a frame.
	FAssetCompilingManager::Get().ProcessAsyncTasks();
	IStreamingManager::Get().Tick(DeltaTime);
	UE::StandIn::PumpGameThreadTasks();
}

void FStandInEngineLoop::RunUntil(const std::atomic<bool>& bStop)
{
	while (!bStop.load())
	{
		// Woken at once by queued game-thread work; otherwise about 60 frames a second.
		Tick(1.0 / 60.0);
	}
}

void FStandInEngineLoop::Exit()
{
	if (bExited)
		return;
	bExited = true;
	FGlobalTabmanager::Get()->StandInCloseAllTabs();
	FCoreDelegates::GetOnEnginePreExit().Broadcast();
	FModuleManager::Get().UnloadModulesAtShutdown();
	UE::StandIn::ReleaseLoadedPackages();
	UE::StandIn::StopEditor();
	UE::StandIn::SetPackageWriter(nullptr);
	UE::StandIn::ResetRegistry();
	UE::StandIn::ResetPlugins();
}
