#pragma once

#include "Materials/MaterialInterface.h"

class ENGINE_API UMaterialInstanceConstant : public UMaterialInterface
{
public:
	static UClass* StaticClass();
	UMaterialInterface* Parent = nullptr;
};
