#include "Components/PrimitiveComponent.h"
#include "Modules/ModuleManager.h"
#include "PCGVolume.h"
#include "UObject/Class.h"

UClass* UPCGGraph::StaticClass()
{
	static UClass Class(TEXT("PCGGraph"), TEXT("/Script/PCG"), UObject::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new UPCGGraph(); }, {});
	return &Class;
}

UClass* UPCGComponent::StaticClass()
{
	static UClass Class(
		TEXT("PCGComponent"), TEXT("/Script/PCG"), UActorComponent::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new UPCGComponent(); }, {});
	return &Class;
}

UClass* APCGVolume::StaticClass()
{
	static UClass Class(TEXT("PCGVolume"), TEXT("/Script/PCG"), AActor::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new APCGVolume(); }, {});
	return &Class;
}

APCGVolume::APCGVolume()
{
	UPrimitiveComponent* Brush = StandInAddComponent<UPrimitiveComponent>(TEXT("BrushComponent0"));
	Brush->StandInSetLocalBox(FBox(FVector(-100.0, -100.0, -100.0), FVector(100.0, 100.0, 100.0)));
	Brush->StandInSetCollisionEnabled(false);
	PCGComponent = StandInAddComponent<UPCGComponent>(TEXT("PCGComponent"));
}

IMPLEMENT_MODULE(FDefaultModuleImpl, PCG)
