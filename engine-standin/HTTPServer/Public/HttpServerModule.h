#pragma once

#include "IHttpRouter.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"

class FHttpServerModuleImpl;

// Serves HTTP/1.1 for the editor: one listener per port, routes bound through its router.
class HTTPSERVER_API FHttpServerModule : public IModuleInterface
{
public:
	FHttpServerModule();
	~FHttpServerModule() override;
	void StartupModule() override;
	void ShutdownModule() override;

	static FHttpServerModule& Get() { return FModuleManager::LoadModuleChecked<FHttpServerModule>(TEXT("HTTPServer")); }
	static bool IsAvailable() { return FModuleManager::Get().IsModuleLoaded(TEXT("HTTPServer")); }

	// The router of Port's listener, created on first use. Nothing binds before StartAllListeners has
	// enabled listeners; after that a new listener binds at once, and with bFailOnBindFailure an empty
	// pointer comes back when it cannot.
	TSharedPtr<IHttpRouter> GetHttpRouter(uint32 Port, bool bFailOnBindFailure = false);
	void StartAllListeners();
	void StopAllListeners();
	bool HasPendingListeners() const;
	// Connections open now, closing ones included until they are gone.
	int32 StandInNumConnections() const;

private:
	TUniquePtr<FHttpServerModuleImpl> Impl;
};
