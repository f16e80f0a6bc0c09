#pragma once

#include "Components/SceneComponent.h"

// A light's brightness and colour temperature. The setters are what editor tools call; a light
// put back by undo gets its values directly.
class ENGINE_API ULightComponent : public USceneComponent
{
public:
	static UClass* StaticClass();
	float Intensity = 3.14159f;
	bool bUseTemperature = false;
	float Temperature = 6500.0f;

	void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }
	void SetUseTemperature(bool bNewValue) { bUseTemperature = bNewValue; }
	void SetTemperature(float NewTemperature) { Temperature = NewTemperature; }
};
