#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Math/Vector.h"

class AActor;
class FInstancedPropertyBag;
class UClass;
class UPCGComponent;
class UPCGGraph;
class UWorld;
struct FPropertyBagPropertyDesc;

// One PCG component of the level with its owner: a volume, any actor with a PCG component, or a
// partition actor with its local component.
struct FPcgComponentEntry
{
	AActor* Actor = nullptr;
	UPCGComponent* Component = nullptr;
};

// Every PCG component of the world's actors, sorted by actor label without case (entries of equal
// label in the order the level holds them).
TArray<FPcgComponentEntry> ForEachPcgComponent(UWorld* World);

// The first component whose actor label, actor name or graph name is Name (any case); with an
// empty name, the level's only one. Null with OutMessage saying why; in a World Partition map a
// label that only an actor of a region not loaded has is told so.
UPCGComponent* ResolvePcgVolume(UWorld* World, const FString& Name, AActor*& OutActor, FString& OutMessage);

// One actor of a World Partition map whose region is not loaded, as its descriptor has it.
struct FUnloadedActor
{
	FString Label;
	UClass* Class = nullptr;
	FVector Location = FVector::ZeroVector;
};
// The actors of the world's World Partition that are not loaded (none for a map without one): a
// label lookup that reads only the levels' actors would miss them.
TArray<FUnloadedActor> CollectUnloadedActors(UWorld* World);
// The text that names a label only an unloaded actor has.
FString NotLoadedMessage(const FString& Label);

// Whether the component, or a local component of it on a partition actor, has a generation task in
// flight; OutResources counts their managed resources whose output is still there.
bool ReadPcgGenerationState(UWorld* World, const UPCGComponent* Component, int32& OutResources);
// The component's (and its local components') managed resources whose output is gone: an undo and a
// redo brought the volume back with its record of them and without what they made.
int32 CountLostPcgResources(UWorld* World, const UPCGComponent* Component);
// What a volume whose output is gone is told: it is not generated (a job's "reason"), and how to
// generate it again (its "next"); the note is both, as the volume list and the job "all" carry it.
#define CORVANTIS_NOT_GENERATED_REASON TEXT("Not generated: what this volume generated is gone (an undo or redo brought the volume back without it).")
#define CORVANTIS_NOT_GENERATED_NEXT TEXT("regenerate_pcg generates it again.")
inline const TCHAR* const NotGeneratedReason = CORVANTIS_NOT_GENERATED_REASON;
inline const TCHAR* const NotGeneratedNext = CORVANTIS_NOT_GENERATED_NEXT;
inline const TCHAR* const NotGeneratedNote = CORVANTIS_NOT_GENERATED_REASON TEXT(" ") CORVANTIS_NOT_GENERATED_NEXT;

// Removes what the component generated, its generated components included, and generates it again,
// forced; the generation goes on in the background.
void RegeneratePcgComponent(UPCGComponent* Component);

// "label", "class", "graph", "generating", "generated_resources" (the component's own, whose output is
// still there), "not_generated" (NotGeneratedNote, only when all of that output is gone), "size_x_m"
// and "size_y_m" (full extents of the actor's components' box, in metres, when the box is valid), "params".
TSharedPtr<FJsonObject> VolumeSummaryToJson(const AActor* Actor, const UPCGComponent* Component);

// The bag's parameters in order: {"name", "type", "value" (cut to 200), "options" (enums), "tooltip"}.
TArray<TSharedPtr<FJsonValue>> DescribeGraphParams(const FInstancedPropertyBag* Bag);

// The type word of a parameter: "array", "bool", "int", "int64", "number", "string", "enum",
// "struct %s" / "struct", "asset", "class" or "other".
FString PcgParamTypeName(const FPropertyBagPropertyDesc& Desc);

// The graph's subgraph nodes: {"title", "subgraph", "enabled", "inputs", "asset_params"}.
TArray<TSharedPtr<FJsonValue>> DescribeSubgraphNodes(const UPCGGraph* Graph);

// Parameter words: a name split at camel-case changes and at anything but letters and digits, in
// lower case ("MinLotSize" -> min, lot, size).
TArray<FString> SplitParamWords(const FString& Text);
// The words without "min"/"minimum" (OutBound -1) and "max"/"maximum" (+1; the last such word
// decides), joined by single spaces.
FString StripBoundWord(const TArray<FString>& Words, int32& OutBound);
// The parameter's name and, when it has a property, its tooltip, in lower case.
FString ParamSearchText(const FPropertyBagPropertyDesc& Desc);
// An integer or floating-point parameter's value; false for other types or a failed read.
bool ReadNumericParam(const FInstancedPropertyBag& Bag, const FPropertyBagPropertyDesc& Desc, double& OutValue, bool& bOutInteger);
