#pragma once

#include "CoreMinimal.h"
#include "City/CorvantisCityLayerFill.h"
#include "Dom/JsonObject.h"

class UPCGGraph;
class UPCGGraphInstance;
class UPCGNode;

// Copies the city graph into the label's city folder ("_Kit" copy) and makes its layers draw the
// kit's pieces: buildings, trees, rooftop props, roads and sidewalks, with street and facade props
// left to the dressing pass when the options say so. Saves the touched packages, writes the city
// graph record and fills Report with "graph", "kit_name", "layers" and "used", and with
// "save_error" or "record_error" when saving or the record failed (the copy is still returned).
// Null with OutMessage when the copy fails.
UPCGGraph* FillCityLayersFromKit(UPCGGraph* Source, const FKit& Kit, const FString& Label, const FString& BuildingGrammarPath,
	const FCityLayerFillOptions& Options, FString& OutMessage, const TSharedPtr<FJsonObject>& Report);

// A road-only copy's record: no kit and nothing to dress, so a record an earlier kit build left in
// the city folder no longer sends its kit's props onto a city without them. False when the graph
// has no record path or the file cannot be written.
bool WriteRoadOnlyCityGraphRecord(const UPCGGraph* Graph, const FString& Label);

// One pass over the graph's subgraph nodes (those added during the pass are not visited); Depth 0 is
// the city graph, nested graph copies are filled down to Depth 2.
void FillBuildingLayers(FCityLayerFill& Fill, UPCGGraph* Graph, int32 Depth);

// A Spawn_Assets node spawning the debug cubes gets the kit's rooftop props; an empty one fed by a
// ground node gets a note on the kit's ground tiles. True when the node counts as handled.
bool AddRooftopsAndGround(FCityLayerFill& Fill, UPCGNode* Node, UPCGGraphInstance* Instance, const FString& Title);

// Whole kit buildings on the lots that fed the building grammar node, which is switched off: at real
// size where they fit, or one per lot fitted to it. True when the graph was changed.
bool PlaceKitBuildingsOnLots(FCityLayerFill& Fill, UPCGGraph* Graph, UPCGNode* GrammarNode, const TArray<const FKitMesh*>& Buildings, const FString& Title);
