#include "Tools/Kit/CorvantisKitFiles.h"

#include "Base/CorvantisLog.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

FString WriteJsonFileText(const TSharedRef<FJsonObject>& Object)
{
	FString Text;
	FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Text));
	return Text;
}

TSharedPtr<FJsonObject> ReadJsonObjectFile(const FString& Path)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		return nullptr;
	}
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
	{
		return nullptr;
	}
	return Object;
}

FString GetSetAsideFilePath(const FString& Path)
{
	return Path + TEXT(".bak");
}

FString FindSavedFile(const FString& Path)
{
	if (FPaths::FileExists(Path))
	{
		return Path;
	}
	const FString SetAside = GetSetAsideFilePath(Path);
	return FPaths::FileExists(SetAside) ? SetAside : FString();
}

TSharedPtr<FJsonObject> ReadSavedJsonObjectFile(const FString& Path)
{
	const FString Saved = FindSavedFile(Path);
	return Saved.IsEmpty() ? nullptr : ReadJsonObjectFile(Saved);
}

bool SaveTextFileAtomically(const FString& Path, const FString& Text)
{
	// The temporary name never ends in ".json", so a listing of profiles cannot take it for one.
	const FString Temp = FPaths::Combine(FPaths::GetPath(Path), FString::Printf(TEXT(".corvantis-%s.tmp"), *FGuid::NewGuid().ToString()));
	const FString SetAside = GetSetAsideFilePath(Path);
	IFileManager& Files = IFileManager::Get();
	if (!FFileHelper::SaveStringToFile(Text, *Temp, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
	{
		Files.Delete(*Temp, false, true, true);
		return false;
	}
	const bool bHadFile = FPaths::FileExists(Path);
	// A read-only file is the user's to keep; a stale ".bak" beside a whole file may be replaced.
	const bool bSetAside = bHadFile && !Files.GetStatData(*Path).bIsReadOnly && Files.Move(*SetAside, *Path, true, false);
	if ((bHadFile && !bSetAside) || !Files.Move(*Path, *Temp, false, false))
	{
		if (bSetAside)
		{
			Files.Move(*Path, *SetAside, false, false);
		}
		// The new text goes only when the old one is back in place or nothing was set aside; else
		// both stay for whoever looks.
		if (FPaths::FileExists(Path) || !bSetAside)
		{
			Files.Delete(*Temp, false, true, true);
		}
		return false;
	}
	Files.Delete(*SetAside, false, true, true);
	return true;
}

bool KeepUnreadableJsonFile(const FString& Path)
{
	if (!FPaths::FileExists(Path) || ReadJsonObjectFile(Path).IsValid())
	{
		return true;
	}
	FString Kept = Path + TEXT(".unreadable");
	for (int32 Copy = 2; FPaths::FileExists(Kept) || FPaths::DirectoryExists(Kept); ++Copy)
	{
		Kept = FString::Printf(TEXT("%s.unreadable-%d"), *Path, Copy);
	}
	if (!IFileManager::Get().Move(*Kept, *Path, false, false))
	{
		UE_LOG(LogCorvantis, Warning, TEXT("%s is not a JSON object and could not be kept as %s, so it was not replaced."), *Path, *Kept);
		return false;
	}
	UE_LOG(LogCorvantis, Warning, TEXT("%s was not a JSON object: it is kept as %s and a new one is written."), *Path, *Kept);
	return true;
}

FString FindNonFiniteNumber(const TSharedPtr<FJsonValue>& Value, const FString& Path)
{
	if (!Value.IsValid())
	{
		return FString();
	}
	if (Value->Type == EJson::Number)
	{
		return FMath::IsFinite(Value->AsNumber()) ? FString() : Path;
	}
	if (Value->Type == EJson::Array)
	{
		const TArray<TSharedPtr<FJsonValue>>& Elements = Value->AsArray();
		for (int32 Index = 0; Index < Elements.Num(); ++Index)
		{
			const FString Found = FindNonFiniteNumber(Elements[Index], FString::Printf(TEXT("%s[%d]"), *Path, Index));
			if (!Found.IsEmpty())
			{
				return Found;
			}
		}
	}
	if (Value->Type == EJson::Object && Value->AsObject().IsValid())
	{
		for (const auto& Pair : Value->AsObject()->Values)
		{
			const FString Found = FindNonFiniteNumber(Pair.Value, Path.IsEmpty() ? Pair.Key : Path + TEXT(".") + Pair.Key);
			if (!Found.IsEmpty())
			{
				return Found;
			}
		}
	}
	return FString();
}

bool SaveJsonFileKeepingUnreadable(const FString& Path, const TSharedRef<FJsonObject>& Object)
{
	const FString NotFinite = FindNonFiniteNumber(MakeShared<FJsonValueObject>(Object), FString());
	if (!NotFinite.IsEmpty())
	{
		UE_LOG(LogCorvantis, Warning, TEXT("%s was not written: %s is not a finite number."), *Path, *NotFinite);
		return false;
	}
	return KeepUnreadableJsonFile(Path) && SaveTextFileAtomically(Path, WriteJsonFileText(Object));
}
