#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "HAL/CriticalSection.h"
#include "HttpRequestHandler.h"
#include "HttpRouteHandle.h"

class IHttpRouter;

// The plug-in's MCP endpoint: JSON-RPC 2.0 over HTTP POST on "/mcp" of a loopback port.
class FCorvantisMcpServer
{
public:
	bool Start(int32 InPort);
	void Stop();

	bool IsRunning() const { return bRunning; }
	int32 GetPort() const { return Port; }
	FString GetLastError() const { return LastError; }

	// The route handler of "/mcp": completes the request exactly once and always reports it handled.
	bool HandleRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);

	// JSON-RPC
	TSharedPtr<FJsonObject> HandleRpc(const TSharedPtr<FJsonObject>& Message);
	static TSharedPtr<FJsonObject> BuildInitializeResult(const TSharedPtr<FJsonObject>& Params);
	TSharedPtr<FJsonObject> HandleToolsCall(const TSharedPtr<FJsonObject>& Params);
	TArray<TSharedPtr<FJsonValue>> BuildToolList() const;

	// Tool calls and the activity log
	TSharedPtr<FJsonObject> RunToolOnGameThread(const FString& Name, const TSharedPtr<FJsonObject>& Arguments);
	TSharedPtr<FJsonObject> DispatchTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments);
	static bool IsLongRunningTool(const FString& Name);
	void AppendLog(const FString& Text);
	TArray<FString> GetLogLines() const;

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
};

FHttpRequestHandler MakeRouteHandler(FCorvantisMcpServer* Server);

// Only this computer may talk to the endpoint: the peer must be a loopback address, the Host header
// (when there is one) must name 127.0.0.1, localhost or [::1] with an optional port, and a browser's
// Origin header, when sent, must be one of those over http. Anything else could be DNS rebinding or
// a web page posting to the port.
bool IsLoopbackRequest(const FHttpServerRequest& Request);
TUniquePtr<FHttpServerResponse> MakeJsonResponse(int32 Status, const FString& Body);
FString JsonToString(const TSharedRef<FJsonObject>& Object);
TSharedPtr<FJsonObject> ParseJsonBody(const TArray<uint8>& Body);
