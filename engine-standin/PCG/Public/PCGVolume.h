#pragma once

#include "GameFramework/Actor.h"
#include "PCGComponent.h"

// A box volume whose PCG component generates inside it. Its brush is a 200 cm cube at the actor's
// scale, as a new volume's is; the brush does not block traces.
class PCG_API APCGVolume : public AActor
{
public:
	static UClass* StaticClass();
	APCGVolume();

	UPCGComponent* PCGComponent = nullptr;
	void StandInForgetComponent(const UActorComponent* Component) override
	{
		if (Component == PCGComponent)
			PCGComponent = nullptr;
	}
};
