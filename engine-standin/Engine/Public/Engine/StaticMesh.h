#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class ENGINE_API UStaticMesh : public UObject
{
public:
	static UClass* StaticClass();
	// Origin and half extent of the mesh at scale 1, relative to its pivot.
	FBoxSphereBounds GetBounds() const { return Bounds; }
	FBox GetBoundingBox() const { return Bounds.GetBox(); }
	void StandInSetBounds(const FBoxSphereBounds& InBounds) { Bounds = InBounds; }

private:
	FBoxSphereBounds Bounds;
};
