#pragma once

#include "UObject/UObjectGlobals.h"

// What the asset registry knows of one asset without loading it.
struct COREUOBJECT_API FAssetData
{
	FName PackageName;
	FName PackagePath;
	FName AssetName;
	FTopLevelAssetPath AssetClassPath;
	// The object path of the asset's outer when it is not its package (an external actor's level);
	// none for an ordinary asset.
	FName OptionalOuterPath;
	// The asset's registry tags, as saved with it; tag names ignore case.
	TMap<FString, FString> TagsAndValues;

	FAssetData() = default;
	// The registry data of a loaded object.
	explicit FAssetData(const UObject* Object);

	bool IsValid() const { return !AssetName.IsNone(); }
	// "<package>.<asset>".
	FString GetObjectPathString() const { return PackageName.ToString() + TEXT(".") + AssetName.ToString(); }
	bool IsTopLevelAsset() const { return true; }
	UObject* GetAsset() const;
	// The tag's value as text; false when the asset has no such tag.
	bool GetTagValue(FName Tag, FString& OutValue) const
	{
		const FString* Found = TagsAndValues.Find(Tag.ToString());
		if (!Found)
			return false;
		OutValue = *Found;
		return true;
	}
	bool IsRedirector() const { return AssetClassPath.GetAssetName() == FName(TEXT("ObjectRedirector")); }
};
