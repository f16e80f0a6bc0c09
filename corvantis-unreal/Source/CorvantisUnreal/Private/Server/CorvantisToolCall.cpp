#include "Server/CorvantisMcpServer.h"

#include "Async/Async.h"
#include "Async/Future.h"
#include "Server/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolHandlers.h"
#include "Tools/CorvantisToolResult.h"
#include "Dom/JsonValue.h"
#include "Misc/ScopeLock.h"

// What a handed-over call shares with its caller. The answer is given once: by the task, or by the
// server's shut-down when the caller still waits then; whichever comes second is dropped.
struct FToolCallState
{
	FCriticalSection Lock;
	bool bAnswered = false;
	TPromise<TSharedPtr<FJsonObject>> Promise;

	void Answer(const TSharedPtr<FJsonObject>& Result)
	{
		FScopeLock Guard(&Lock);
		if (!bAnswered)
		{
			bAnswered = true;
			Promise.SetValue(Result);
		}
	}
};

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

TSharedPtr<FJsonObject> MakeNoResult()
{
	return MakeToolError(TEXT("empty"), TEXT("No result from Unreal."));
}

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
		Call->Answer(Pinned.IsValid() && !Pinned->IsShutDown() ? Pinned->DispatchTool(Name, Arguments) : MakeNoResult());
	}

private:
	TWeakPtr<FCorvantisMcpServer> Server;
	FString Name;
	TSharedRef<FJsonObject> Arguments;
	TSharedRef<FToolCallState> Call;
};

using FArgs = const FToolCallArgs&;

