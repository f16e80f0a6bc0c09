#pragma once

#include "UObject/UObjectGlobals.h"

struct FTopLevelAssetPath
{
	FTopLevelAssetPath() = default;
	FTopLevelAssetPath(const FString& InPackage, const FString& InAsset) : PackageName(InPackage), AssetName(InAsset) {}
	FName GetPackageName() const { return PackageName; }
	FName GetAssetName() const { return AssetName; }
	FString ToString() const { return PackageName.ToString() + TEXT(".") + AssetName.ToString(); }

private:
	FName PackageName;
	FName AssetName;
};

// What the asset registry knows of one asset without loading it.
struct COREUOBJECT_API FAssetData
{
	FName PackageName;
	FName PackagePath;
	FName AssetName;
	FTopLevelAssetPath AssetClassPath;

	FAssetData() = default;
	// The registry data of a loaded object.
	explicit FAssetData(const UObject* Object);

	bool IsValid() const { return !AssetName.IsNone(); }
	// "<package>.<asset>".
	FString GetObjectPathString() const { return PackageName.ToString() + TEXT(".") + AssetName.ToString(); }
	bool IsTopLevelAsset() const { return true; }
	UObject* GetAsset() const;
	bool IsRedirector() const { return AssetClassPath.GetAssetName() == FName(TEXT("ObjectRedirector")); }
};
