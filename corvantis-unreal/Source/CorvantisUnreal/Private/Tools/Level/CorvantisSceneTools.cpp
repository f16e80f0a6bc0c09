// Scene inspection and the tools that act on one actor.
#include "Camera/CameraActor.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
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

FCorvantisToolResult NotFound()
{
	return MakeToolError(CorvantisToolCode::NotFound, TEXT("No actor matched that label (or nothing is selected)."));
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

// "eye_z" counts only as a JSON number: a numeric text keeps the default eye height.
double ReadEyeZ(const TSharedPtr<FJsonObject>& Arguments)
{
	const TSharedPtr<FJsonValue> EyeZ = Arguments->TryGetField(TEXT("eye_z"));
	return EyeZ.IsValid() && EyeZ->Type == EJson::Number ? EyeZ->AsNumber() : 160.0;
}

} // namespace

FCorvantisToolResult HandlePingEditor()
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	UWorld* World = GetEditorWorld();
	// The version cannot change while the editor runs: written once, not on every ping.
	static const FString EngineVersion = FEngineVersion::Current().ToString();
	Result->SetStringField(TEXT("engine"), EngineVersion);
	Result->SetStringField(TEXT("project"), FString(GInternalProjectName));
	Result->SetStringField(TEXT("map"), World ? World->GetMapName() : FString());
	Result->SetBoolField(TEXT("editor"), GEditor != nullptr);
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleGetSelection()
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	const TArray<TSharedPtr<FJsonValue>> Records = SelectedActorRecords();
	Result->SetArrayField(TEXT("actors"), Records);
	Result->SetNumberField(TEXT("count"), Records.Num());
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleGetVisibleActors()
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

FCorvantisToolResult HandleGetLevelSummary()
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
	Result->SetObjectField(TEXT("selection"), HandleGetSelection().ToJson());
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleGetActorTransform(const FString& ActorText)
{
	AActor* Actor = FindActorByLabelOrSelection(ActorText);
	if (!Actor)
	{
		return NotFound();
	}
	return MarkToolOk(ActorToJson(Actor));
}

