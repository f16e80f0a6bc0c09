// Fixture entries of the road and procedural-city kinds, kept apart from the general fixture reader.
#pragma once

#include "Dom/JsonObject.h"
#include "Engine/World.h"

namespace UE::StandIn
{
// A "PCGVolume" entry: the volume with its graph ("graph", made as an asset when the project has
// none at that path), whether it is "generating" (a task that lasts until the volume is generated or
// cleaned again), whether it is "partitioned" (over "partition_cells", 2 by default), and how many
// ticks its generations last ("generation_ticks", 30 by default, each further partition cell
// "partition_step_ticks" more, 30 by default). With "partition_held_until" (a file path) the cells
// after the first count no ticks until that file exists.
AActor* SpawnFixturePcgVolume(UWorld* World, const FJsonObject& Entry, ULevel* Level, const FTransform& Transform, const FString& ObjectName);
// A "PCGGraph" asset entry's graph with its "nodes" [{"title", "position": [x, y], "enabled",
// "subgraph": a graph path listed earlier, "inputs"/"outputs": pin labels (["In"], ["Out"] when
// absent)}], in order, and its "edges" [[from node index, output pin, to node index, input pin]].
// A node with "subgraph" runs that graph.
UObject* MakeFixturePcgGraph(const FJsonObject& Entry);
// A "spline" member {"points": [[x, y, z]...] in world cm, "closed", "linear"}: a spline component
// made the root of the actor, at the first point.
void AddFixtureSpline(AActor* Actor, const FJsonObject& Entry);
// A "BlueprintDataClass" asset entry: the Blueprint at Package.Name and its data asset class
// Package.Name_C, derived from "parent" (a class path; the data asset class when absent), with its
// "fields" [{"name" (shown), "internal" (optional), "type" ("bool", "int", "float", "double",
// "string", "object" with "class" (StaticMesh or a class path), "enum" with "entries" [shown names],
// "struct" naming one of the entry's "structs" [{"name", "fields"}] listed before it, "vector",
// "color"), "array": true for a list}]. Null with OutError when the declaration is unsound.
UObject* MakeFixtureBlueprintDataClass(const FJsonObject& Entry, const FString& Package, const FString& Name, FString& OutError);
// An asset entry whose "class" is a data asset class path: a new instance of that class.
UObject* MakeFixtureDataAsset(const FString& ClassPath, FString& OutError);
// Writes an asset entry's "properties" {shown or internal field name: value} into the placed object
// through the toolset library, leaving its package clean; false with OutError when one is refused.
bool SetFixtureProperties(UObject* Object, const FJsonObject& Entry, FString& OutError);
} // namespace UE::StandIn
