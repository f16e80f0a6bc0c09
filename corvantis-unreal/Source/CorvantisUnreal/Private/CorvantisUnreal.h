#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class FCorvantisMcpServer;
class SDockTab;
struct FSpawnTabArgs;

DECLARE_LOG_CATEGORY_EXTERN(LogCorvantis, Log, All);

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
	FCorvantisMcpServer* GetServer() const { return Server; }

private:
	TSharedRef<SDockTab> OnSpawnTab(const FSpawnTabArgs& Args);
	void RegisterMenus();
	void OnPostEngineInit();

	FCorvantisMcpServer* Server = nullptr;
	FDelegateHandle PostEngineInitHandle;
};
