#pragma once

#include "Components/SceneComponent.h"

class ENGINE_API UExponentialHeightFogComponent : public USceneComponent
{
public:
	static UClass* StaticClass();
	float FogDensity = 0.02f;
	bool bEnableVolumetricFog = false;

	void SetFogDensity(float Value) { FogDensity = Value; }
	void SetVolumetricFog(bool bNewValue) { bEnableVolumetricFog = bNewValue; }
};
