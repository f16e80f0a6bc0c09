#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "HAL/CriticalSection.h"
#include "HttpRequestHandler.h"
#include "HttpRouteHandle.h"

class IHttpRouter;

// What the dispatcher reads from a call's arguments for the tools that do not take them whole.
struct FToolCallArgs
{
	FString Actor; // "actor" as sent, not trimmed
	double Dx = 0.0;
	double Dy = 0.0;
	double Dz = 0.0;
	bool bVisible = true;
	FString Name; // "name" as sent, not trimmed
	double EyeZ = 160.0; // only a JSON number counts, not a numeric text
	bool bAllowDuplicate = true;
	TSharedPtr<FJsonObject> Arguments;
};

FToolCallArgs ReadToolCallArgs(const TSharedPtr<FJsonObject>& Arguments);
FString ReadActorArg(const TSharedPtr<FJsonObject>& Arguments);

using FToolHandler = TFunction<TSharedPtr<FJsonObject>(const FToolCallArgs&)>;

struct FToolRoute
{
	FString Name;
	FToolHandler Handler;
};

struct FToolCallState;

// The plug-in's MCP endpoint: JSON-RPC 2.0 over HTTP POST on "/mcp" of a loopback port. Always owned
// through a shared pointer: a request thread keeps it only while it answers, a queued tool call not at all.
class FCorvantisMcpServer : public TSharedFromThis<FCorvantisMcpServer>
{
public:
	FCorvantisMcpServer();

	bool Start(int32 InPort);
	void Stop();
	// For the editor's exit and the module's shut-down: stops, runs no tool handed over from now on
	// and answers every caller still waiting for one at once, so that no exit waits out a tool's wait.
	void Shutdown();
	bool IsShutDown() const;

	bool IsRunning() const { return bRunning; }
	int32 GetPort() const { return Port; }
	FString GetLastError() const { return LastError; }

	// The route handler of "/mcp": completes the request exactly once and always reports it handled.
	bool HandleRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);

	// JSON-RPC
	TSharedPtr<FJsonObject> HandleRpc(const TSharedPtr<FJsonObject>& Message);
	static TSharedPtr<FJsonObject> BuildInitializeResult(const TSharedPtr<FJsonObject>& Params);
	TSharedPtr<FJsonObject> HandleToolsCall(const TSharedPtr<FJsonObject>& Params);
	// {"tools": [...]}: the 46 tools in list order, the same whatever the settings say.
	static TSharedPtr<FJsonObject> BuildToolList();

	// Tool calls and the activity log
	TSharedPtr<FJsonObject> RunToolOnGameThread(const FString& Name, const TSharedPtr<FJsonObject>& Arguments);
	TSharedPtr<FJsonObject> DispatchTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments);
	static bool IsLongRunningTool(const FString& Name);
	void AppendLog(const FString& Text);
	TArray<FString> GetLogLines() const;

	// Test hooks: a stand-in handler for one dispatch entry (false when no entry has that name), and
	// a factor on the hand-over waits so that time-outs can be reached quickly.
	bool OverrideToolHandler(const FString& ToolName, FToolHandler Handler);
	void SetToolWaitScale(double Scale) { ToolWaitScale = Scale; }
	int32 GetToolWaitMs(const FString& Name) const;

private:
	FString GetSessionId() const;

	TSharedPtr<IHttpRouter> Router;
	FHttpRouteHandle PostRouteHandle;
	FHttpRouteHandle GetRouteHandle;
	FHttpRouteHandle DeleteRouteHandle;
	FString SessionId;
	FString LastError;
	int32 Port = 0;
	bool bRunning = false;
	mutable FCriticalSection LogLock;
	TArray<FString> ActivityLog;
	// Compared in this order; the first whole-name match (ignoring case) runs.
	TArray<FToolRoute> ToolRoutes;
	double ToolWaitScale = 1.0;
	// Calls handed to the game thread whose callers still wait, and whether Shutdown has run.
	mutable FCriticalSection CallsLock;
	TArray<TSharedPtr<FToolCallState>> WaitingCalls;
	bool bShutDown = false;
};

// Holds the server weakly: a request that arrives after the server is gone finds no handler, as
// after Stop.
FHttpRequestHandler MakeRouteHandler(const TWeakPtr<FCorvantisMcpServer>& Server);

// Only this computer may talk to the endpoint: the peer must be a loopback address, the Host header
// (when there is one) must name 127.0.0.1, localhost or [::1] with an optional port, and a browser's
// Origin header, when sent, must be one of those over http. Anything else could be DNS rebinding or
// a web page posting to the port.
bool IsLoopbackRequest(const FHttpServerRequest& Request);
TUniquePtr<FHttpServerResponse> MakeJsonResponse(int32 Status, const FString& Body);
FString JsonToString(const TSharedRef<FJsonObject>& Object);
TSharedPtr<FJsonObject> ParseJsonBody(const TArray<uint8>& Body);
