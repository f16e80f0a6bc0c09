#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Delegates/Delegate.h"
#include "Templates/Function.h"

class AActor;
class UActorComponent;
class UObject;
class UWorld;
class FPcgLogCapture;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// What the PCG module's job, volume and report code uses of the core: the log capture of generation
// jobs, the city dressing and the city builds' remembered parameters. None of it names a PCG class.

// The process's PCG log capture (never null); see Tools/City/CorvantisPcgLog.h.
CORVANTISUNREAL_API FPcgLogCapture& GetPcgLogCapture();

// Registers a volume job (not "all", in any case) with the capture, which joins the log if it is
// not in it, and writes the running status into Result: "status" "running", "job_id",
// "polling_policy" {"wait_seconds": 5}. bFresh (a build, a parameter change, a regeneration) drops
// the warnings captured for the job so far; a status poll registers it again without it, so that the
// finished job still reports what was logged while it ran.
CORVANTISUNREAL_API void StartPcgJob(const TSharedPtr<FJsonObject>& Result, const FString& JobId, bool bFresh);

// Empties Out and fills it with at most MaxCount of the job's warnings {"node", "message", "count"},
// most frequent first (groups of equal count in the order they first came).
CORVANTISUNREAL_API void GetPcgWarnings(FPcgLogCapture& Capture, TArray<TSharedPtr<FJsonValue>>& Out, const FString& JobId, int32 MaxCount);

// A warning entry of a step that got no input data ("Missing Primary Input", "No Valid Input", any case).
CORVANTISUNREAL_API bool ClassifyPcgWarning(const TSharedPtr<FJsonObject>& Entry);

// The automatic parameters the last city build derived, by volume label: the build's auto_params
// object, or a null value when it derived none. Only the city build writes it.
CORVANTISUNREAL_API TMap<FString, TSharedPtr<FJsonValue>>& GetCityBuildStatics();

// The record's kit mesh paths and the layer each served, in the record's order; empty for a graph
// outside the city copies folder, without a record, or with a record that is not a JSON object.
CORVANTISUNREAL_API TMap<FString, FString> ReadCityGraphRecord(const UObject* Graph);

// Adds the instances of the actor's city dressing components (instanced meshes tagged
// "NorwenthalDressing" that have a mesh) to ByLayer, under each "NorwenthalLayer_" tag's rest, and to
// ByMesh, under the mesh's name; both keyed without case, entries already there added to. True when
// at least one such component was found; false for a null actor.
CORVANTISUNREAL_API bool CountDressInstancesByLayer(const AActor* Actor, TMap<FString, int32>& ByLayer, TMap<FString, int32>& ByMesh);

// Dresses a finished city (the volume's actor and its PCG component) with its kit's facade and
// street props and describes what it placed, with "kit" and "placement" (the kit's placement status
// line) added. Null when any of the three is null, when the actor is already dressed and bForce is
// false, when a transaction is open (the user's drag: the city stays pending), when the component's
// graph has no city graph record naming a kit, or when that kit does not load. The component is
// watched from then on, so that its dress goes when the city regenerates.
CORVANTISUNREAL_API TSharedPtr<FJsonObject> DressPcgCity(UWorld* World, AActor* Actor, UActorComponent* Component, bool bForce = false);

// What the city dressing watcher needs of the PCG classes, lent by the PCG module while it is
// loaded; without it the watcher finds nothing to watch and a city's partitions are not read.
struct FCityPcgBindings
{
	FDelegateHandle Started;
	FDelegateHandle Generated;
	FDelegateHandle Cleaned;
	FDelegateHandle Cancelled;
};
struct FCityPcgAccess
{
	// The graph the PCG component runs, or null.
	TFunction<const UObject*(const UActorComponent* Component)> GetGraph;
	// The world's PCG components that are not a partition's local copy of another.
	TFunction<void(UWorld* World, TArray<UActorComponent*>& OutComponents)> FindOriginalComponents;
	// The world's partition actors holding a local component of this one, in actor iteration order.
	TFunction<void(UWorld* World, const UActorComponent* Component, TArray<AActor*>& OutActors)> FindPartitionActors;
	// The component, or one of its local components, has a generation task.
	TFunction<bool(UWorld* World, const UActorComponent* Component)> IsGenerating;
	// Binds the component's notifications to OnCityPcgCleaned (generation started, cleaned),
	// OnCityPcgGenerated and OnCityPcgCancelled.
	TFunction<FCityPcgBindings(UActorComponent* Component)> Bind;
	TFunction<void(UActorComponent* Component, const FCityPcgBindings& Bindings)> Unbind;
};
CORVANTISUNREAL_API void LendCityPcgAccess(FCityPcgAccess Access);
// Unbinds every watched component first: the bindings are the lender's.
CORVANTISUNREAL_API void TakeBackCityPcgAccess();

// The watched components' notifications.
CORVANTISUNREAL_API void OnCityPcgGenerated(UActorComponent* Component);
CORVANTISUNREAL_API void OnCityPcgCleaned(UActorComponent* Component);
CORVANTISUNREAL_API void OnCityPcgCancelled(UActorComponent* Component);
