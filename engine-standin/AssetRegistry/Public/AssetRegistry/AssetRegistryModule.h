#pragma once

#include "AssetRegistry/IAssetRegistry.h"
#include "Modules/ModuleInterface.h"

class ASSETREGISTRY_API FAssetRegistryModule : public IModuleInterface
{
public:
	IAssetRegistry& Get() const;
	// Tells the registry of an asset made in the editor (not yet saved).
	static void AssetCreated(UObject* NewAsset);
};
