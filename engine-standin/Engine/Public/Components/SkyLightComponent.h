#pragma once

#include "Components/SceneComponent.h"

class ENGINE_API USkyLightComponent : public USceneComponent
{
public:
	static UClass* StaticClass();
	float Intensity = 1.0f;
	bool bRealTimeCapture = false;

	void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }
	void SetRealTimeCapture(bool bInRealTimeCapture) { bRealTimeCapture = bInRealTimeCapture; }
	// Asks for the sky to be captured again; the stand-in counts the requests.
	void RecaptureSky() { ++StandInRecaptures; }
	int32 StandInRecaptures = 0;
};
