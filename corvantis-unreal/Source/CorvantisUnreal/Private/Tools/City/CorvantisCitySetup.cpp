#include "Tools/City/CorvantisCitySetup.h"

#include "Tools/Kit/CorvantisKitFiles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace
{
const TCHAR* const CouldNotSave = TEXT("Could not save Norwenthal/CitySetup.json.");

// Puts the scanned kit in the set-up as the active kit.
bool MakeActiveKit(const FKit& Kit, FString& OutError)
{
	FCitySetup Setup = LoadCitySetup();
	Setup.Kit = Kit.Name;
	Setup.KitFolders = Kit.Folders;
	if (!SaveCitySetup(Setup))
	{
		OutError = CouldNotSave;
		return false;
	}
	return true;
}
} // namespace

FString GetCitySetupPath()
{
	return FPaths::Combine(FPaths::ProjectDir(), TEXT("Norwenthal/CitySetup.json"));
}

FCitySetup LoadCitySetup()
{
	FCitySetup Setup;
	const TSharedPtr<FJsonObject> File = ReadSavedJsonObjectFile(GetCitySetupPath());
	if (!File.IsValid())
	{
		return Setup;
	}
	File->TryGetStringField(TEXT("kit"), Setup.Kit);
	const TArray<TSharedPtr<FJsonValue>>* Folders = nullptr;
	if (File->TryGetArrayField(TEXT("kit_folders"), Folders))
	{
		for (const TSharedPtr<FJsonValue>& Folder : *Folders)
		{
			FString Text;
			if (Folder.IsValid() && Folder->TryGetString(Text))
			{
				Setup.KitFolders.Add(Text);
			}
		}
	}
	File->TryGetStringField(TEXT("style"), Setup.Style);
	File->TryGetNumberField(TEXT("size_m"), Setup.SizeM);
	File->TryGetStringField(TEXT("purpose"), Setup.Purpose);
	File->TryGetNumberField(TEXT("density"), Setup.Density);
	if (!(Setup.Density > 0.0))
	{
		Setup.Density = 1.0;
	}
	return Setup;
}

bool SaveCitySetup(const FCitySetup& Setup)
{
	TSharedRef<FJsonObject> File = MakeShared<FJsonObject>();
	File->SetStringField(TEXT("kit"), Setup.Kit);
	TArray<TSharedPtr<FJsonValue>> Folders;
	for (const FString& Folder : Setup.KitFolders)
	{
		Folders.Add(MakeShared<FJsonValueString>(Folder));
	}
	File->SetArrayField(TEXT("kit_folders"), Folders);
	File->SetStringField(TEXT("style"), Setup.Style);
	File->SetNumberField(TEXT("size_m"), Setup.SizeM);
	File->SetStringField(TEXT("purpose"), Setup.Purpose);
	File->SetNumberField(TEXT("density"), Setup.Density);
	const bool bWritten = SaveJsonFileKeepingUnreadable(GetCitySetupPath(), File);
	OnCitySetupChanged().Broadcast();
	return bWritten;
}

bool ForgetCityKit()
{
	FCitySetup Setup = LoadCitySetup();
	Setup.Kit.Empty();
	Setup.KitFolders.Empty();
	return SaveCitySetup(Setup);
}

bool SetKitFromSelectedFolder(const TArray<FString>& Folders, FString& OutError)
{
	if (Folders.Num() == 0)
	{
		OutError = TEXT("No folder selected.");
		return false;
	}
	FKit Kit;
	return ScanKitFolders(Folders, MakeKitNameFromFolders(Folders), Kit, OutError) && MakeActiveKit(Kit, OutError);
}

bool SetKitFromProfile(const FString& ProfileName, FString& OutError)
{
	FKit Kit;
	return LoadKit(ProfileName, Kit, OutError) && MakeActiveKit(Kit, OutError);
}

TArray<FString> ListKitProfiles()
{
	const FString Folder = FPaths::Combine(FPaths::ProjectDir(), TEXT("Norwenthal"), TEXT("Kits"));
	TArray<FString> Files;
	IFileManager::Get().FindFiles(Files, *FPaths::Combine(Folder, TEXT("*.json")), true, false);
	// A profile whose save stopped after setting it aside is still a kit.
	TArray<FString> SetAside;
	IFileManager::Get().FindFiles(SetAside, *FPaths::Combine(Folder, TEXT("*.json.bak")), true, false);
	for (const FString& File : SetAside)
	{
		const FString Profile = FPaths::GetBaseFilename(File); // drops ".bak" only
		if (!Files.ContainsByPredicate([&Profile](const FString& Known) { return Known.Equals(Profile, ESearchCase::CaseSensitive); }))
		{
			Files.Add(Profile);
		}
	}
	TArray<FString> Names;
	for (const FString& File : Files)
	{
		Names.Add(FPaths::GetBaseFilename(File));
	}
	Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	return Names;
}

FSimpleMulticastDelegate& OnCitySetupChanged()
{
	static FSimpleMulticastDelegate Event;
	// The road layout is part of what the set-up's subscribers show. Joined when the first subscriber
	// asks for this event: before that, a change of the layout has nobody to tell.
	[[maybe_unused]] static const FDelegateHandle RoadLayout = OnRoadLayoutChanged().AddLambda([] { Event.Broadcast(); });
	return Event;
}
