// Finding actors page by page, and deleting them by name, label or Outliner folder.
#include "Tools/Level/CorvantisActorIndex.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/CorvantisToolResult.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "ScopedTransaction.h"

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
const int32 MaxFindLimit = 500;

FString ReadLowerTrimmed(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key)
{
	FString Text;
	if (Args.IsValid())
	{
		Args->TryGetStringField(Key, Text);
	}
	return Text.TrimStartAndEnd().ToLower();
}
} // namespace

int32 ReadPageLimit(const TSharedPtr<FJsonObject>& Args, double Default, int32 Max)
{
	int32 Limit = 1;
	if (!TryTruncToInt32(GetNumberArg(Args, TEXT("limit"), Default), Limit) || Limit < 2)
	{
		return 1;
	}
	return FMath::Min(Limit, Max);
}

int32 ReadPageOffset(const TSharedPtr<FJsonObject>& Args)
{
	int32 Offset = 0;
	if (!TryTruncToInt32(GetNumberArg(Args, TEXT("offset"), 0.0), Offset) || Offset < 0)
	{
		return 0;
	}
	return Offset;
}

FCorvantisToolResult HandleFindActors(const TSharedPtr<FJsonObject>& Arguments)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const FString NameContains = ReadLowerTrimmed(Arguments, TEXT("name_contains"));
	const FString ClassContains = ReadLowerTrimmed(Arguments, TEXT("class_name"));
	const FString Folder = GetStringArg(Arguments, TEXT("folder"));
	const int32 Limit = ReadPageLimit(Arguments, 50.0, MaxFindLimit);
	const int32 Offset = ReadPageOffset(Arguments);

	TArray<TSharedPtr<FJsonValue>> Page;
	int32 Total = 0;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		const AActor* Actor = *It;
		if (Cast<AWorldSettings>(Actor) || Actor->bIsEditorPreviewActor)
		{
			continue;
		}
		if (!NameContains.IsEmpty() && !Actor->GetActorLabel().ToLower().Contains(NameContains))
		{
			continue;
		}
		const FString ClassName = Actor->GetClass() ? Actor->GetClass()->GetName().ToLower() : FString();
		if (!ClassContains.IsEmpty() && !ClassName.Contains(ClassContains))
		{
			continue;
		}
		if (!Folder.IsEmpty() && !IsActorInFolder(Actor, Folder))
		{
			continue;
		}
		if (Total >= Offset && Page.Num() < Limit)
		{
			Page.Add(MakeShared<FJsonValueObject>(ActorToJson(Actor)));
		}
		++Total;
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("total"), Total);
	Result->SetNumberField(TEXT("count"), Page.Num());
	Result->SetBoolField(TEXT("has_more"), (int64)Offset + Page.Num() < Total);
	Result->SetArrayField(TEXT("actors"), Page);
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleDeleteActors(const TSharedPtr<FJsonObject>& Arguments)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	if (!Arguments.IsValid() || !Arguments->TryGetArrayField(TEXT("actors"), Entries))
	{
		Entries = nullptr;
	}
	const FString Folder = GetStringArg(Arguments, TEXT("folder"));
	if ((!Entries || Entries->Num() == 0) && Folder.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::BadRequest, TEXT("Give actors (labels or ids) and/or a folder to delete."));
	}

	const FActorIndex Index = BuildActorIndex(World);
	TArray<AActor*> ToDelete;
	// The "actors" entry that first named each actor, or -1 for one that only the folder brought in,
	// so a refusal is reported against what the caller sent.
	TArray<int32> EntryOf;
	TSet<AActor*> Seen;
	TArray<TSharedPtr<FJsonValue>> Errors;
	int32 Missing = 0;
	auto Collect = [&](AActor* Actor, int32 Entry)
	{
		bool bAlready = false;
		Seen.Add(Actor, &bAlready);
		if (!bAlready)
		{
			ToDelete.Add(Actor);
			EntryOf.Add(Entry);
		}
	};
	if (Entries)
	{
		for (int32 Item = 0; Item < Entries->Num(); ++Item)
		{
			const TSharedPtr<FJsonValue>& Entry = (*Entries)[Item];
			if (!Entry.IsValid() || Entry->Type != EJson::String)
			{
				continue;
			}
			const FString Text = Entry->AsString().TrimStartAndEnd();
			if (Text.IsEmpty())
			{
				continue;
			}
			if (AActor* Actor = FindActorInIndex(Index, Text))
			{
				Collect(Actor, Item);
			}
			else
			{
				++Missing;
				AddItemError(Errors, Item, FString::Printf(TEXT("no actor matched %s"), *Entry->AsString()));
			}
		}
	}
	if (!Folder.IsEmpty())
	{
		// Walk the world rather than the name index: object names are unique only within a level,
		// so the index keeps one of two same-named actors and the other would survive.
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			if (!Cast<AWorldSettings>(*It) && IsActorInFolder(*It, Folder))
			{
				Collect(*It, INDEX_NONE);
			}
		}
	}

	const int32 Limit = GetMaxBatchItems();
	if (ToDelete.Num() > Limit)
	{
		return MakeToolError(CorvantisToolCode::TooMany,
			FString::Printf(TEXT("%d actors matched; the limit is %d per call. Narrow it or delete in parts."), ToDelete.Num(), Limit));
	}
	if (ToDelete.Num() == 0)
	{
		FCorvantisToolResult Failure = MakeToolError(CorvantisToolCode::NotFound, TEXT("Nothing matched, so nothing was deleted."));
		if (Errors.Num() > 0)
		{
			Failure.With(TEXT("errors"), MakeShared<FJsonValueArray>(Errors));
		}
		return Failure;
	}

	FScopedTransaction Transaction(LOCTEXT("DeleteActors", "Corvantis Delete Actors"));
	int32 Deleted = 0;
	int32 Refused = 0;
	for (int32 Position = 0; Position < ToDelete.Num(); ++Position)
	{
		AActor* Actor = ToDelete[Position];
		if (World->EditorDestroyActor(Actor, /*bShouldModifyLevel=*/true))
		{
			++Deleted;
		}
		else
		{
			++Refused;
			AddItemError(Errors, EntryOf[Position], FString::Printf(TEXT("could not delete %s"), *Actor->GetActorLabel()));
		}
	}
	if (Deleted == 0)
	{
		Transaction.Cancel();
		return MakeToolError(CorvantisToolCode::DeleteFailed, TEXT("The matching actors could not be deleted."));
	}
	GEditor->RedrawLevelEditingViewports();
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("deleted"), Deleted);
	Result->SetNumberField(TEXT("missing"), Missing);
	if (Refused > 0)
	{
		// Some actors are still in the level: a partial result, which the client sees as an error.
		Result->SetNumberField(TEXT("failed"), Refused);
		return FCorvantisToolResult::Partial(Result, Errors);
	}
	if (Errors.Num() > 0)
	{
		Result->SetArrayField(TEXT("errors"), Errors);
	}
	return MarkToolOk(Result);
}

void RegisterFindTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties FindActors;
	FindActors.Add(TEXT("name_contains"), StringProp(TEXT("Only actors whose label contains this text.")));
	FindActors.Add(TEXT("class_name"), StringProp(TEXT("Only actors whose class name contains this text, e.g. StaticMeshActor.")));
	FindActors.Add(TEXT("folder"), StringProp(TEXT("Only actors in this World Outliner folder (and its subfolders).")));
	FindActors.Add(TEXT("limit"), NumberProp(TEXT("Max results (default 50, max 500).")));
	FindActors.Add(TEXT("offset"), NumberProp(TEXT("Skip this many results (paging).")));
	Registry.Add({
		.Name = TEXT("find_actors"),
		.Description =
			TEXT("Search the level by label, class or folder with paging. Returns total plus a page of actors, each with a stable id usable in other tools."),
		.Properties = FindActors,
		.Handler = &HandleFindActors,
	});
}

void RegisterDeleteTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Delete;
	Delete.Add(TEXT("actors"), StringArrayProp(TEXT("Actor labels or ids to delete.")));
	Delete.Add(TEXT("folder"), StringProp(TEXT("Delete every actor in this World Outliner folder (and subfolders), e.g. Corvantis.")));
	Registry.Add({
		.Name = TEXT("delete_actors"),
		.Description = TEXT(
			"Delete actors by label/id and/or by folder in ONE undo step (Ctrl+Z restores them). Use the folder to clear what spawn_actors made before rebuilding."),
		.Properties = Delete,
		.Hint = ECorvantisToolHint::Destructive,
		.bLongRunning = true,
		.Gate = ECorvantisToolGate::Delete,
		.Handler = &HandleDeleteActors,
	});
}

#undef LOCTEXT_NAMESPACE