TArray<FToolRoute> MakeToolRoutes()
{
	return {
		{TEXT("ping_editor"), [](FArgs) { return HandlePingEditor(); }},
		{TEXT("get_selection"), [](FArgs) { return HandleGetSelection(); }},
		{TEXT("get_visible_actors"), [](FArgs) { return HandleGetVisibleActors(); }},
		{TEXT("get_level_summary"), [](FArgs) { return HandleGetLevelSummary(); }},
		{TEXT("get_actor_transform"), [](FArgs A) { return HandleGetActorTransform(A.Actor); }},
		{TEXT("translate_actor"), [](FArgs A) { return HandleTranslateActor(A.Actor, A.Dx, A.Dy, A.Dz); }},
		{TEXT("duplicate_actor"), [](FArgs A) { return HandleDuplicateActor(A.Actor, A.bAllowDuplicate); }},
		{TEXT("focus_actor"), [](FArgs A) { return HandleFocusActor(A.Actor); }},
		{TEXT("set_actor_visibility"), [](FArgs A) { return HandleSetActorVisibility(A.Actor, A.bVisible); }},
		{TEXT("create_camera"), [](FArgs A) { return HandleCreateCamera(A.Name, A.EyeZ); }},
		{TEXT("list_assets"), [](FArgs A) { return HandleListAssets(A.Arguments); }},
		{TEXT("describe_asset"), [](FArgs A) { return HandleDescribeAsset(A.Arguments); }},
		{TEXT("find_actors"), [](FArgs A) { return HandleFindActors(A.Arguments); }},
		{TEXT("get_ground_heights"), [](FArgs A) { return HandleGetGroundHeights(A.Arguments); }},
		{TEXT("spawn_actors"), [](FArgs A) { return HandleSpawnActors(A.Arguments); }},
		{TEXT("set_transforms"), [](FArgs A) { return HandleSetTransforms(A.Arguments); }},
		{TEXT("delete_actors"), [](FArgs A) { return HandleDeleteActors(A.Arguments); }},
		{TEXT("describe_district"), [](FArgs A) { return HandleDescribeDistrict(A.Arguments); }},
		{TEXT("build_district"), [](FArgs A) { return HandleBuildDistrict(A.Arguments); }},
		{TEXT("create_landscape"), [](FArgs A) { return HandleCreateLandscape(A.Arguments); }},
		{TEXT("set_landscape_material"), [](FArgs A) { return HandleSetLandscapeMaterial(A.Arguments); }},
		{TEXT("add_foliage"), [](FArgs A) { return HandleAddFoliage(A.Arguments); }},
		{TEXT("list_pcg_graphs"), [](FArgs A) { return HandleListPcgGraphs(A.Arguments); }},
		{TEXT("describe_pcg_graph"), [](FArgs A) { return HandleDescribePcgGraph(A.Arguments); }},
		{TEXT("build_pcg_city"), [](FArgs A) { return HandleBuildPcgCity(A.Arguments); }},
		{TEXT("classify_assets"), [](FArgs A) { return HandleClassifyAssets(A.Arguments); }},
		{TEXT("describe_kit"), [](FArgs A) { return HandleDescribeKit(A.Arguments); }},
		{TEXT("set_kit_roles"), [](FArgs A) { return HandleSetKitRoles(A.Arguments); }},
		{TEXT("make_building_grammar"), [](FArgs A) { return HandleMakeBuildingGrammar(A.Arguments); }},
		{TEXT("learn_kit_layout"), [](FArgs A) { return HandleLearnKitLayout(A.Arguments); }},
		{TEXT("get_kit_placement"), [](FArgs A) { return HandleGetKitPlacement(A.Arguments); }},
		{TEXT("set_kit_placement"), [](FArgs A) { return HandleSetKitPlacement(A.Arguments); }},
		{TEXT("build_kit_sample"), [](FArgs A) { return HandleBuildKitSample(A.Arguments); }},
		{TEXT("clear_kit_sample"), [](FArgs) { return HandleClearKitSample(); }},
		{TEXT("build_with_kit"), [](FArgs A) { return HandleBuildWithKit(A.Arguments); }},
		{TEXT("list_pcg_volumes"), [](FArgs A) { return HandleListPcgVolumes(A.Arguments); }},
		{TEXT("analyze_kit"), [](FArgs A) { return HandleAnalyzeKit(A.Arguments); }},
		{TEXT("kit_contact_sheet"), [](FArgs A) { return HandleKitContactSheet(A.Arguments); }},
		{TEXT("get_city_setup"), [](FArgs A) { return HandleGetCitySetup(A.Arguments); }},
		{TEXT("list_road_splines"), [](FArgs A) { return HandleListRoadSplines(A.Arguments); }},
		{TEXT("add_road_spline"), [](FArgs A) { return HandleAddRoadSpline(A.Arguments); }},
		{TEXT("pcg_job_status"), [](FArgs A) { return HandlePcgJobStatus(A.Arguments); }},
		{TEXT("set_pcg_params"), [](FArgs A) { return HandleSetPcgParams(A.Arguments); }},
		{TEXT("regenerate_pcg"), [](FArgs A) { return HandleRegeneratePcg(A.Arguments); }},
		{TEXT("setup_lighting"), [](FArgs A) { return HandleSetupLighting(A.Arguments); }},
		{TEXT("execute_python"), [](FArgs A) { return HandleExecutePython(A.Arguments); }},
	};
}
} // namespace

FString ReadActorArg(const TSharedPtr<FJsonObject>& Arguments)
{
	FString Actor;
	const TSharedPtr<FJsonValue> Value = Arguments.IsValid() ? Arguments->TryGetField(TEXT("actor")) : nullptr;
	if (Value.IsValid())
	{
		Value->TryGetString(Actor);
	}
	return Actor;
}

