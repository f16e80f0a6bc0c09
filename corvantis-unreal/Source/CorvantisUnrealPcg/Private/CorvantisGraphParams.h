#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

struct FKitMesh;

class UPCGGraph;
class UPCGGraphInstance;
class UPCGGraphInterface;
class UPCGNode;

// A user parameter of a graph or graph instance as the engine writes it as text (an object path,
// a number, "(a,b)" for an array); empty when there is no such parameter.
FString GetRawParamText(const UPCGGraphInterface* Graph, const FString& Name);

// The same, trimmed and without one pair of surrounding quotes; "None" reads as empty.
FString GetInstanceParamText(const UPCGGraphInstance* Instance, const FString& Name);

// Writes the values as the instance's overrides: every key naming one of its parameters is marked
// overridden first, then the values are written through the toolset library. False when the
// library refused the write (nothing is written then) or there is no instance.
bool SetGraphInstanceParams(UPCGGraphInstance* Instance, const TSharedPtr<FJsonObject>& Params);

// Points the instance's "ShapeGrammarDefinition" at the asset: as a path, and when that is refused
// as a {"refPath"} reference. Result the last write's.
bool SetShapeGrammarParam(UPCGGraphInstance* Instance, const FString& ObjectPath);

// Whether the graph holds a node the kit layers can fill (a building or road grammar, vegetation
// assets, the generic asset spawner), looking two subgraph levels below Depth 0 and never inside
// the library of primitive subgraphs.
bool GraphHasKitSlots(const UPCGGraph* Graph, int32 Depth = 0);

// A node running the graph at SubgraphPath, titled and placed, its instance given the parameter
// values; null when the graph does not load or the node cannot be added.
UPCGNode* AddSubgraphNode(
	UPCGGraph* Graph, const FString& SubgraphPath, const FString& Title, int32 PositionX, int32 PositionY, const TSharedPtr<FJsonObject>& Params);

// The meshes' object paths as a JSON array, in order: the value of a node's Assets parameter.
TArray<TSharedPtr<FJsonValue>> KitMeshPaths(const TArray<const FKitMesh*>& Meshes);
