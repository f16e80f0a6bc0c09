#pragma once

#include "Engine/EngineTypes.h"

class AActor;

// A statistic of the collision-tags group; queries that carry one are counted under its name.
struct TStatId
{
	FName Name;
};

namespace UE::StandIn
{
// Adds a statistic to the collision-tags group (once per name) and returns it.
ENGINE_API TStatId RegisterSceneQueryStat(const TCHAR* Name);
ENGINE_API bool IsSceneQueryStatRegistered(const FName& Name);
// How many scene queries ran under that statistic.
ENGINE_API int32 GetSceneQueryCount(const FName& Name);
ENGINE_API void CountSceneQuery(const TStatId& StatId);
} // namespace UE::StandIn

// The query's tag and its statistic, each made once, on first use.
#define SCENE_QUERY_STAT_NAME_ONLY(QueryName)                                                                                                                  \
	[]()                                                                                                                                                       \
	{                                                                                                                                                          \
		static const FName StaticName(TEXT(#QueryName));                                                                                                       \
		return StaticName;                                                                                                                                     \
	}()
#define SCENE_QUERY_STAT_ONLY(QueryName)                                                                                                                       \
	[]()                                                                                                                                                       \
	{                                                                                                                                                          \
		static const TStatId StaticStat = UE::StandIn::RegisterSceneQueryStat(TEXT(#QueryName));                                                               \
		return StaticStat;                                                                                                                                     \
	}()
#define SCENE_QUERY_STAT(QueryName) SCENE_QUERY_STAT_NAME_ONLY(QueryName), SCENE_QUERY_STAT_ONLY(QueryName)

struct FCollisionQueryParams
{
	FName TraceTag;
	TStatId StatId;
	bool bTraceComplex = false;
	TArray<const AActor*> IgnoredActors;

	FCollisionQueryParams() = default;
	FCollisionQueryParams(FName InTraceTag, const TStatId& InStatId, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
		: TraceTag(InTraceTag), StatId(InStatId), bTraceComplex(bInTraceComplex)
	{
		if (InIgnoreActor)
			IgnoredActors.Add(InIgnoreActor);
	}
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
