#include "CorvantisPcgJobTools.h"

#include "City/CorvantisPcgJobs.h"
#include "CorvantisPcgReport.h"
#include "CorvantisPcgVolumes.h"
#include "GameFramework/Actor.h"
#include "PCGComponent.h"
#include "Tools/CorvantisToolArgs.h"

namespace
{
const TCHAR* const GeneratedNext = TEXT("Generated. list_pcg_volumes shows the meshes and their scale.");

bool IsAllJob(const FString& JobId)
{
	return JobId.Equals(TEXT("all"), ESearchCase::IgnoreCase);
}

// The summary with the generation state widened to the component's partition cells.
TSharedPtr<FJsonObject> SummarizeJobVolume(const FPcgComponentEntry& Entry, bool bGenerating, int32 Resources)
{
	TSharedPtr<FJsonObject> Summary = VolumeSummaryToJson(Entry.Actor, Entry.Component);
	Summary->SetBoolField(TEXT("generating"), bGenerating);
	Summary->SetNumberField(TEXT("generated_resources"), Resources);
	return Summary;
}

FCorvantisToolResult AllJobStatus(UWorld* World, const FString& JobId)
{
	TArray<TSharedPtr<FJsonValue>> Volumes;
	bool bAnyGenerating = false;
	bool bAnyLost = false;
	int32 Total = 0;
	for (const FPcgComponentEntry& Entry : ForEachPcgComponent(World))
	{
		int32 Resources = 0;
		const bool bGenerating = ReadPcgGenerationState(World, Entry.Component, Resources);
		TSharedPtr<FJsonObject> Summary = SummarizeJobVolume(Entry, bGenerating, Resources);
		Summary->RemoveField(TEXT("params"));
		Volumes.Add(MakeShared<FJsonValueObject>(Summary));
		bAnyGenerating = bAnyGenerating || bGenerating;
		bAnyLost = bAnyLost || (!bGenerating && Resources == 0 && CountLostPcgResources(World, Entry.Component) > 0);
		Total += Resources;
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetArrayField(TEXT("volumes"), Volumes);
	Result->SetBoolField(TEXT("generating"), bAnyGenerating);
	Result->SetNumberField(TEXT("generated_resources"), Total);
	if (bAnyGenerating)
	{
		StartPcgJob(Result, JobId, false);
		return MarkToolOk(Result);
	}
	Result->SetStringField(TEXT("job_id"), JobId);
	// Nothing generated because an undo and a redo took it: failed (a job ends done or failed), and why.
	if (Total == 0 && bAnyLost)
	{
		Result->SetStringField(TEXT("status"), TEXT("failed"));
		Result->SetStringField(TEXT("next"), NotGeneratedNote);
		return MarkToolOk(Result);
	}
	Result->SetStringField(TEXT("status"), Total > 0 ? TEXT("done") : TEXT("failed"));
	Result->SetStringField(TEXT("next"),
		Total > 0               ? GeneratedNext
			: Volumes.Num() > 0 ? TEXT("The PCG volumes generated nothing: check their graphs and parameters with list_pcg_volumes.")
								: TEXT("This level has no PCG volume."));
	return MarkToolOk(Result);
}

FCorvantisToolResult VolumeJobStatus(UWorld* World, const FString& JobId)
{
	FPcgComponentEntry Entry;
	FString Message;
	Entry.Component = ResolvePcgVolume(World, JobId, Entry.Actor, Message);
	if (!Entry.Component)
	{
		TSharedPtr<FJsonObject> Failed = MakeShared<FJsonObject>();
		Failed->SetStringField(TEXT("job_id"), JobId);
		Failed->SetStringField(TEXT("status"), TEXT("failed"));
		Failed->SetStringField(TEXT("reason"), Message);
		return MarkToolOk(Failed);
	}
	int32 Resources = 0;
	const bool bGenerating = ReadPcgGenerationState(World, Entry.Component, Resources);
	TSharedPtr<FJsonObject> Result = SummarizeJobVolume(Entry, bGenerating, Resources);
	if (bGenerating)
	{
		// Not afresh: what the job logged so far stays for its finished report.
		StartPcgJob(Result, JobId, false);
		return MarkToolOk(Result);
	}
	// Brought back by an undo and a redo without what it generated: never done, and a client (the city
	// panel too) that knows a job only as running, done or failed hears that it failed, and why.
	if (Resources == 0 && CountLostPcgResources(World, Entry.Component) > 0)
	{
		Result->SetStringField(TEXT("reason"), NotGeneratedReason);
		Result->SetStringField(TEXT("job_id"), JobId);
		Result->SetStringField(TEXT("status"), TEXT("failed"));
		Result->SetStringField(TEXT("next"), NotGeneratedNext);
		return MarkToolOk(Result);
	}
	if (Resources == 0)
	{
		Result->SetStringField(TEXT("reason"), TEXT("The volume finished generating and produced nothing."));
	}
	else if (const TSharedPtr<FJsonObject> Placement = DressPcgCity(World, Entry.Actor, Entry.Component, false))
	{
		Result->SetObjectField(TEXT("placement"), Placement);
	}
	const TSharedPtr<FJsonObject> Report = BuildVolumeReport(World, Entry.Actor, Entry.Component);
	for (const TCHAR* Key : {TEXT("kit_instances_by_layer"), TEXT("empty_layers"), TEXT("pcg_warnings"), TEXT("diagnosis"), TEXT("problem")})
	{
		if (const TSharedPtr<FJsonValue> Value = Report->TryGetField(Key))
		{
			Result->SetField(Key, Value);
		}
	}
	Result->SetStringField(TEXT("job_id"), JobId);
	Result->SetStringField(TEXT("status"), Resources > 0 ? TEXT("done") : TEXT("failed"));
	Result->SetStringField(TEXT("next"),
		Resources > 0 ? GeneratedNext
					  : TEXT("Generated nothing: check the graph and its parameters (list_pcg_volumes, describe_pcg_graph), then set_pcg_params."));
	return MarkToolOk(Result);
}
} // namespace

FCorvantisToolResult HandlePcgJobStatus(const TSharedPtr<FJsonObject>& Args)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const FString JobId = GetStringArgCopy(Args, TEXT("job_id"));
	if (JobId.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::BadArgs,
			TEXT("job_id is required: the job_id build_pcg_city, regenerate_pcg or set_pcg_params returned (the PCG volume label, or all)."));
	}
	return IsAllJob(JobId) ? AllJobStatus(World, JobId) : VolumeJobStatus(World, JobId);
}

