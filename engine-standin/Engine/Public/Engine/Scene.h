#pragma once

#include "CoreTypes.h"

// The post-process settings a volume overrides; each value counts only with its override flag on.
struct FPostProcessSettings
{
	uint8 bOverride_AutoExposureBias : 1 = 0;
	float AutoExposureBias = 0.0f;
};
