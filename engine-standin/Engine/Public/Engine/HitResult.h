#pragma once

#include "Engine/EngineTypes.h"

class AActor;

struct FHitResult
{
	bool bBlockingHit = false;
	FVector Location = FVector::ZeroVector;
	FVector ImpactPoint = FVector::ZeroVector;
	// The trace's surface normal at the hit and the hit object's own surface normal (a landscape's
	// triangle, a box's face), both unit length.
	FVector Normal = FVector::ZeroVector;
	FVector ImpactNormal = FVector::ZeroVector;
	AActor* HitActor = nullptr;

	AActor* GetActor() const { return HitActor; }
};
