#include "Tools/City/CorvantisCityGraphRecord.h"

#include "Dom/JsonObject.h"
#include "UObject/Object.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "City/CorvantisCityKit.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"

namespace
{
TSharedPtr<FJsonObject> LoadCityGraphRecord(const UObject* Graph)
{
	if (!Graph || !Graph->GetPathName().StartsWith(FString(CORVANTIS_CITY_COPIES_FOLDER) + TEXT("/"), ESearchCase::IgnoreCase))
	{
		return nullptr;
	}
	const FString Path = CityGraphRecordPath(Graph);
	FString Text;
	TSharedPtr<FJsonObject> Record;
	if (Path.IsEmpty() || !FFileHelper::LoadFileToString(Text, *Path) || !FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Record))
	{
		return nullptr;
	}
	return Record;
}

// Who holds a city folder, by its record: the label it names, or none.
enum class ECityFolderHolder
{
	Free, // no record: no city has made a copy there
	Label, // the record names a label (OutLabel)
	Unnamed, // a record from before records named their label, or one that cannot be read
};

// The record of the folder named Name, found ignoring case as content folders are (the folder
// My_City is the folder MY_CITY); OutName gets the name as the record file spells it.
ECityFolderHolder ReadCityFolderHolder(const FString& Name, FString& OutName, FString& OutLabel)
{
	OutLabel.Reset();
	OutName = Name;
	const FString Folder = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Norwenthal/Cities"));
	TArray<FString> Found;
	IFileManager::Get().FindFiles(Found, *FPaths::Combine(Folder, Name + TEXT(".json")), true, false);
	if (Found.Num() == 0)
	{
		return ECityFolderHolder::Free;
	}
	OutName = FPaths::GetBaseFilename(Found[0]);
	const FString Path = FPaths::Combine(Folder, Found[0]);
	FString Text;
	TSharedPtr<FJsonObject> Record;
	if (!FFileHelper::LoadFileToString(Text, *Path) || !FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Record) || !Record.IsValid() ||
		!Record->TryGetStringField(TEXT("__label"), OutLabel))
	{
		return ECityFolderHolder::Unnamed;
	}
	return ECityFolderHolder::Label;
}
} // namespace

FString GetCityFolder(const FString& Label)
{
	constexpr int32 MaxContentNameLength = 64;
	const FString Wanted = Label.TrimStartAndEnd();
	const FString Base = MakeContentName(Wanted, TEXT("City"));
	for (int64 Number = 1;; ++Number)
	{
		const FString Suffix = Number == 1 ? FString() : FString::Printf(TEXT("%lld"), Number);
		FString Name = Base.Left(MaxContentNameLength - Suffix.Len()) + Suffix;
		FString Holder;
		const ECityFolderHolder Held = ReadCityFolderHolder(FString(Name), Name, Holder);
		// A record that names no label is an older city's own folder, which kept its plain name.
		if (Held == ECityFolderHolder::Free || (Held == ECityFolderHolder::Label && Holder.TrimStartAndEnd().Equals(Wanted, ESearchCase::IgnoreCase)) ||
			(Held == ECityFolderHolder::Unnamed && Number == 1))
		{
			return FString(CORVANTIS_CITY_COPIES_FOLDER) + TEXT("/") + Name;
		}
	}
}

bool ClaimCityFolder(const UObject* Graph, const FString& Label)
{
	const FString Path = CityGraphRecordPath(Graph);
	if (Path.IsEmpty())
	{
		return false;
	}
	if (FPaths::FileExists(Path))
	{
		return true;
	}
	TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
	Record->SetStringField(TEXT("__label"), Label.TrimStartAndEnd());
	return SaveJsonFileKeepingUnreadable(Path, Record);
}

FString ReadDressAfterList(const UObject* Graph, bool* OutDressAfter)
{
	if (OutDressAfter)
	{
		*OutDressAfter = false;
	}
	const TSharedPtr<FJsonObject> Record = LoadCityGraphRecord(Graph);
	if (!Record.IsValid())
	{
		return FString();
	}
	FString Flag;
	if (OutDressAfter && Record->TryGetStringField(TEXT("__dress_after"), Flag))
	{
		*OutDressAfter = Flag.Equals(TEXT("1"), ESearchCase::IgnoreCase);
	}
	FString Kit;
	Record->TryGetStringField(TEXT("__kit"), Kit);
	return Kit;
}

TMap<FString, FString> ReadCityGraphRecord(const UObject* Graph)
{
	TMap<FString, FString> Layers;
	const TSharedPtr<FJsonObject> Record = LoadCityGraphRecord(Graph);
	if (!Record.IsValid())
	{
		return Layers;
	}
	for (const auto& Field : Record->Values)
	{
		FString Layer;
		if (!Field.Key.StartsWith(TEXT("__"), ESearchCase::IgnoreCase) && Field.Value.IsValid() && Field.Value->TryGetString(Layer))
		{
			Layers.Add(Field.Key, Layer);
		}
	}
	return Layers;
}

TMap<FString, TSharedPtr<FJsonValue>>& GetCityBuildStatics()
{
	static TMap<FString, TSharedPtr<FJsonValue>> Statics;
	return Statics;
}
