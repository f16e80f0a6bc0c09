#pragma once

#include "CoreMinimal.h"

class UPCGNode;

// One link leaving a node: the label of its output pin, the node at the other end and that node's pin.
struct FPcgOutputLink
{
	FName OutPin;
	UPCGNode* ToNode = nullptr;
	FName ToPin;
};

class UPCGGraph;

// The graph's nodes as a list of its own, in graph order, to walk while nodes are added; copied one by
// one, whatever pointer type the graph keeps them in.
TArray<UPCGNode*> CopyGraphNodes(const UPCGGraph& Graph);

// The label of the node's first input (output) pin; "PrimaryInput" ("Out") when it has none.
FName GetFirstInputPinLabel(const UPCGNode* Node);
FName GetFirstOutputPinLabel(const UPCGNode* Node);

// Every link leaving the node, output pin by output pin, each pin's edges in order.
TArray<FPcgOutputLink> CollectOutputLinks(const UPCGNode* Node);

// The first node upstream of Node (input pins in order, each pin's edges in order): that node, its
// output pin's label and Node's input pin's label. False when nothing feeds the node.
bool FindFirstUpstreamLink(const UPCGNode* Node, UPCGNode*& OutUp, FName& OutUpPin, FName& OutInPin);

class UPCGGraphInstance;

// True when the instance runs the generic asset spawner of the PCG Primitives library (its path
// compared without case).
bool IsSpawnAssetsInstance(const UPCGGraphInstance* Instance);

class AActor;
class UPCGGraph;

// A spline input node reading the splines of every actor of the world that carries Tag, titled
// "Norwenthal_Splines_<tag>", at the position; null when the node cannot be added.
UPCGNode* AddSplineInputNode(UPCGGraph* Graph, const FName& Tag, int32 PositionX, int32 PositionY);
