#pragma once

#include "GameFramework/Actor.h"

class ENGINE_API UVolumetricCloudComponent : public USceneComponent
{
public:
	static UClass* StaticClass();
};

class ENGINE_API AVolumetricCloud : public AActor
{
public:
	static UClass* StaticClass();
	AVolumetricCloud();
	UVolumetricCloudComponent* GetComponent() const { return Component; }

private:
	UVolumetricCloudComponent* Component = nullptr;
};
