#pragma once

#include "CoreMinimal.h"
#include <atomic>

struct FStandInEngineOptions
{
	FString ProjectDir;
	// .uplugin files whose modules load as the editor loads an enabled plug-in's modules.
	TArray<FString> PluginDescriptors;
	// Folders searched for module libraries (libUnrealEditor-<Name>.so).
	TArray<FString> BinariesDirs;
	// Extra command-line text, such as "-ini:Editor:[Section]:Key=Value".
	FString CommandLine;
	// Plug-ins named in a descriptor's "Plugins" that this editor does not load, as if absent.
	TArray<FString> DisabledPlugins;
	bool bWorkerDelivery = false;
};

// The stand-in editor's engine loop: start-up, the game-thread tick and shut-down, in the editor's order.
class FStandInEngineLoop
{
public:
	// Sets up the project and the engine modules and loads the plug-ins' modules. False with a reason.
	bool PreInit(const FStandInEngineOptions& Options, FString& OutError);
	// The editor's user interface is up and the engine has finished initialising.
	void PostEngineInit();
	// One frame: the core ticker and the game-thread queue. Waits at most MaxWaitSeconds for work first.
	void Tick(double MaxWaitSeconds = 0.0);
	void RunUntil(const std::atomic<bool>& bStop);
	// Shuts every module down, newest first.
	void Exit();

private:
	double LastTickTime = 0.0;
	bool bExited = false;
};
