#pragma once

#include "AssetRegistry/AssetData.h"
#include "UObject/Class.h"

#ifndef CONTENTBROWSER_API
#define CONTENTBROWSER_API DLLEXPORT
#endif

// The context of the Content Browser's asset menu: the assets selected when it opened, in selection order.
UCLASS()
class CONTENTBROWSER_API UContentBrowserAssetContextMenuContext : public UObject
{
	GENERATED_BODY()

public:
	TArray<FAssetData> SelectedAssets;
};

// The context of the Content Browser's folder menu: the selected folders as package paths ("/Game/Town").
UCLASS()
class CONTENTBROWSER_API UContentBrowserFolderContext : public UObject
{
	GENERATED_BODY()

public:
	const TArray<FString>& GetSelectedPackagePaths() const { return SelectedPackagePaths; }

	TArray<FString> SelectedPackagePaths;
};
