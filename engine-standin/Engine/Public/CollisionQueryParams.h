#pragma once

#include "Engine/EngineTypes.h"

class AActor;

struct FCollisionQueryParams
{
	FName TraceTag;
	bool bTraceComplex = false;
	TArray<const AActor*> IgnoredActors;

	FCollisionQueryParams() = default;
	FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
		: TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
	{
		if (InIgnoreActor)
			IgnoredActors.Add(InIgnoreActor);
	}
	void AddIgnoredActor(const AActor* Actor)
	{
		if (Actor)
			IgnoredActors.Add(Actor);
	}
	void AddIgnoredActors(const TArray<AActor*>& Actors)
	{
		for (AActor* Actor : Actors)
			AddIgnoredActor(Actor);
	}
	void AddIgnoredActors(const TArray<const AActor*>& Actors)
	{
		for (const AActor* Actor : Actors)
			AddIgnoredActor(Actor);
	}
};
