#pragma once

#include "UObject/Object.h"

#ifndef LANDSCAPE_API
#define LANDSCAPE_API DLLEXPORT
#endif

class ALandscapeProxy;

// What the editor keeps of one Landscape across its proxies (found by the Landscape's GUID).
class LANDSCAPE_API ULandscapeInfo : public UObject
{
public:
	static UClass* StaticClass();
	FGuid LandscapeGuid;
	void UpdateLayerInfoMap(ALandscapeProxy* Proxy = nullptr, bool bInvalidate = false) { ++LayerMapUpdates; }
	int32 StandInGetLayerMapUpdates() const { return LayerMapUpdates; }

private:
	int32 LayerMapUpdates = 0;
};
