#pragma once

#include "GameFramework/Actor.h"

class ENGINE_API USkyAtmosphereComponent : public USceneComponent
{
public:
	static UClass* StaticClass();
};

class ENGINE_API ASkyAtmosphere : public AActor
{
public:
	static UClass* StaticClass();
	ASkyAtmosphere();
	USkyAtmosphereComponent* GetComponent() const { return Component; }

private:
	USkyAtmosphereComponent* Component = nullptr;
};