FCorvantisToolResult HandleRegeneratePcg(const TSharedPtr<FJsonObject>& Args)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const FString Volume = GetStringArgCopy(Args, TEXT("volume"));
	FString JobId = TEXT("all");
	TArray<TSharedPtr<FJsonValue>> Labels;
	if (IsAllJob(Volume))
	{
		for (const FPcgComponentEntry& Entry : ForEachPcgComponent(World))
		{
			RegeneratePcgComponent(Entry.Component);
			Labels.Add(MakeShared<FJsonValueString>(Entry.Actor->GetActorLabel()));
		}
	}
	else
	{
		AActor* Actor = nullptr;
		FString Message;
		UPCGComponent* Component = ResolvePcgVolume(World, Volume, Actor, Message);
		if (!Component)
		{
			return MakeToolError(CorvantisToolCode::NotFound, Message);
		}
		RegeneratePcgComponent(Component);
		JobId = Actor->GetActorLabel();
		Labels.Add(MakeShared<FJsonValueString>(JobId));
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetArrayField(TEXT("regenerating"), Labels);
	StartPcgJob(Result, JobId, true);
	Result->SetStringField(TEXT("next"), TEXT("Generation runs in the background: pcg_job_status with this job_id says when it is done."));
	return MarkToolOk(Result);
}
