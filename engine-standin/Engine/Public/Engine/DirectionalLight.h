#pragma once

#include "Engine/Light.h"

class ENGINE_API ADirectionalLight : public ALight
{
public:
	static UClass* StaticClass();
	ADirectionalLight();
};
