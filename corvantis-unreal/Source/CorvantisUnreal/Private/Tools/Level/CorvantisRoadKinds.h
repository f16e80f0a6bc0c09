#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Delegates/Delegate.h"

class AActor;
class USplineComponent;
class UWorld;

// The kind of road a spline actor stands for, kept in the actor's tags so that it is saved and
// undone with the level.
enum class ERoadKind : uint8
{
	None = 0,
	Avenue = 1,
	Street = 2,
	Area = 3,
	Track = 4,
	Trail = 5,
	Stream = 6,
	Corridor = 7,
};

constexpr int32 RoadKindCount = 7;

// The road-layout tags, made once when the module loads and shared by every reader and writer.
namespace CorvantisRoadTags
{
extern const FName Avenue;
extern const FName Street;
extern const FName CityArea;
extern const FName Track;
extern const FName Trail;
extern const FName Stream;
extern const FName Corridor;
// Read as an avenue, removed by every mark and unmark, written by nothing.
extern const FName Road;
// A procedural city volume.
extern const FName PcgCity;
} // namespace CorvantisRoadTags

// Any letter case of the seven words; anything else, the empty word included, is none.
ERoadKind ParseRoadKind(const FString& Word);
// Empty for none and unknown codes.
FString RoadKindToWord(ERoadKind Kind);
// The empty name for none and unknown codes.
FName RoadKindToTag(ERoadKind Kind);
// From the tags alone, the first present of: area, street, avenue, generic road, track, trail,
// stream, corridor.
ERoadKind GetActorRoadKind(const AActor* Actor);
void ColorRoadSpline(USplineComponent* Spline, ERoadKind Kind);
// Entry k - 1 counts the spline actors of kind k; actors with a road tag but no spline do not count.
TArray<int32> CountRoadSplinesByKind(UWorld* World);
// The first blocking surface straight down through (X, Y), else Fallback. Builders pass their own
// earlier output as Ignored, so that a rebuild stands on the ground and not on what it replaces.
double TraceRoadGroundZ(UWorld* World, double X, double Y, double FallbackZ, const TArray<AActor*>& Ignored = TArray<AActor*>());
// The actor's first spline component; null for a null actor or an actor without one.
USplineComponent* GetActorSplineComponent(const AActor* Actor);
// [x, y] in whole metres, halves rounded up.
TSharedPtr<FJsonValue> PointXYToJson(const FVector& PointCm);
TSharedPtr<FJsonObject> DescribeRoadSpline(const AActor* Actor, const USplineComponent* Spline, ERoadKind Kind);
// Marks the spline actors among Actors with Kind (none unmarks) as one undo step; the others are
// skipped. Returns how many were marked; with none, no undo step remains.
int32 MarkSelectedRoadKind(const TArray<AActor*>& Actors, ERoadKind Kind);
// A plain actor whose root is the spline through Points (world cm). Opens no transaction: the
// caller does. Null without a world, with fewer than two points, or when the spawn fails.
AActor* SpawnRoadSplineActor(UWorld* World, const TArray<FVector>& Points, ERoadKind Kind, bool bClosed, bool bLinear, const FString& Label);
// A road of that kind where the current level viewport looks, as one undo step; the new road ends
// as the only selected actor. Null when it could not be made.
AActor* CreateRoadFromDrawing(ERoadKind Kind);
// Fired after a mark or a new road changed the road layout; the city set-up passes it on to its own
// subscribers.
FSimpleMulticastDelegate& OnRoadLayoutChanged();
