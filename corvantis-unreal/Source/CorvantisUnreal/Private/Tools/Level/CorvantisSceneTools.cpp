// Scene inspection and the tools that act on one actor.
#include "Camera/CameraActor.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolHandlers.h"
#include "Tools/CorvantisToolResult.h"
#include "CoreGlobals.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "Engine/Selection.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Math/Rotator.h"
#include "Misc/EngineVersion.h"
#include "ScopedTransaction.h"

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
const int32 MaxVisibleActors = 200;

TSharedPtr<FJsonObject> NotFound()
{
	return MakeToolError(TEXT("not_found"), TEXT("No actor matched that label (or nothing is selected)."));
}

TSharedPtr<FJsonObject> NoEditor()
{
	return MakeToolError(TEXT("no_editor"), TEXT("Unreal Editor is not ready."));
}

void RedrawViewports()
{
	if (GEditor)
	{
		GEditor->RedrawLevelEditingViewports();
	}
}


FVector RootLocation(const AActor* Actor)
{
	const USceneComponent* Root = Actor->GetRootComponent();
	return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

TArray<TSharedPtr<FJsonValue>> SelectedActorRecords()
{
	TArray<TSharedPtr<FJsonValue>> Records;
	USelection* Selection = GEditor ? GEditor->GetSelectedActors() : nullptr;
	if (!Selection)
	{
		return Records;
	}
	for (int32 Index = 0; Index < Selection->Num(); ++Index)
	{
		if (const AActor* Actor = Cast<AActor>(Selection->GetSelectedObject(Index)))
		{
			Records.Add(MakeShared<FJsonValueObject>(ActorToJson(Actor)));
		}
	}
	return Records;
}
} // namespace

TSharedPtr<FJsonObject> HandlePingEditor()
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	UWorld* World = GetEditorWorld();
	Result->SetStringField(TEXT("engine"), FEngineVersion::Current().ToString());
	Result->SetStringField(TEXT("project"), FString(GInternalProjectName));
	Result->SetStringField(TEXT("map"), World ? World->GetMapName() : FString());
	Result->SetBoolField(TEXT("editor"), GEditor != nullptr);
	return MarkToolOk(Result);
}

TSharedPtr<FJsonObject> HandleGetSelection()
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	const TArray<TSharedPtr<FJsonValue>> Records = SelectedActorRecords();
	Result->SetArrayField(TEXT("actors"), Records);
	Result->SetNumberField(TEXT("count"), Records.Num());
	return MarkToolOk(Result);
}

TSharedPtr<FJsonObject> HandleGetVisibleActors()
{
	TArray<TSharedPtr<FJsonValue>> Records;
	// The actor iterator needs a world; without one the list is simply empty.
	if (UWorld* World = GetEditorWorld())
	{
		for (TActorIterator<AActor> It(World); It && Records.Num() < MaxVisibleActors; ++It)
		{
			const AActor* Actor = *It;
			if (Actor->IsHiddenEd() || Actor->bIsEditorPreviewActor || Cast<AWorldSettings>(Actor))
			{
				continue;
			}
			Records.Add(MakeShared<FJsonValueObject>(ActorToJson(Actor)));
		}
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetArrayField(TEXT("actors"), Records);
	Result->SetNumberField(TEXT("count"), Records.Num());
	return MarkToolOk(Result);
}

TSharedPtr<FJsonObject> HandleGetLevelSummary()
{
	UWorld* World = GetEditorWorld();
	int32 ActorCount = 0;
	if (World)
	{
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			++ActorCount;
		}
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("map"), World ? World->GetMapName() : FString());
	Result->SetNumberField(TEXT("actor_count"), ActorCount);
	Result->SetObjectField(TEXT("selection"), HandleGetSelection());
	return MarkToolOk(Result);
}

TSharedPtr<FJsonObject> HandleGetActorTransform(const FString& ActorText)
{
	AActor* Actor = FindActorByLabelOrSelection(ActorText);
	if (!Actor)
	{
		return NotFound();
	}
	return MarkToolOk(ActorToJson(Actor));
}

TSharedPtr<FJsonObject> HandleTranslateActor(const FString& ActorText, double Dx, double Dy, double Dz)
{
	AActor* Actor = FindActorByLabelOrSelection(ActorText);
	if (!Actor)
	{
		return NotFound();
	}
	FScopedTransaction Transaction(LOCTEXT("TranslateActor", "Corvantis Translate Actor"));
	Actor->Modify();
	Actor->SetActorLocation(RootLocation(Actor) + FVector(Dx, Dy, Dz), false, nullptr, ETeleportType::None);
	RedrawViewports();
	TSharedPtr<FJsonObject> Result = ActorToJson(Actor);
	Result->SetObjectField(TEXT("delta"), VectorToJson(FVector(Dx, Dy, Dz)));
	return MarkToolOk(Result);
}

