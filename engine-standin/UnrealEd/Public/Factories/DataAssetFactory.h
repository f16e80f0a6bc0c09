#pragma once

#include "Engine/DataAsset.h"
#include "Factories/Factory.h"
#include "Templates/SubclassOf.h"

// Makes data assets of DataAssetClass (or of the class asked for when none is set).
class UNREALED_API UDataAssetFactory : public UFactory
{
public:
	static UClass* StaticClass();
	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;

	TSubclassOf<UDataAsset> DataAssetClass;
};
