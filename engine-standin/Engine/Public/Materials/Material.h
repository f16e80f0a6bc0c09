#pragma once

#include "Materials/MaterialInterface.h"

class ENGINE_API UMaterial : public UMaterialInterface
{
public:
	static UClass* StaticClass();
};
