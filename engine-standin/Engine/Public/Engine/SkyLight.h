#pragma once

#include "GameFramework/Actor.h"

class USkyLightComponent;

class ENGINE_API ASkyLight : public AActor
{
public:
	static UClass* StaticClass();
	ASkyLight();
	USkyLightComponent* GetLightComponent() const { return LightComponent; }

	std::shared_ptr<const void> StandInCaptureExtra() const override;
	void StandInApplyExtra(const std::shared_ptr<const void>& Extra) override;
	FString StandInDescribeExtra() const override;

private:
	USkyLightComponent* LightComponent = nullptr;
};
