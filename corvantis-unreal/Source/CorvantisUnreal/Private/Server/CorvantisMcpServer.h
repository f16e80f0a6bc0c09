#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "HAL/CriticalSection.h"
#include "HttpRequestHandler.h"
#include "HttpRouteHandle.h"
#include "Tools/CorvantisToolRegistry.h"

class IHttpRouter;

struct FToolCallState;

// Who sent a message: a browser adds an Origin header to every request a page makes, an MCP client
// sends none. A page on a loopback origin passes the endpoint's checks but never runs a script.
enum class ECorvantisCaller : uint8
{
	Client,
	WebPage,
};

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
	// A message's reply text (true), or false for a notification, which is never executed. RawId is
	// the message's id as written in the request, echoed exactly when the id is a number.
	bool AnswerMessage(const TSharedPtr<FJsonObject>& Message, const FString& RawId, FString& OutReply, ECorvantisCaller Caller = ECorvantisCaller::Client);
	TSharedPtr<FJsonObject> HandleRpc(const TSharedPtr<FJsonObject>& Message, ECorvantisCaller Caller = ECorvantisCaller::Client);
	static TSharedPtr<FJsonObject> BuildInitializeResult(const TSharedPtr<FJsonObject>& Params);
	TSharedPtr<FJsonObject> HandleToolsCall(const TSharedPtr<FJsonObject>& Params, ECorvantisCaller Caller = ECorvantisCaller::Client);
	// A tools/call message off the game thread: its reply is sent by the thread that gives the answer.
	void AnswerToolCall(const TSharedPtr<FJsonObject>& Message, const FString& RawId, ECorvantisCaller Caller, const FHttpResultCallback& OnComplete);
	// The script-running tool when a web page asks for it (a request with an Origin), else null.
	const FCorvantisToolDescriptor* FindPageScript(const FString& Name, ECorvantisCaller Caller) const;
	// {"tools": [...]}: the registered tools in list order, the same whatever the settings say.
	TSharedPtr<FJsonObject> BuildToolList() const { return Tools.BuildToolList(); }

	// A tool's result as a tools/call result: a text block (and the picture's block), isError and the
	// structured content.
	static TSharedPtr<FJsonObject> ToolCallResult(const FCorvantisToolResult& Result);
	// The text of the reply to the tools/call Message, {"jsonrpc", "id", "result": ToolCallResult(Result)}
	// as ReplyToString writes it, with the structured content serialized once instead of three times
	// (it is also the text block's string).
	static FString ToolCallReplyText(const TSharedPtr<FJsonObject>& Message, const FString& RawId, const FCorvantisToolResult& Result);

	// Tool calls and the activity log
	// OnAnswer, when given, runs once with the result on the thread that gives it (the game thread, or
	// the caller's at its time-out or the server's shut-down), before this returns the same result.
	// WhileRunning, when given, runs once on the caller's thread, before the answer is waited for: off
	// the game thread, once the call is on its way there, so that the tool need not wait for it.
	FCorvantisToolResult RunToolOnGameThread(const FString& Name, const TSharedPtr<FJsonObject>& Arguments,
		TFunction<void(const FCorvantisToolResult&)> OnAnswer = nullptr, TFunction<void()> WhileRunning = nullptr);
	// Runs the tool and notes its outcome in the activity log.
	FCorvantisToolResult DispatchTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments);
	// The two halves of DispatchTool, for a caller that answers in between.
	FCorvantisToolResult RunTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments);
	void NoteToolOutcome(const FString& Name, const FCorvantisToolResult& Result);
	static bool IsLongRunningTool(const FString& Name);
	void AppendLog(const FString& Text);
	TArray<FString> GetLogLines() const;

	// Test hooks: a stand-in handler for one dispatch entry (false when no entry has that name), and
	// a factor on the hand-over waits so that time-outs can be reached quickly.
	bool OverrideToolHandler(const FString& ToolName, FCorvantisToolHandler Handler) { return Tools.OverrideHandler(ToolName, MoveTemp(Handler)); }
	void SetToolWaitScale(double Scale) { ToolWaitScale = Scale; }
	int32 GetToolWaitMs(const FString& Name) const;

private:
	FString GetSessionId() const;
	void CompleteWithReply(const FHttpResultCallback& OnComplete, const FString& Reply);
	// tools/call's one road, however the message came: the page script refused, the call and its
	// outcome logged, the tool run on the game thread. OnAnswer, when given, hears the result as soon as
	// it is known (as RunToolOnGameThread's does), before the outcome is logged.
	FCorvantisToolResult CallTool(
		const FString& Name, const TSharedPtr<FJsonObject>& Arguments, ECorvantisCaller Caller, TFunction<void(const FCorvantisToolResult&)> OnAnswer);
	void LogToolCall(const FString& Name, const TSharedPtr<FJsonObject>& Arguments) const;
	void LogToolOutcome(const FString& Name, const FCorvantisToolResult& Result) const;
	void CompleteAccepted(const FHttpResultCallback& OnComplete);
	// RawIds: each element's id as written in the request (empty when it has none).
	void HandleBatch(
		const TArray<TSharedPtr<FJsonValue>>& Batch, const TArray<FString>& RawIds, ECorvantisCaller Caller, const FHttpResultCallback& OnComplete);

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
	// The built-in tools; a server of its own so that a test's stand-in handler stays with its server.
	FCorvantisToolRegistry Tools;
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
// Whether a reply's id is written as the request's own text (a number, large ones included) rather
// than as its parsed value.
bool IsIdEchoedAsSent(const TSharedPtr<FJsonValue>& Id, const FString& RawId);
// A reply written as condensed JSON, its "id" as the request's own number text when the id is a number.
FString ReplyToString(const TSharedPtr<FJsonObject>& Reply, const FString& RawId);
TSharedPtr<FJsonObject> ParseJsonBody(const TArray<uint8>& Body);
TSharedPtr<FJsonObject> ParseJsonText(const FString& Text);
