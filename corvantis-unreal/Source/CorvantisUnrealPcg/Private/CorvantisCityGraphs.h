#pragma once

#include "CoreMinimal.h"

class APCGVolume;
class UPCGGraph;
class UWorld;

// The graph of a style word ("circular", "modern", "medieval", "european", empty for circular), an
// object path ("/Game/My/Graph" completed to "/Game/My/Graph.Graph") or a graph asset's name. Null
// with OutMessage when nothing loads; OutPath is the loaded graph's path name.
UPCGGraph* ResolveCityGraph(const FString& Name, FString& OutPath, FString& OutMessage);

// A copy of the graph in the label's city folder, named after the source plus Suffix and made
// unique there; not saved. Null with OutMessage when nothing could be copied.
UPCGGraph* CopyCityGraph(UPCGGraph* Source, const FString& Label, const FString& Suffix, FString& OutMessage);

// The city volume a new build at (X, Y) reuses: a city volume within 100 cm (horizontally) running
// the source or one of its kit or road copies; among several, the one labelled Label wins. In a World
// Partition map a city volume of a region not loaded cannot be reused: OutUnloaded (when given) gets
// the label of one within 100 cm whose label is Label or a city's ("PCG_City_..."), as its descriptor
// has it (its graph is not known until it is loaded).
APCGVolume* FindOrReuseCityVolume(UWorld* World, const UPCGGraph* Source, double X, double Y, const FString& Label, FString* OutUnloaded = nullptr);

// Deletes the graphs directly in the label's city folder that nothing runs any more: none is run
// by a PCG component in memory (any world, or none), reachable as a subgraph of one that is,
// referenced by a package outside the set being deleted, or run or referred to by a copy kept for
// any of these reasons. Result the number deleted.
int32 DeleteOldCityGraphCopies(const FString& Label, UWorld* World);
