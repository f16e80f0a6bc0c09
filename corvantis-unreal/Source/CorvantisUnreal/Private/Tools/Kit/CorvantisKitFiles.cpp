#include "Tools/Kit/CorvantisKitFiles.h"

#include "Server/CorvantisUnreal.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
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

bool SaveTextFileAtomically(const FString& Path, const FString& Text)
{
	// The temporary name never ends in ".json", so a listing of profiles cannot take it for one.
	const FString Temp = FPaths::Combine(FPaths::GetPath(Path), FString::Printf(TEXT(".corvantis-%s.tmp"), *FGuid::NewGuid().ToString()));
	IFileManager& Files = IFileManager::Get();
	if (!FFileHelper::SaveStringToFile(Text, *Temp, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
	{
		Files.Delete(*Temp, false, true, true);
		return false;
	}
	if (!Files.Move(*Path, *Temp, true, false))
	{
		Files.Delete(*Temp, false, true, true);
		return false;
	}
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

bool SaveJsonFileKeepingUnreadable(const FString& Path, const TSharedRef<FJsonObject>& Object)
{
	return KeepUnreadableJsonFile(Path) && SaveTextFileAtomically(Path, WriteJsonFileText(Object));
}