FCorvantisToolResult HandleTranslateActor(const FString& ActorText, double Dx, double Dy, double Dz)
{
	AActor* Actor = FindActorByLabelOrSelection(ActorText);
	if (!Actor)
	{
		return NotFound();
	}
	for (const TPair<const TCHAR*, double>& Move :
		{TPair<const TCHAR*, double>(TEXT("dx"), Dx), TPair<const TCHAR*, double>(TEXT("dy"), Dy), TPair<const TCHAR*, double>(TEXT("dz"), Dz)})
	{
		if (!FMath::IsFinite(Move.Value))
		{
			return MakeToolError(CorvantisToolCode::BadRequest, NotFiniteError(Move.Key));
		}
	}
	const FVector Destination = RootLocation(Actor) + FVector(Dx, Dy, Dz);
	if (!IsInsideWorld(Destination))
	{
		return MakeToolError(CorvantisToolCode::BadRequest, OutsideWorldError(TEXT("dx, dy, dz")));
	}
	FScopedTransaction Transaction(LOCTEXT("TranslateActor", "Corvantis Translate Actor"));
	Actor->Modify();
	Actor->SetActorLocation(Destination, false, nullptr, ETeleportType::None);
	RedrawViewports();
	TSharedPtr<FJsonObject> Result = ActorToJson(Actor);
	Result->SetObjectField(TEXT("delta"), VectorToJson(FVector(Dx, Dy, Dz)));
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleDuplicateActor(const FString& ActorText)
{
	FCorvantisToolResult Refusal;
	if (!RequireEditorWorld(Refusal))
	{
		return Refusal;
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
		return MakeNoEditorResult();
	}
	// The selection the user had, put back when no copy comes of the command.
	TArray<AActor*> SelectedBefore;
	if (USelection* Before = GEditor->GetSelectedActors())
	{
		for (int32 Index = 0; Index < Before->Num(); ++Index)
		{
			if (AActor* Actor = Cast<AActor>(Before->GetSelectedObject(Index)))
			{
				SelectedBefore.Add(Actor);
			}
		}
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
		// Cancelling drops only the undo record; the selection is put back by hand.
		Transaction.Cancel();
		GEditor->SelectNone(false, true);
		for (AActor* Actor : SelectedBefore)
		{
			GEditor->SelectActor(Actor, true, false, /*bSelectEvenIfHidden=*/true);
		}
		return MakeToolError(CorvantisToolCode::DuplicateFailed,
			TEXT("The editor made no copy of that actor. Check that it can be duplicated in the level, or place a new one with spawn_actors."))
			.With(TEXT("source"), MakeShared<FJsonValueObject>(ActorToJson(Source)));
	}
	RedrawViewports();
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetObjectField(TEXT("source"), ActorToJson(Source));
	Result->SetObjectField(TEXT("duplicate"), ActorToJson(Copy));
	Result->SetStringField(TEXT("label"), Copy->GetActorLabel());
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleFocusActor(const FString& ActorText)
{
	AActor* Actor = FindActorByLabelOrSelection(ActorText);
	if (!Actor)
	{
		return NotFound();
	}
	GEditor->MoveViewportCamerasToActor(*Actor, /*bActiveViewportOnly=*/false);
	return MarkToolOk(ActorToJson(Actor));
}

FCorvantisToolResult HandleSetActorVisibility(const FString& ActorText, bool bVisible)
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

FCorvantisToolResult HandleCreateCamera(const FString& Name, double EyeZ)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	if (!FMath::IsFinite(EyeZ))
	{
		return MakeToolError(CorvantisToolCode::BadRequest, NotFiniteError(TEXT("eye_z")));
	}
	FVector Location(0.0, 0.0, EyeZ);
	FRotator Rotation(-10.0, 0.0, 0.0);
	if (const AActor* Target = FindActorByLabelOrSelection(FString()))
	{
		const FVector TargetLocation = RootLocation(Target);
		Location = FVector(TargetLocation.X - 400.0, TargetLocation.Y, TargetLocation.Z + EyeZ);
		Rotation = (TargetLocation - Location).ToOrientationRotator();
	}
	if (!IsInsideWorld(Location))
	{
		return MakeToolError(CorvantisToolCode::BadRequest, OutsideWorldError(TEXT("eye_z")));
	}
	FScopedTransaction Transaction(LOCTEXT("CreateCamera", "Corvantis Create Camera"));
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	ACameraActor* Camera = World->SpawnActor<ACameraActor>(Location, Rotation, Params);
	if (!Camera)
	{
		return MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("Could not spawn a camera actor."));
	}
	Camera->SetActorLabel(Name.IsEmpty() ? FString(TEXT("CorvantisCam")) : Name, /*bMarkDirty=*/true);
	GEditor->SelectNone(false, true);
	GEditor->SelectActor(Camera, true, true);
	RedrawViewports();
	return MarkToolOk(ActorToJson(Camera));
}

namespace
{
// The moves are read as finite numbers: one that is not, or a text without a digit (which the engine
// would read as 0), is refused with the member's name before anything is looked up.
FCorvantisToolResult TranslateFromArguments(const TSharedPtr<FJsonObject>& Arguments)
{
	FVector Move = FVector::ZeroVector;
	FString Refusal;
	if (!ReadFiniteNumberArg(Arguments, TEXT("dx"), 0.0, Move.X, Refusal) || !ReadFiniteNumberArg(Arguments, TEXT("dy"), 0.0, Move.Y, Refusal) ||
		!ReadFiniteNumberArg(Arguments, TEXT("dz"), 0.0, Move.Z, Refusal))
	{
		return MakeToolError(CorvantisToolCode::BadRequest, Refusal);
	}
	return HandleTranslateActor(ReadActorArg(Arguments), Move.X, Move.Y, Move.Z);
}
} // namespace

