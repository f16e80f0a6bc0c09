#include "Server/CorvantisMcpServer.h"

#include "Async/Async.h"
#include "Async/Future.h"
#include "Tools/CorvantisToolResult.h"
#include "Dom/JsonValue.h"
#include "Misc/ScopeLock.h"

// What a handed-over call shares with its caller. The answer is given once: by the task, by the
// caller's time-out, or by the server's shut-down when the caller still waits then; whichever comes
// later is dropped.
struct FToolCallState
{
	FCriticalSection Lock;
	bool bAnswered = false;
	TPromise<FCorvantisToolResult> Promise;
	// Run with the answer on the thread that gives it, before the caller's thread is woken: the reply
	// goes out from the game thread at once instead of after a second hand-over back to the caller.
	TFunction<void(const FCorvantisToolResult&)> OnAnswer;

	void Answer(const FCorvantisToolResult& Result)
	{
		{
			FScopeLock Guard(&Lock);
			if (bAnswered)
			{
				return;
			}
			bAnswered = true;
		}
		if (OnAnswer)
		{
			OnAnswer(Result);
		}
		Promise.SetValue(Result);
	}
};

namespace
{
const int32 MaxActivityLines = 40;
const int32 ToolWaitMs = 30000;
const int32 LongToolWaitMs = 240000;

// Runs one tool call on the game thread and hands its result to whoever still waits for it. It holds
// the server weakly: a task still queued when the server shuts down or is gone runs nothing.
class FToolCallTask
{
public:
	FToolCallTask(const TWeakPtr<FCorvantisMcpServer>& InServer, const FString& InName, const TSharedRef<FJsonObject>& InArguments,
		const TSharedRef<FToolCallState>& InCall)
		: Server(InServer), Name(InName), Arguments(InArguments), Call(InCall)
	{
	}

	void DoTask()
	{
		const TSharedPtr<FCorvantisMcpServer> Pinned = Server.Pin();
		if (!Pinned.IsValid() || Pinned->IsShutDown())
		{
			Call->Answer(FCorvantisToolResult());
			return;
		}
		// The activity line waits until the answer is on its way.
		const FCorvantisToolResult Result = Pinned->RunTool(Name, Arguments);
		Call->Answer(Result);
		Pinned->NoteToolOutcome(Name, Result);
	}

private:
	TWeakPtr<FCorvantisMcpServer> Server;
	FString Name;
	TSharedRef<FJsonObject> Arguments;
	TSharedRef<FToolCallState> Call;
};
} // namespace

FCorvantisMcpServer::FCorvantisMcpServer() : Tools(GetBuiltInTools())
{
}

int32 FCorvantisMcpServer::GetToolWaitMs(const FString& Name) const
{
	const FCorvantisToolDescriptor* Tool = Tools.Find(Name);
	const int32 WaitMs = Tool && Tool->bLongRunning ? LongToolWaitMs : ToolWaitMs;
	return ToolWaitScale == 1.0 ? WaitMs : FMath::Max(1, (int32)FMath::Min(WaitMs * ToolWaitScale, (double)WaitMs));
}

bool FCorvantisMcpServer::IsLongRunningTool(const FString& Name)
{
	const FCorvantisToolDescriptor* Tool = GetBuiltInTools().Find(Name);
	return Tool && Tool->bLongRunning;
}

FCorvantisToolResult FCorvantisMcpServer::RunToolOnGameThread(
	const FString& Name, const TSharedPtr<FJsonObject>& Arguments, TFunction<void(const FCorvantisToolResult&)> OnAnswer, TFunction<void()> WhileRunning)
{
	if (IsInGameThread())
	{
		if (WhileRunning)
		{
			WhileRunning();
		}
		const FCorvantisToolResult Result = DispatchTool(Name, Arguments);
		if (OnAnswer)
		{
			OnAnswer(Result);
		}
		return Result;
	}

	const TSharedRef<FToolCallState> Call = MakeShared<FToolCallState>();
	Call->OnAnswer = MoveTemp(OnAnswer);
	TFuture<FCorvantisToolResult> Future = Call->Promise.GetFuture();
	{
		FScopeLock Lock(&CallsLock);
		if (bShutDown)
		{
			if (WhileRunning)
			{
				WhileRunning();
			}
			Call->Answer(FCorvantisToolResult());
			return Future.Get();
		}
		WaitingCalls.Add(Call);
	}
	const TSharedRef<FJsonObject> ArgumentsRef = Arguments.IsValid() ? Arguments.ToSharedRef() : MakeShared<FJsonObject>();
	auto Task = MakeShared<FToolCallTask>(TWeakPtr<FCorvantisMcpServer>(AsShared()), Name, ArgumentsRef, Call);
	AsyncTask(ENamedThreads::GameThread, [Task]() { Task->DoTask(); });
	if (WhileRunning)
	{
		WhileRunning();
	}

	if (!Future.WaitFor(FTimespan::FromMilliseconds(GetToolWaitMs(Name))))
	{
		// The task is not cancelled: it finishes on the game thread and writes its activity line. Had it
		// answered in the meantime, its own answer stands.
		Call->Answer(MakeToolError(CorvantisToolCode::Timeout,
			FString::Printf(TEXT("%s is still running on the Unreal game thread and will finish. Do not repeat it (no replace, no delete_actors); "
								 "read the level in a moment (find_actors, get_level_summary) to see the result."),
				*Name)));
	}
	{
		FScopeLock Lock(&CallsLock);
		WaitingCalls.Remove(Call);
	}
	return Future.Get();
}

FCorvantisToolResult FCorvantisMcpServer::DispatchTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments)
{
	const FCorvantisToolResult Result = RunTool(Name, Arguments);
	NoteToolOutcome(Name, Result);
	return Result;
}

FCorvantisToolResult FCorvantisMcpServer::RunTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments)
{
	return Tools.Run(Name, Arguments);
}

void FCorvantisMcpServer::NoteToolOutcome(const FString& Name, const FCorvantisToolResult& Result)
{
	if (Result.IsOk())
	{
		AppendLog(Result.HasLabel() ? FString::Printf(TEXT("%s ok %s"), *Name, *Result.GetLabel()) : FString::Printf(TEXT("%s ok"), *Name));
	}
	else
	{
		AppendLog(FString::Printf(TEXT("%s failed: %s"), *Name, *Result.GetMessage()));
	}
}

void FCorvantisMcpServer::Shutdown()
{
	Stop();
	TArray<TSharedPtr<FToolCallState>> Waiting;
	{
		FScopeLock Lock(&CallsLock);
		bShutDown = true;
		Waiting = MoveTemp(WaitingCalls);
		WaitingCalls.Reset();
	}
	// Their tasks will not run now, so "will finish" would be untrue: the callers learn there is no result.
	for (const TSharedPtr<FToolCallState>& Call : Waiting)
	{
		Call->Answer(FCorvantisToolResult());
	}
}

bool FCorvantisMcpServer::IsShutDown() const
{
	FScopeLock Lock(&CallsLock);
	return bShutDown;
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
