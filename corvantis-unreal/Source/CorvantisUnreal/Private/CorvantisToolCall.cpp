#include "CorvantisMcpServer.h"

#include "Async/Async.h"
#include "Async/Future.h"
#include "CorvantisToolResult.h"
#include "Misc/ScopeLock.h"

namespace
{
const int32 MaxActivityLines = 40;
const int32 ToolWaitMs = 30000;
const int32 LongToolWaitMs = 240000;

const TCHAR* LongRunningTools[] = {
	TEXT("create_landscape"), TEXT("add_foliage"), TEXT("execute_python"), TEXT("build_pcg_city"), TEXT("regenerate_pcg"),
	TEXT("set_pcg_params"), TEXT("classify_assets"), TEXT("make_building_grammar"), TEXT("describe_kit"), TEXT("set_kit_roles"),
	TEXT("build_district"), TEXT("spawn_actors"), TEXT("delete_actors"), TEXT("set_transforms"), TEXT("analyze_kit"),
	TEXT("kit_contact_sheet"), TEXT("learn_kit_layout"), TEXT("set_kit_placement"), TEXT("build_kit_sample"), TEXT("clear_kit_sample"),
	TEXT("build_with_kit"),
};

// Runs one tool call on the game thread and hands its result to whoever still waits for it.
class FToolCallTask
{
public:
	FToolCallTask(FCorvantisMcpServer* InServer, const FString& InName, const TSharedRef<FJsonObject>& InArguments, TSharedRef<TPromise<TSharedPtr<FJsonObject>>> InPromise)
		: Server(InServer), Name(InName), Arguments(InArguments), Promise(MoveTemp(InPromise))
	{
	}

	void DoTask()
	{
		Promise->SetValue(Server->DispatchTool(Name, Arguments));
	}

private:
	FCorvantisMcpServer* Server;
	FString Name;
	TSharedRef<FJsonObject> Arguments;
	TSharedRef<TPromise<TSharedPtr<FJsonObject>>> Promise;
};
} // namespace

bool FCorvantisMcpServer::IsLongRunningTool(const FString& Name)
{
	for (const TCHAR* Tool : LongRunningTools)
	{
		if (Name.Equals(Tool, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

TSharedPtr<FJsonObject> FCorvantisMcpServer::RunToolOnGameThread(const FString& Name, const TSharedPtr<FJsonObject>& Arguments)
{
	if (IsInGameThread())
	{
		return DispatchTool(Name, Arguments);
	}

	TSharedRef<TPromise<TSharedPtr<FJsonObject>>> Promise = MakeShared<TPromise<TSharedPtr<FJsonObject>>>();
	TFuture<TSharedPtr<FJsonObject>> Future = Promise->GetFuture();
	const TSharedRef<FJsonObject> ArgumentsRef = Arguments.IsValid() ? Arguments.ToSharedRef() : MakeShared<FJsonObject>();
	auto Task = MakeShared<FToolCallTask>(this, Name, ArgumentsRef, Promise);
	AsyncTask(ENamedThreads::GameThread, [Task]() { Task->DoTask(); });

	const int32 WaitMs = IsLongRunningTool(Name) ? LongToolWaitMs : ToolWaitMs;
	if (Future.WaitFor(FTimespan::FromMilliseconds(WaitMs)))
	{
		const TSharedPtr<FJsonObject> Value = Future.Get();
		return Value.IsValid() ? Value : MakeToolError(TEXT("empty"), TEXT("No result from Unreal."));
	}
	// The task is not cancelled: it finishes on the game thread and writes its activity line.
	return MakeToolError(TEXT("timeout"),
		FString::Printf(TEXT("%s is still running on the Unreal game thread and will finish. Do not repeat it (no replace, no delete_actors); "
							 "read the level in a moment (find_actors, get_level_summary) to see the result."),
			*Name));
}

TSharedPtr<FJsonObject> FCorvantisMcpServer::DispatchTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments)
{
	// The dispatch table fills in as the tool handlers are built; until then no name is served.
	TSharedPtr<FJsonObject> Result = MakeToolError(TEXT("unknown_tool"), FString::Printf(TEXT("%s is not available in this build."), *Name));

	bool bOk = true;
	Result->TryGetBoolField(TEXT("ok"), bOk);
	if (bOk)
	{
		FString Line = FString::Printf(TEXT("%s ok"), *Name);
		const TSharedPtr<FJsonValue> Label = Result->TryGetField(TEXT("label"));
		if (Label.IsValid() && Label->Type == EJson::String)
		{
			Line += TEXT(" ") + Label->AsString();
		}
		AppendLog(Line);
	}
	else
	{
		FString ErrorMessage;
		Result->TryGetStringField(TEXT("message"), ErrorMessage);
		AppendLog(FString::Printf(TEXT("%s failed: %s"), *Name, *ErrorMessage));
	}
	return Result;
}

void FCorvantisMcpServer::AppendLog(const FString& Text)
{
	FScopeLock Lock(&LogLock);
	ActivityLog.Add(FDateTime::Now().ToString(TEXT("%H:%M:%S")) + TEXT("  ") + Text);
	while (ActivityLog.Num() > MaxActivityLines)
	{
		ActivityLog.RemoveAt(0);
	}
}

TArray<FString> FCorvantisMcpServer::GetLogLines() const
{
	FScopeLock Lock(&LogLock);
	return ActivityLog;
}
