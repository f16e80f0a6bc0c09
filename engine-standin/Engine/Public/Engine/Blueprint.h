#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class ENGINE_API UBlueprint : public UObject
{
public:
	static UClass* StaticClass();
	// The class compiled from the Blueprint; its default object carries the Blueprint's components.
	UClass* GeneratedClass = nullptr;
};
