#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Math/Transform.h"

class AActor;
class UObject;
class UActorComponent;
class UWorld;
struct FKit;

// The tags of a city's dress: every output component carries DressingTag and its layer's
// "NorwenthalLayer_<layer>"; the dressed city actor carries DressedTag.
namespace CorvantisCityDressTags
{
extern const FName Dressing;
extern const FName Dressed;
extern const FName Generated;
} // namespace CorvantisCityDressTags

// At most this many instances are stored by one dressing pass, over both layers.
constexpr int32 MaxCityDressInstances = 600000;

// One instance of a generated component: its mesh (an index into FPcgInstances::MeshPaths) and its
// world transform. A city holds hundreds of thousands: the path is kept once per mesh.
struct FPcgInstance
{
	int32 Mesh = 0;
	FTransform Transform;
};

struct FPcgInstances
{
	// Object paths of the meshes, each once, in the order first met.
	TArray<FString> MeshPaths;
	TArray<FPcgInstance> Instances;
};

// The instances of the generated components (tagged by the PCG framework, not dress, with a mesh) of
// the city actor, then of the partition actors holding a local component of this one.
void GatherPcgInstances(UWorld* World, AActor* Actor, UActorComponent* Component, FPcgInstances& Out);

// The pass's output: per layer ("facade_props", "street_props") the transforms per mesh object
// path, both in first-insertion order, and at most MaxCityDressInstances transforms in all.
class FCityDressOutput
{
public:
	void AddDressInstance(const FString& Layer, const FString& MeshPath, const FTransform& Transform);
	// Where a layer's mesh lies in the output; empty until the names were resolved.
	struct FSlot
	{
		int32 Layer = INDEX_NONE;
		int32 Mesh = INDEX_NONE;
	};
	// The same, for a caller that adds one mesh over and over: Slot is filled with where the names
	// led the first time, and taken without matching them again.
	void AddDressInstance(const FString& Layer, const FString& MeshPath, const FTransform& Transform, FSlot& Slot);
	// Room for about Count more transforms of the mesh in the layer (letter case ignored): made when
	// the mesh first receives one, or at once when it has, so that the order of layers and meshes
	// stays that of the additions. All the room asked for stays within MaxCityDressInstances.
	void ExpectDressInstances(const FString& Layer, const FString& MeshPath, int64 Count);
	int32 GetTotal() const { return Total; }

	struct FMeshTransforms
	{
		FString MeshPath;
		TArray<FTransform> Transforms;
	};
	struct FLayer
	{
		FString Name;
		TArray<FMeshTransforms> Meshes;
		TMap<FString, int32> IndexByPath;
		int32 LastMesh = INDEX_NONE;
	};
	const TArray<FLayer>& GetLayers() const { return Layers; }

private:
	static FString MakeExpectedKey(const FString& Layer, const FString& MeshPath);

	TArray<FLayer> Layers;
	int32 LastLayer = INDEX_NONE;
	int32 Total = 0;
	// Room asked for meshes that have no transform yet, by layer and mesh path.
	TMap<FString, int32> Expected;
	int32 ExpectedTotal = 0;
};

// Dresses the city from the kit, replacing any dress it had, in one undo step of its own (none when
// there was no dress and none was made), and answers the result object; only "error" "no city
// volume" when the world, the actor or the component is missing.
TSharedPtr<FJsonObject> DressCityFromKit(UWorld* World, AActor* Actor, UActorComponent* Component, const FKit& Kit);

// Removes the dress components and every "NorwenthalDressed" tag of the actor (null: nothing), each
// recorded in the open transaction, if any, so that its undo brings the whole dress back; how many
// components went.
int32 RemoveCityDress(AActor* Actor);

// A seed that follows from the point to the whole centimetre and the name (letter case ignored), so
// that a city regenerated with the same pieces is dressed the same way. A coordinate beyond the
// 64-bit range saturates; one that is not a number counts as 0.
uint32 MakePlacementSeed(const FVector& Point, const FString& Name);

// The instances of the generated components (dress left out; components without a mesh counted too)
// of the city actor and of the partition actors holding its component's local components.
int32 CountPcgInstances(UWorld* World, AActor* Actor, UActorComponent* Component);

// Through what the PCG module lends (CorvantisPcgJobs.h): null, nothing or false without it.
const UObject* GetCityPcgGraph(const UActorComponent* Component);
void FindCityPartitionActors(UWorld* World, const UActorComponent* Component, TArray<AActor*>& OutActors);
bool IsPcgGenerating(UWorld* World, const UActorComponent* Component);
