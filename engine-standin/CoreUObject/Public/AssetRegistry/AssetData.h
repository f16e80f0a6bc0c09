#pragma once

#include "UObject/UObjectGlobals.h"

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