FToolCallArgs ReadToolCallArgs(const TSharedPtr<FJsonObject>& Arguments)
{
	FToolCallArgs Args;
	Args.Arguments = Arguments.IsValid() ? Arguments : MakeShared<FJsonObject>();
	Args.Actor = ReadActorArg(Args.Arguments);
	Args.bAllowDuplicate = IsDuplicateAllowed();
	const FJsonObject& Object = *Args.Arguments;
	// Each reader leaves its default in place when the member is missing or of another kind.
	double Number = 0.0;
	Args.Dx = Object.TryGetNumberField(TEXT("dx"), Number) ? Number : 0.0;
	Args.Dy = Object.TryGetNumberField(TEXT("dy"), Number) ? Number : 0.0;
	Args.Dz = Object.TryGetNumberField(TEXT("dz"), Number) ? Number : 0.0;
	bool bVisible = true;
	Args.bVisible = Object.TryGetBoolField(TEXT("visible"), bVisible) ? bVisible : true;
	FString Name;
	Args.Name = Object.TryGetStringField(TEXT("name"), Name) ? Name : FString();
	const TSharedPtr<FJsonValue> EyeZ = Object.TryGetField(TEXT("eye_z"));
	Args.EyeZ = EyeZ.IsValid() && EyeZ->Type == EJson::Number ? EyeZ->AsNumber() : 160.0;
	return Args;
}

FCorvantisMcpServer::FCorvantisMcpServer() : ToolRoutes(MakeToolRoutes())
{
}

bool FCorvantisMcpServer::OverrideToolHandler(const FString& ToolName, FToolHandler Handler)
{
	for (FToolRoute& Route : ToolRoutes)
	{
		if (Route.Name.Equals(ToolName, ESearchCase::IgnoreCase))
		{
			Route.Handler = MoveTemp(Handler);
			return true;
		}
	}
	return false;
}

int32 FCorvantisMcpServer::GetToolWaitMs(const FString& Name) const
{
	const int32 WaitMs = IsLongRunningTool(Name) ? LongToolWaitMs : ToolWaitMs;
	return ToolWaitScale == 1.0 ? WaitMs : FMath::Max(1, (int32)FMath::Min(WaitMs * ToolWaitScale, (double)WaitMs));
}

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

	const TSharedRef<FToolCallState> Call = MakeShared<FToolCallState>();
	TFuture<TSharedPtr<FJsonObject>> Future = Call->Promise.GetFuture();
	{
		FScopeLock Lock(&CallsLock);
		if (bShutDown)
		{
			return MakeNoResult();
		}
		WaitingCalls.Add(Call);
	}
	const TSharedRef<FJsonObject> ArgumentsRef = Arguments.IsValid() ? Arguments.ToSharedRef() : MakeShared<FJsonObject>();
	auto Task = MakeShared<FToolCallTask>(TWeakPtr<FCorvantisMcpServer>(AsShared()), Name, ArgumentsRef, Call);
	AsyncTask(ENamedThreads::GameThread, [Task]() { Task->DoTask(); });

	const bool bInTime = Future.WaitFor(FTimespan::FromMilliseconds(GetToolWaitMs(Name)));
	{
		FScopeLock Lock(&CallsLock);
		WaitingCalls.Remove(Call);
	}
	if (bInTime)
	{
		const TSharedPtr<FJsonObject> Value = Future.Get();
		return Value.IsValid() ? Value : MakeNoResult();
	}
	// The task is not cancelled: it finishes on the game thread and writes its activity line.
	return MakeToolError(TEXT("timeout"),
		FString::Printf(TEXT("%s is still running on the Unreal game thread and will finish. Do not repeat it (no replace, no delete_actors); "
							 "read the level in a moment (find_actors, get_level_summary) to see the result."),
			*Name));
}

TSharedPtr<FJsonObject> FCorvantisMcpServer::DispatchTool(const FString& Name, const TSharedPtr<FJsonObject>& Arguments)
{
	const FToolCallArgs Args = ReadToolCallArgs(Arguments);
	TSharedPtr<FJsonObject> Result = MakeToolError(TEXT("unknown_tool"), Name);
	for (const FToolRoute& Route : ToolRoutes)
	{
		if (Route.Name.Equals(Name, ESearchCase::IgnoreCase))
		{
			const TSharedPtr<FJsonObject> Answer = Route.Handler(Args);
			// A handler always answers; an empty one still gets a result and an activity line.
			Result = Answer.IsValid() ? Answer : MakeToolError(TEXT("empty"), TEXT("No result from Unreal."));
			break;
		}
	}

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
		Call->Answer(MakeNoResult());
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
