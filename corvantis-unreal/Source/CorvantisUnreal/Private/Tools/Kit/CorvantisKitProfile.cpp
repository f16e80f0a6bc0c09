#include "Tools/Kit/CorvantisKitProfile.h"

#include "Tools/Kit/CorvantisKitFiles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
const TCHAR* const ProfileNote = TEXT(
	"Made by Norwenthal. roles: only the ones set by hand (set_kit_roles); the rest are read from the names, folders and shapes. manifest: how the kit was understood (written on every read, for the developer to check).");

// A profile written by an older build at the content folder moves to the project folder; the old
// file goes only once the new one is in place.
void MoveLegacyProfile(const FString& NewPath, const FString& OldPath)
{
	FString Text;
	if (!FindSavedFile(NewPath).IsEmpty() || !FPaths::FileExists(OldPath) || !FFileHelper::LoadFileToString(Text, *OldPath))
	{
		return;
	}
	if (SaveTextFileAtomically(NewPath, Text))
	{
		IFileManager::Get().Delete(*OldPath, false, true, true);
	}
}

// The placement's example levels once lived in "overrides" "examples": they join "examples" (in
// order, once each ignoring case) and the old key goes.
void MoveOldExamples(const TSharedPtr<FJsonObject>& Placement)
{
	const TSharedPtr<FJsonObject>* Overrides = nullptr;
	const TArray<TSharedPtr<FJsonValue>>* Old = nullptr;
	if (!Placement->TryGetObjectField(TEXT("overrides"), Overrides) || !Overrides->IsValid() || !(*Overrides)->TryGetArrayField(TEXT("examples"), Old))
	{
		return;
	}
	TArray<TSharedPtr<FJsonValue>> Examples;
	const TArray<TSharedPtr<FJsonValue>>* Current = nullptr;
	if (Placement->TryGetArrayField(TEXT("examples"), Current))
	{
		Examples = *Current;
	}
	else if (Placement->HasField(TEXT("examples")))
	{
		return; // not a list: neither is touched
	}
	for (const TSharedPtr<FJsonValue>& Entry : *Old)
	{
		FString Package;
		if (!Entry.IsValid() || Entry->Type != EJson::String)
		{
			continue;
		}
		Package = Entry->AsString();
		const bool bListed = Examples.ContainsByPredicate([&Package](const TSharedPtr<FJsonValue>& Value)
			{ return Value.IsValid() && Value->Type == EJson::String && Value->AsString().Equals(Package, ESearchCase::IgnoreCase); });
		if (!bListed)
		{
			Examples.Add(MakeShared<FJsonValueString>(Package));
		}
	}
	Placement->SetArrayField(TEXT("examples"), Examples);
	(*Overrides)->RemoveField(TEXT("examples"));
}
} // namespace

FString GetKitProfilePath(const FString& KitName)
{
	return FPaths::Combine(FPaths::ProjectDir(), TEXT("Norwenthal"), TEXT("Kits"), MakeKitFileName(KitName) + TEXT(".json"));
}

FString GetLegacyKitProfilePath(const FString& KitName)
{
	return FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Norwenthal"), TEXT("Kits"), MakeKitFileName(KitName) + TEXT(".json"));
}

bool LoadKitProfile(const FString& KitName, TArray<FString>& OutFolders, TMap<FString, FString>& OutHandRoles, TSharedPtr<FJsonObject>* OutPlacement)
{
	const FString Path = GetKitProfilePath(KitName);
	MoveLegacyProfile(Path, GetLegacyKitProfilePath(KitName));
	const TSharedPtr<FJsonObject> Profile = ReadSavedJsonObjectFile(Path);
	if (!Profile.IsValid())
	{
		return false;
	}

	const TArray<TSharedPtr<FJsonValue>>* Folders = nullptr;
	if (Profile->TryGetArrayField(TEXT("folders"), Folders))
	{
		for (const TSharedPtr<FJsonValue>& Entry : *Folders)
		{
			FString Folder;
			if (Entry.IsValid() && Entry->Type == EJson::String && !(Folder = Entry->AsString()).IsEmpty() &&
				!OutFolders.ContainsByPredicate([&Folder](const FString& Known) { return Known.Equals(Folder, ESearchCase::IgnoreCase); }))
			{
				OutFolders.Add(Folder);
			}
		}
	}

	const TSharedPtr<FJsonObject>* Roles = nullptr;
	if (Profile->TryGetObjectField(TEXT("roles"), Roles) && Roles->IsValid())
	{
		for (const auto& Pair : (*Roles)->Values)
		{
			if (Pair.Value.IsValid() && Pair.Value->Type == EJson::String)
			{
				OutHandRoles.Add(Pair.Key, Pair.Value->AsString());
			}
		}
	}

	const TSharedPtr<FJsonObject>* Placement = nullptr;
	if (OutPlacement && Profile->TryGetObjectField(TEXT("placement"), Placement) && Placement->IsValid())
	{
		MoveOldExamples(*Placement);
		BoundKitExamples(*Placement);
		*OutPlacement = *Placement;
	}
	return true;
}

int32 BoundKitExamples(const TSharedPtr<FJsonObject>& Placement)
{
	const TArray<TSharedPtr<FJsonValue>>* Examples = nullptr;
	if (!Placement.IsValid() || !Placement->TryGetArrayField(TEXT("examples"), Examples) || !Examples || Examples->Num() <= MaxKitExamples)
	{
		return 0;
	}
	const int32 Cut = Examples->Num() - MaxKitExamples;
	Placement->SetArrayField(TEXT("examples"), TArray<TSharedPtr<FJsonValue>>(Examples->GetData(), MaxKitExamples));
	return Cut;
}

bool SaveKitProfile(const FKit& Kit)
{
	// What was read from a registry that is still discovering assets is partial; saved, it would
	// replace the user's profile with less than the kit holds.
	if (IsDiscoveringAssets())
	{
		return false;
	}
	TSharedRef<FJsonObject> Profile = MakeShared<FJsonObject>();
	Profile->SetStringField(TEXT("name"), Kit.Name);
	TArray<TSharedPtr<FJsonValue>> Folders;
	for (const FString& Folder : Kit.Folders)
	{
		Folders.Add(MakeShared<FJsonValueString>(Folder));
	}
	Profile->SetArrayField(TEXT("folders"), Folders);

	TArray<FString> Paths;
	Kit.HandRoles.GetKeys(Paths);
	Paths.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	TSharedPtr<FJsonObject> Roles = MakeShared<FJsonObject>();
	for (const FString& Path : Paths)
	{
		Roles->SetStringField(Path, Kit.HandRoles.FindRef(Path));
	}
	Profile->SetObjectField(TEXT("roles"), Roles);
	Profile->SetStringField(TEXT("note"), ProfileNote);
	if (Kit.Analysis.IsValid())
	{
		Profile->SetObjectField(TEXT("manifest"), Kit.Analysis);
	}
	if (Kit.Placement.IsValid())
	{
		Profile->SetObjectField(TEXT("placement"), Kit.Placement);
	}
	return SaveJsonFileKeepingUnreadable(GetKitProfilePath(Kit.Name), Profile);
}
