#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class USimpleConstructionScript;

class ENGINE_API UBlueprint : public UObject
{
public:
	static UClass* StaticClass();
	// The class compiled from the Blueprint. The components added in the Blueprint editor are not on
	// its default object: they live on the construction script, which adds them to each instance.
	UClass* GeneratedClass = nullptr;
	USimpleConstructionScript* SimpleConstructionScript = nullptr;
};
