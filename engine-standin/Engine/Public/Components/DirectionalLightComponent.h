#pragma once

#include "Components/LightComponent.h"

class ENGINE_API UDirectionalLightComponent : public ULightComponent
{
public:
	static UClass* StaticClass();
	bool bAtmosphereSunLight = false;
	void SetAtmosphereSunLight(bool bNewValue) { bAtmosphereSunLight = bNewValue; }
};
