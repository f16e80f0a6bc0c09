#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class ENGINE_API UTexture2D : public UObject
{
public:
	static UClass* StaticClass();
};
