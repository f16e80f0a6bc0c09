#pragma once

#include "CoreMinimal.h"
#include "UObject/Package.h"

#ifndef UNREALED_API
#define UNREALED_API DLLEXPORT
#endif

class UNREALED_API UEditorLoadingAndSavingUtils
{
public:
	// Saves each package (only the dirty ones when bOnlyDirty); a saved package is clean. False when
	// any package could not be saved; the others are saved all the same.
	static bool SavePackages(const TArray<UPackage*>& Packages, bool bOnlyDirty);

	// Stand-in: the names of the packages saved since the process started, in order.
	static const TArray<FString>& StandInGetSavedPackages();
	// Stand-in: saving a package of this name fails (a file the disk refuses) until cleared.
	static void StandInSetSaveRefused(const FString& PackageName, bool bRefused);
};
