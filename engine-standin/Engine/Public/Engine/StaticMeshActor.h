#pragma once

#include "Components/StaticMeshComponent.h"
#include "GameFramework/Actor.h"

class ENGINE_API AStaticMeshActor : public AActor
{
public:
	static UClass* StaticClass();
	AStaticMeshActor();
	UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent; }

private:
	UStaticMeshComponent* StaticMeshComponent = nullptr;
};
