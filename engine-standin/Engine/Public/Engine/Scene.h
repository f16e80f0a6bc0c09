#pragma once

#include "CoreTypes.h"

// How the exposure of a view is found: from the scene's brightness over the frames before (the two
// automatic methods) or from the camera's settings alone.
enum EAutoExposureMethod : int
{
	AEM_Histogram,
	AEM_Basic,
	AEM_Manual,
	AEM_MAX,
};

// The post-process settings a volume or a capture overrides; each value counts only with its override
// flag on.
struct FPostProcessSettings
{
	uint8 bOverride_AutoExposureBias : 1 = 0;
	uint8 bOverride_AutoExposureMethod : 1 = 0;
	uint8 bOverride_AutoExposureApplyPhysicalCameraExposure : 1 = 0;
	// With the manual method, whether the camera's aperture, speed and ISO count (the stand-in has none).
	uint8 AutoExposureApplyPhysicalCameraExposure : 1 = 1;
	EAutoExposureMethod AutoExposureMethod = AEM_Histogram;
	// Stops up (+) or down (-) from the exposure the method finds.
	float AutoExposureBias = 0.0f;
};
