#pragma once

#include "Tools/Kit/CorvantisKit.h"

class IAssetRegistry;
struct FLayoutObservation;

// What the layout learner is asked to read.
struct FKitLearnOptions
{
	// Only these maps or Blueprints (package or object paths), in this order; empty: discover them.
	TArray<FString> Sources;
	bool bMaps = true;
	bool bBlueprints = true;
	int32 MaxMaps = 3;
	bool bDump = false;
	bool bSelection = false;
	bool bSample = false;
};

// One place where the kit's pieces were put together. The learner reads only sources whose Note is
// empty.
struct FExampleSource
{
	FString Path;
	// "blueprint", "map", "world_partition", "sample", "selection", or empty.
	FString Kind;
	// Distinct kit pieces the asset refers to, by the asset registry (discovered sources only).
	int32 PieceCount = 0;
	int32 InstancesRead = 0;
	int32 PiecesSeen = 0;
	int32 SublevelsRead = 0;
	int32 LevelInstancesRead = 0;
	bool bUsed = false;
	// Named by the caller, marked as the kit's example, or the sample or the selection.
	bool bMarked = false;
	FString Note;

	// Reads the map named by Path into Observations, its sublevels and level instances included;
	// false when it gave no world (the loader's reason, if any, is then in Note).
	bool ReadExampleMap(int32 SourceIndex, TArray<FLayoutObservation>& Observations);
};

// The sources to read: exactly the options' Sources when given; otherwise the Blueprints (2 or more
// kit pieces; beyond the first 32 with a note), the kit's marked example levels, and the maps (8 or
// more pieces; beyond MaxMaps with a note), each list by pieces used, most first. The plug-in's own
// output, temporary packages and the open level are never discovered.
// OutLeftOut: how many named or discovered sources were neither listed nor read, past what one
// answer and one profile keep.
TArray<FExampleSource> FindKitExamples(const FKit& Kit, const FKitLearnOptions& Options, int32* OutLeftOut = nullptr);
// "map", "blueprint" or empty, from the classes of the package's assets.
FString GetExampleAssetKind(const IAssetRegistry& Registry, const FString& PackageName);
// The map an external actor package of a World Partition map belongs to; any other package itself.
FString ResolveExternalActorMap(const IAssetRegistry& Registry, const FString& PackageName);
// The placement's marked example levels.
TArray<FString> ReadExampleList(const FKit& Kit);
