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

	// A blocking hit at fraction T of the segment on Actor's surface with that unit normal.
	static FHitResult StandInBlockingHit(const FVector& Start, const FVector& End, double T, const FVector& SurfaceNormal, const AActor* Actor)
	{
		FHitResult Hit;
		Hit.bBlockingHit = true;
		Hit.Location = Start + (End - Start) * T;
		Hit.ImpactPoint = Hit.Location;
		Hit.Normal = SurfaceNormal;
		Hit.ImpactNormal = SurfaceNormal;
		Hit.HitActor = const_cast<AActor*>(Actor);
		return Hit;
	}
};
