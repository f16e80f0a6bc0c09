#pragma once

#include "AssetRegistry/AssetData.h"
#include "UObject/Class.h"

// Which assets a registry query returns: an asset must match one of the package paths (when any
// are given) and one of the classes (when any are given).
struct FARFilter
{
	TArray<FName> PackagePaths;
	TArray<FTopLevelAssetPath> ClassPaths;
	// Also the folders below each package path.
	bool bRecursivePaths = false;
	// Also the subclasses of each class.
	bool bRecursiveClasses = false;

	bool IsEmpty() const { return PackagePaths.Num() == 0 && ClassPaths.Num() == 0; }
};
