#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetToolsModule.h"
#include "Factories/Factory.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
bool IsAssetPathTaken(const FString& PackageName, const FString& AssetName)
{
	return UE::StandIn::FindAsset(PackageName + TEXT(".") + AssetName) != nullptr;
}

class FStandInAssetTools : public IAssetTools
{
public:
	void CreateUniqueAssetName(const FString& InBasePackageName, const FString& InSuffix, FString& OutPackageName, FString& OutAssetName) override
	{
		const FString Base = InBasePackageName + InSuffix;
		const FString Folder = FPackageName::GetLongPackagePath(Base);
		const FString Name = FPackageName::GetShortName(Base);
		OutPackageName = Base;
		OutAssetName = Name;
		for (int32 Number = 2; IsAssetPathTaken(OutPackageName, OutAssetName); ++Number)
		{
			OutAssetName = FString::Printf(TEXT("%s_%d"), *Name, Number);
			OutPackageName = Folder + TEXT("/") + OutAssetName;
		}
	}

	UObject* DuplicateAsset(const FString& AssetName, const FString& PackagePath, UObject* OriginalObject) override
	{
		if (!OriginalObject || !OriginalObject->GetClass() || AssetName.IsEmpty())
			return nullptr;
		const FString PackageName = PackagePath + TEXT("/") + AssetName;
		UPackage* Package = CreatePackage(*PackageName);
		if (!Package || IsAssetPathTaken(PackageName, AssetName))
			return nullptr;
		UObject* Copy = OriginalObject->GetClass()->CreateInstance();
		if (!Copy)
			return nullptr;
		Copy->StandInCopyFrom(*OriginalObject);
		UE::StandIn::PlaceNewObject(Copy, Package, FName(AssetName), RF_Public | RF_Standalone | RF_Transactional);
		FAssetRegistryModule::AssetCreated(Copy);
		Copy->MarkPackageDirty();
		return Copy;
	}

	UObject* CreateAsset(const FString& AssetName, const FString& PackagePath, UClass* AssetClass, UFactory* Factory, FName CallingContext) override
	{
		if (!Factory || AssetName.IsEmpty())
			return nullptr;
		const FString PackageName = PackagePath + TEXT("/") + AssetName;
		if (IsAssetPathTaken(PackageName, AssetName))
			return nullptr;
		UPackage* Package = CreatePackage(*PackageName);
		UObject* Asset = Package
			? Factory->FactoryCreateNew(AssetClass, Package, FName(AssetName), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr)
			: nullptr;
		if (!Asset)
			return nullptr;
		FAssetRegistryModule::AssetCreated(Asset);
		Asset->MarkPackageDirty();
		return Asset;
	}
};
} // namespace

FAssetToolsModule& FAssetToolsModule::GetModule()
{
	static FAssetToolsModule Module;
	return Module;
}

IAssetTools& FAssetToolsModule::Get() const
{
	static FStandInAssetTools Tools;
	return Tools;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, AssetTools)
