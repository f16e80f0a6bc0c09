#pragma once

#include "CoreMinimal.h"
#include "City/CorvantisCityLayerFill.h"
#include "Dom/JsonObject.h"

class UObject;
class UPCGGraph;
class UPCGGraphInstance;
class UPCGNode;

// Points a road or sidewalk node at a copy of its shape grammar whose module meshes are the kit's
// road pieces, and starts the street props at the first sidewalk node.
void BuildRoadGrammar(FCityLayerFill& Fill, UPCGGraph* Graph, UPCGNode* Node, UPCGGraphInstance* Instance, const FString& GrammarPath, const FString& Title);

// The kit copy of the grammar (and of its rules) under /Game/Norwenthal/Grammar/<kit>/Road, or
// empty when no module took a kit piece or the grammar cannot be read or written. Each grammar and
// rule is worked on once per fill; only the call that made the copy adds the piece names to Pieces.
FString CopyRoadGrammarForKit(FCityLayerFill& Fill, const FString& GrammarPath, const FString& Layer, TArray<FString>& Pieces);
FString CopyRoadRuleForKit(FCityLayerFill& Fill, const FString& RulePath, const FString& Layer, TArray<FString>& Pieces);

// The kit piece for a module mesh of a road grammar (curb, sidewalk, divider or lane by the mesh's
// words; a divider may be a road marking named as a line): the largest footprint, the first on a tie.
const FKitMesh* FindRoadPieceForModule(const FCityLayerFill& Fill, const FString& MeshPath);

// The object's properties read through the toolset library, only those named; null when the text is
// not a JSON object.
TSharedPtr<FJsonObject> GetObjectPropertiesJson(UObject* Object, const TArray<FString>& Names);

// Street props as graph nodes along the sidewalks the node draws, when they are not left to the
// dressing pass.
void AddStreetProps(FCityLayerFill& Fill, UPCGGraph* Graph, UPCGNode* RoadNode, const FString& Title);
