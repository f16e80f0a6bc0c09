#pragma once

#include "GameFramework/Actor.h"

class ULightComponent;

// A placed light: an actor whose root is its light component.
class ENGINE_API ALight : public AActor
{
public:
	static UClass* StaticClass();
	ULightComponent* GetLightComponent() const { return LightComponent; }

	std::shared_ptr<const void> StandInCaptureExtra() const override;
	void StandInApplyExtra(const std::shared_ptr<const void>& Extra) override;
	FString StandInDescribeExtra() const override;

protected:
	ULightComponent* LightComponent = nullptr;
};
