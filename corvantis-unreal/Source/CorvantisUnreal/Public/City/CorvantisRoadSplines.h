#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

class AActor;
class USplineComponent;
class UWorld;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// The user's road layout as the city build reads it: Spline actors of the level carrying the tags
// below. The PCG module rewires city graphs to read the same tags, so the set is public.

// Which actor tags mark the layout. A none name for Streets or Area leaves that role out.
struct FRoadSplineTags
{
	TArray<FName> Avenues;
	FName Streets;
	FName Area;
};

// One tagged spline of the level; an actor carrying several layout tags gives one entry per tag.
struct FTaggedRoadSpline
{
	AActor* Actor = nullptr;
	USplineComponent* Spline = nullptr;
	// "avenue", "street" or "area".
	FString Kind;
	FName Tag;
};

// CorvantisAvenue and CorvantisRoad, CorvantisStreet, CorvantisCityArea.
CORVANTISUNREAL_API FRoadSplineTags GetDefaultRoadSplineTags();

// Reads "road_splines" of a tool's arguments: true or false, or an object naming other tags
// ({avenues, streets, area}, which counts as true; a name left out or blank keeps its default).
// OutTags is always set. False for anything else, a text included.
CORVANTISUNREAL_API bool ParseRoadSplinesArg(const TSharedPtr<FJsonObject>& Args, FRoadSplineTags& OutTags);
// The batch limit on the avenue tags of "road_splines" {avenues}: the "too_many" refusal text when
// the list holds more, empty when it fits (or there is none).
CORVANTISUNREAL_API FString FindOverBatchRoadSplineTags(const TSharedPtr<FJsonObject>& Args);

// The world's actors with a spline component that carry the tags, in actor order; per actor its
// avenue tags in the tags' order, then the street tag, then the area tag.
CORVANTISUNREAL_API TArray<FTaggedRoadSpline> CollectTaggedRoadSplines(UWorld* World, const FRoadSplineTags& Tags);

// The road description of the spline for the kind word, its "tag" the given one when not none.
CORVANTISUNREAL_API TSharedPtr<FJsonObject> DescribeTaggedRoadSpline(
	const AActor* Actor, const USplineComponent* Spline, const FString& Kind, const FName& Tag);
