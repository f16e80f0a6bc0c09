#pragma once

#include "Components/PrimitiveComponent.h"
#include "LandscapeProxy.h"

// One component of a Landscape: ComponentSizeQuads x ComponentSizeQuads quads from its section
// base. It renders only: collision is the proxy's height field, so it counts as non-colliding.
class LANDSCAPE_API ULandscapeComponent : public UPrimitiveComponent
{
public:
	static UClass* StaticClass();
	ULandscapeComponent() { StandInSetCollisionEnabled(false); }
	int32 SectionBaseX = 0;
	int32 SectionBaseY = 0;
	int32 ComponentSizeQuads = 0;
};