void RegisterSceneTools(FCorvantisToolRegistry& Registry)
{
	using FArgs = const TSharedPtr<FJsonObject>&;
	Registry.Add({
		.Name = TEXT("ping_editor"),
		.Description = TEXT("Check that Unreal Editor is open and return map name."),
		.Handler = [](FArgs) { return HandlePingEditor(); },
	});
	Registry.Add({
		.Name = TEXT("get_selection"),
		.Description = TEXT("List currently selected actors in the level editor."),
		.Handler = [](FArgs) { return HandleGetSelection(); },
	});
	Registry.Add({
		.Name = TEXT("get_visible_actors"),
		.Description = TEXT("List actors in the current level that are not hidden in the editor."),
		.Handler = [](FArgs) { return HandleGetVisibleActors(); },
	});
	Registry.Add({
		.Name = TEXT("get_level_summary"),
		.Description = TEXT("Map name, actor count, and current selection."),
		.Handler = [](FArgs) { return HandleGetLevelSummary(); },
	});

	// "actor" is passed as sent, not trimmed: the actor lookup decides what a blank means.
	FToolProperties ActorSet;
	ActorSet.Add(TEXT("actor"), StringProp(TEXT("Actor label or id. Empty = the single selected actor.")));
	Registry.Add({
		.Name = TEXT("get_actor_transform"),
		.Description = TEXT("World location/rotation of an actor by label, or the selected actor."),
		.Properties = ActorSet,
		.Handler = [](FArgs A) { return HandleGetActorTransform(ReadActorArg(A)); },
	});

	FToolProperties Translate = ActorSet;
	Translate.Add(TEXT("dx"), NumberProp(TEXT("Delta centimetres on X (Unreal units).")));
	Translate.Add(TEXT("dy"), NumberProp(TEXT("Delta centimetres on Y.")));
	Translate.Add(TEXT("dz"), NumberProp(TEXT("Delta centimetres on Z.")));
	Registry.Add({
		.Name = TEXT("translate_actor"),
		.Description = TEXT("Move an actor by a centimetre delta on X/Y/Z. Uses the selected actor if actor is omitted."),
		.Properties = Translate,
		.Handler = &TranslateFromArguments,
	});

	Registry.Add({
		.Name = TEXT("duplicate_actor"),
		.Description = TEXT("Duplicate an actor (or the selection) in the current level."),
		.Properties = ActorSet,
		.Gate = ECorvantisToolGate::Duplicate,
		.Handler = [](FArgs A) { return HandleDuplicateActor(ReadActorArg(A)); },
	});
	Registry.Add({
		.Name = TEXT("focus_actor"),
		.Description = TEXT("Frame the viewport cameras on an actor."),
		.Properties = ActorSet,
		.Handler = [](FArgs A) { return HandleFocusActor(ReadActorArg(A)); },
	});

	FToolProperties Visibility = ActorSet;
	Visibility.Add(TEXT("visible"), BoolProp(TEXT("true = show in editor, false = hide.")));
	Registry.Add({
		.Name = TEXT("set_actor_visibility"),
		.Description = TEXT("Show or hide an actor in the editor."),
		.Properties = Visibility,
		.Handler = [](FArgs A) { return HandleSetActorVisibility(ReadActorArg(A), GetBoolArg(A, TEXT("visible"), true)); },
	});

	FToolProperties Camera;
	Camera.Add(TEXT("name"), StringProp(TEXT("New camera label. Default CorvantisCam.")));
	Camera.Add(TEXT("eye_z"), NumberProp(TEXT("Eye height in centimetres. Default 160.")));
	Registry.Add({
		.Name = TEXT("create_camera"),
		.Description = TEXT("Spawn a camera at ~eye height, looking at the selected actor when one is selected."),
		.Properties = Camera,
		.Handler = [](FArgs A) { return HandleCreateCamera(GetUntrimmedStringArg(A, TEXT("name")), ReadEyeZ(A)); },
	});
}

#undef LOCTEXT_NAMESPACE
