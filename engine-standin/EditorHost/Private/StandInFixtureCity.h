// Fixture entries of the road and procedural-city kinds, kept apart from the general fixture reader.
#pragma once

#include "Dom/JsonObject.h"
#include "Engine/World.h"

namespace UE::StandIn
{
// A "PCGVolume" entry: the volume with its graph ("graph", made as an asset when the project has
// none at that path) and whether it is "generating".
AActor* SpawnFixturePcgVolume(UWorld* World, const FJsonObject& Entry, ULevel* Level, const FTransform& Transform, const FString& ObjectName);
// A "PCGGraph" asset entry's graph with its "nodes" [{"title", "position": [x, y], "enabled",
// "subgraph": a graph path listed earlier, "inputs"/"outputs": pin labels (["In"], ["Out"] when
// absent)}], in order, and its "edges" [[from node index, output pin, to node index, input pin]].
// A node with "subgraph" runs that graph.
UObject* MakeFixturePcgGraph(const FJsonObject& Entry);
// A "spline" member {"points": [[x, y, z]...] in world cm, "closed", "linear"}: a spline component
// made the root of the actor, at the first point.
void AddFixtureSpline(AActor* Actor, const FJsonObject& Entry);
} // namespace UE::StandIn
