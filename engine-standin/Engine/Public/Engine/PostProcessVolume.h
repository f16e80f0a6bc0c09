#pragma once

#include "Engine/Scene.h"
#include "GameFramework/Actor.h"

class ENGINE_API APostProcessVolume : public AActor
{
public:
	static UClass* StaticClass();
	APostProcessVolume();
	FPostProcessSettings Settings;
	// Acts on the whole level rather than inside its bounds.
	uint32 bUnbound : 1 = 0;

	std::shared_ptr<const void> StandInCaptureExtra() const override;
	void StandInApplyExtra(const std::shared_ptr<const void>& Extra) override;
	FString StandInDescribeExtra() const override;
};
