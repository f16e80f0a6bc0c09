#pragma once

#include "Landscape.h"

// A streamed part of a Landscape, placed in the level as an actor of its own.
class LANDSCAPE_API ALandscapeStreamingProxy : public ALandscapeProxy
{
public:
	static UClass* StaticClass();
	ALandscape* GetLandscapeActor() override { return LandscapeActor; }
	const ALandscape* GetLandscapeActor() const override { return LandscapeActor; }
	// Its own material when set, else the Landscape actor's.
	UMaterialInterface* GetLandscapeMaterial(int8 InLODIndex = INDEX_NONE) const override;
	void SetLandscapeActor(ALandscape* InLandscape) { LandscapeActor = InLandscape; }

private:
	ALandscape* LandscapeActor = nullptr;
};
