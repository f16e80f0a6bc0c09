#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UFactory;

#ifndef ASSETTOOLS_API
#define ASSETTOOLS_API DLLEXPORT
#endif

// The editor's asset tools: naming, duplicating and creating content assets.
class ASSETTOOLS_API IAssetTools
{
public:
	virtual ~IAssetTools() = default;
	// A package and asset name beside no existing asset: the base name (long package name) with the
	// suffix when that is free, else with a number appended ("_2", "_3", ...).
	virtual void CreateUniqueAssetName(const FString& InBasePackageName, const FString& InSuffix, FString& OutPackageName, FString& OutAssetName) = 0;
	// A copy of the object as a new asset PackagePath/AssetName (not saved); null when an asset of
	// that path exists already or there is nothing to copy.
	virtual UObject* DuplicateAsset(const FString& AssetName, const FString& PackagePath, UObject* OriginalObject) = 0;
	// A new asset PackagePath/AssetName of the class, made by the factory (not saved); null when an
	// asset of that path exists already or the factory made nothing.
	virtual UObject* CreateAsset(
		const FString& AssetName, const FString& PackagePath, UClass* AssetClass, UFactory* Factory, FName CallingContext = NAME_None) = 0;
};

class ASSETTOOLS_API FAssetToolsModule
{
public:
	static FAssetToolsModule& GetModule();
	IAssetTools& Get() const;
};
