#pragma once

#include "LandscapeProxy.h"

// The Landscape actor: the owner of a Landscape's proxies and of its shared settings.
class LANDSCAPE_API ALandscape : public ALandscapeProxy
{
public:
	static UClass* StaticClass();
	ALandscape* GetLandscapeActor() override { return this; }
	const ALandscape* GetLandscapeActor() const override { return this; }
};
