#include "AssetRegistry/AssetRegistryModule.h"
#include "Modules/ModuleManager.h"

namespace
{
class FStandInAssetRegistry : public IAssetRegistry
{
public:
	bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive, bool) const override
	{
		const FString Path = PackagePath.ToString();
		for (const FAssetData& Data : Assets)
		{
			const FString AssetPath = Data.PackagePath.ToString();
			if (AssetPath.Equals(Path, ESearchCase::IgnoreCase) || (bRecursive && AssetPath.StartsWith(Path + TEXT("/"), ESearchCase::IgnoreCase)))
			{
				OutAssetData.Add(Data);
			}
		}
		return true;
	}
	bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses) const override
	{
		for (const FAssetData& Data : Assets)
		{
			// The registry knows the class hierarchy; here the asset's own class chain stands for it.
			const UObject* Object = UE::StandIn::FindAsset(Data.GetObjectPathString());
			for (const UClass* Class = Object ? Object->GetClass() : nullptr; Class; Class = bSearchSubClasses ? Class->GetSuperClass() : nullptr)
			{
				if (Class->GetClassPathName() == ClassPathName)
				{
					OutAssetData.Add(Data);
					break;
				}
			}
		}
		return true;
	}
	void GetAllCachedPaths(TArray<FString>& OutPathList) const override
	{
		for (const FString& Folder : Folders)
			OutPathList.Add(Folder);
	}
	bool IsLoadingAssets() const override { return bLoading; }

	void AddFolder(const FString& Path)
	{
		// "/Game/Kits/Props" makes "/Game", "/Game/Kits" and "/Game/Kits/Props" known.
		for (int32 Index = 1; Index <= Path.Len(); ++Index)
		{
			if (Index == Path.Len() || Path[Index] == TEXT('/'))
			{
				const FString Folder = Path.Left(Index);
				if (Folder.Len() > 1 && !Folders.Contains(Folder))
					Folders.Add(Folder);
			}
		}
	}

	TArray<FAssetData> Assets;
	TArray<FString> Folders;
	bool bLoading = false;
};

FStandInAssetRegistry& Registry()
{
	static FStandInAssetRegistry R;
	return R;
}
} // namespace

IAssetRegistry& FAssetRegistryModule::Get() const
{
	return Registry();
}

void UE::StandIn::AddRegistryAsset(UObject* Object)
{
	if (!Object)
		return;
	UE::StandIn::RegisterAsset(Object);
	const FAssetData Data(Object);
	Registry().Assets.Add(Data);
	Registry().AddFolder(Data.PackagePath.ToString());
}

void FAssetRegistryModule::AssetCreated(UObject* NewAsset)
{
	if (!NewAsset)
		return;
	const FAssetData Data(NewAsset);
	Registry().Assets.Add(Data);
	Registry().AddFolder(Data.PackagePath.ToString());
}

void UE::StandIn::AddRegistryFolder(const FString& Path)
{
	Registry().AddFolder(Path);
}
void UE::StandIn::SetRegistryLoading(bool bLoading)
{
	Registry().bLoading = bLoading;
}

void UE::StandIn::ResetRegistry()
{
	Registry().Assets.Reset();
	Registry().Folders.Reset();
	Registry().bLoading = false;
	UE::StandIn::ResetAssets();
}

IMPLEMENT_MODULE(FAssetRegistryModule, AssetRegistry)
