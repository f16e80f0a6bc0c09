#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class ENGINE_API UMaterialInterface : public UObject
{
public:
	static UClass* StaticClass();
};
