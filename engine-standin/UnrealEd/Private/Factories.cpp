#include "Factories/DataAssetFactory.h"

#include "UObject/UObjectGlobals.h"

UClass* UFactory::StaticClass()
{
	static UClass Class(
		TEXT("Factory"), TEXT("/Script/UnrealEd"), UObject::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new UFactory(); }, {});
	return &Class;
}

UClass* UDataAssetFactory::StaticClass()
{
	static UClass Class(TEXT("DataAssetFactory"),
		TEXT("/Script/UnrealEd"),
		UFactory::StaticClass(),
		CLASS_None,
		TEXT(""),
		[]() -> UObject* { return new UDataAssetFactory(); },
		{});
	return &Class;
}

UObject* UDataAssetFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
{
	UClass* Class = DataAssetClass.Get() ? DataAssetClass.Get() : InClass;
	if (!Class || !Class->IsChildOf(UDataAsset::StaticClass()))
		return nullptr;
	UObject* Asset = Class->CreateInstance();
	if (!Asset)
		return nullptr;
	UE::StandIn::PlaceNewObject(Asset, InParent, InName, Flags);
	return Asset;
}
