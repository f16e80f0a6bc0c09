#pragma once

#include "AssetRegistry/ARFilter.h"
#include "AssetRegistry/AssetData.h"

#ifndef ASSETREGISTRY_API
#define ASSETREGISTRY_API DLLEXPORT
#endif

// What the editor knows of the project's content without loading it.
class ASSETREGISTRY_API IAssetRegistry
{
public:
	virtual ~IAssetRegistry() = default;
	// The assets whose package lies in the folder (or below it, when recursive).
	virtual bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive = false, bool bIncludeOnlyOnDiskAssets = false) const = 0;
	// The assets of a class (and of its subclasses when asked), in the registry's order.
	virtual bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses = false) const = 0;
	// The assets the filter lets through, in the registry's order. An empty filter (no package path
	// and no class; the recursion flags alone do not count) is refused: false and nothing added.
	virtual bool GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData) const = 0;
	// Every content folder the registry knows, under every mount point.
	virtual void GetAllCachedPaths(TArray<FString>& OutPathList) const = 0;
	// True while the first scan of the project's content is still running.
	virtual bool IsLoadingAssets() const = 0;
};

namespace UE::StandIn
{
// Registers an asset: its object goes into the object store and its data into the registry.
ASSETREGISTRY_API void AddRegistryAsset(UObject* Object);
// Makes a folder known (with its parents), also when it holds no asset.
// Replaces the registry tags of a registered asset (a mesh saved by an older editor may lack its
// "ApproxSize", or hold one in another form).
ASSETREGISTRY_API void SetRegistryAssetTags(const UObject* Object, const TMap<FString, FString>& Tags);
ASSETREGISTRY_API void AddRegistryFolder(const FString& Path);
ASSETREGISTRY_API void SetRegistryLoading(bool bLoading);
ASSETREGISTRY_API void ResetRegistry();
} // namespace UE::StandIn
