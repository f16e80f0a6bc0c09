#pragma once

#include "GameFramework/Actor.h"

class UExponentialHeightFogComponent;

class ENGINE_API AExponentialHeightFog : public AActor
{
public:
	static UClass* StaticClass();
	AExponentialHeightFog();
	UExponentialHeightFogComponent* GetComponent() const { return Component; }

	std::shared_ptr<const void> StandInCaptureExtra() const override;
	void StandInApplyExtra(const std::shared_ptr<const void>& Extra) override;
	FString StandInDescribeExtra() const override;

private:
	UExponentialHeightFogComponent* Component = nullptr;
};
