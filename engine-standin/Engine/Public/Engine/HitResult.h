#pragma once

#include "Engine/EngineTypes.h"

class AActor;

struct FHitResult
{
	bool bBlockingHit = false;
	FVector Location = FVector::ZeroVector;
	FVector ImpactPoint = FVector::ZeroVector;
	AActor* HitActor = nullptr;

	AActor* GetActor() const { return HitActor; }
};
