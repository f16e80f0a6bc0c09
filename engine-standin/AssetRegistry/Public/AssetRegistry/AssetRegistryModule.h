#pragma once

#include "AssetRegistry/IAssetRegistry.h"
#include "Modules/ModuleInterface.h"

class ASSETREGISTRY_API FAssetRegistryModule : public IModuleInterface
{
public:
	IAssetRegistry& Get() const;
};