TSharedPtr<FJsonObject> HandleDuplicateActor(const FString& ActorText, bool bAllowDuplicate)
{
	if (!bAllowDuplicate)
	{
		return MakeToolError(TEXT("forbidden"), TEXT("duplicate_actor is disabled in Corvantis plugin settings."));
	}
	UWorld* World = GetEditorWorld();
	if (!GEditor || !World)
	{
		return NoEditor();
	}
	AActor* Source = FindActorByLabelOrSelection(ActorText);
	if (!Source)
	{
		return NotFound();
	}
	// Checked before the selection is touched, so that a refusal leaves the editor as it was.
	UUnrealEdEngine* UnrealEd = Cast<UUnrealEdEngine>(GEditor);
	if (!UnrealEd || !Source->GetLevel())
	{
		return NoEditor();
	}
	FScopedTransaction Transaction(LOCTEXT("DuplicateActor", "Corvantis Duplicate Actor"));
	GEditor->SelectNone(false, true);
	GEditor->SelectActor(Source, true, true, /*bSelectEvenIfHidden=*/true);
	UnrealEd->edactDuplicateSelected(Source->GetLevel(), /*bOffsetLocations=*/true);

	AActor* Copy = nullptr;
	USelection* Selection = GEditor->GetSelectedActors();
	if (Selection && Selection->Num() > 0)
	{
		Copy = Cast<AActor>(Selection->GetSelectedObject(0));
		if (Copy == Source)
		{
			Copy = Selection->Num() > 1 ? Cast<AActor>(Selection->GetSelectedObject(1)) : nullptr;
		}
	}
	if (!Copy)
	{
		Transaction.Cancel();
		TSharedPtr<FJsonObject> Failure = MakeToolError(TEXT("duplicate_failed"),
			TEXT("The editor made no copy of that actor. Check that it can be duplicated in the level, or place a new one with spawn_actors."));
		Failure->SetObjectField(TEXT("source"), ActorToJson(Source));
		return Failure;
	}
	RedrawViewports();
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetObjectField(TEXT("source"), ActorToJson(Source));
	Result->SetObjectField(TEXT("duplicate"), ActorToJson(Copy));
	Result->SetStringField(TEXT("label"), Copy->GetActorLabel());
	return MarkToolOk(Result);
}

TSharedPtr<FJsonObject> HandleFocusActor(const FString& ActorText)
{
	AActor* Actor = FindActorByLabelOrSelection(ActorText);
	if (!Actor)
	{
		return NotFound();
	}
	GEditor->MoveViewportCamerasToActor(*Actor, /*bActiveViewportOnly=*/false);
	return MarkToolOk(ActorToJson(Actor));
}

TSharedPtr<FJsonObject> HandleSetActorVisibility(const FString& ActorText, bool bVisible)
{
	AActor* Actor = FindActorByLabelOrSelection(ActorText);
	if (!Actor)
	{
		return NotFound();
	}
	FScopedTransaction Transaction(LOCTEXT("SetVisibility", "Corvantis Set Actor Visibility"));
	Actor->Modify();
	Actor->SetIsTemporarilyHiddenInEditor(!bVisible);
	RedrawViewports();
	TSharedPtr<FJsonObject> Result = ActorToJson(Actor);
	Result->SetBoolField(TEXT("visible"), bVisible);
	return MarkToolOk(Result);
}

TSharedPtr<FJsonObject> HandleCreateCamera(const FString& Name, double EyeZ)
{
	UWorld* World = GetEditorWorld();
	if (!GEditor || !World)
	{
		return NoEditor();
	}
	FVector Location(0.0, 0.0, EyeZ);
	FRotator Rotation(-10.0, 0.0, 0.0);
	if (const AActor* Target = FindActorByLabelOrSelection(FString()))
	{
		const FVector TargetLocation = RootLocation(Target);
		Location = FVector(TargetLocation.X - 400.0, TargetLocation.Y, TargetLocation.Z + EyeZ);
		Rotation = (TargetLocation - Location).ToOrientationRotator();
	}
	FScopedTransaction Transaction(LOCTEXT("CreateCamera", "Corvantis Create Camera"));
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	ACameraActor* Camera = World->SpawnActor<ACameraActor>(Location, Rotation, Params);
	if (!Camera)
	{
		return MakeToolError(TEXT("spawn_failed"), TEXT("Could not spawn a camera actor."));
	}
	Camera->SetActorLabel(Name.IsEmpty() ? FString(TEXT("CorvantisCam")) : Name, /*bMarkDirty=*/true);
	GEditor->SelectNone(false, true);
	GEditor->SelectActor(Camera, true, true);
	RedrawViewports();
	return MarkToolOk(ActorToJson(Camera));
}

#undef LOCTEXT_NAMESPACE
