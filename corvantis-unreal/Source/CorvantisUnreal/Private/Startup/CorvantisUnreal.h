#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class FCorvantisMcpServer;
class SDockTab;
struct FSpawnTabArgs;

class FCorvantisUnrealModule : public IModuleInterface
{
public:
	virtual ~FCorvantisUnrealModule() override;
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

	static FCorvantisUnrealModule& Get();

	void StartServer();
	void StopServer();
	void OpenPanel();
	FCorvantisMcpServer* GetServer() const { return Server.Get(); }
	TWeakPtr<FCorvantisMcpServer> GetServerWeak() const { return Server; }

private:
	TSharedRef<SDockTab> OnSpawnTab(const FSpawnTabArgs& Args);
	void RegisterMenus();
	void OnPostEngineInit();
	void OnEnginePreExit();

	// Shared so that a request or a queued tool call can outlive the module's hold on it safely.
	TSharedPtr<FCorvantisMcpServer> Server;
	FDelegateHandle PostEngineInitHandle;
	FDelegateHandle EnginePreExitHandle;
};
