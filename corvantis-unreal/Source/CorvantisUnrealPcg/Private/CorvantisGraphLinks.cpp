#include "CorvantisGraphLinks.h"

#include "Elements/PCGSplineSampler.h"
#include "PCGEdge.h"
#include "PCGGraph.h"
#include "PCGNode.h"
#include "PCGPin.h"
#include "Templates/Function.h"

FName GetFirstInputPinLabel(const UPCGNode* Node)
{
	const UPCGPin* Pin = Node && Node->GetInputPins().Num() > 0 ? Node->GetInputPins()[0] : nullptr;
	return Pin ? Pin->Properties.Label : FName(TEXT("PrimaryInput"));
}

FName GetFirstOutputPinLabel(const UPCGNode* Node)
{
	const UPCGPin* Pin = Node && Node->GetOutputPins().Num() > 0 ? Node->GetOutputPins()[0] : nullptr;
	return Pin ? Pin->Properties.Label : FName(TEXT("Out"));
}

namespace
{
// Visits the pins at the other end of each pin's edges, pin by pin and edge by edge, skipping ends
// that belong to no node, until Visit answers false.
// Pins and edges are held in arrays of object pointers, read one element at a time.
template <typename FPinArray>
void ForEachLinkedPin(const FPinArray& Pins, TFunctionRef<bool(const UPCGPin& Pin, const UPCGPin& Other)> Visit)
{
	for (const UPCGPin* Pin : Pins)
	{
		if (!Pin)
		{
			continue;
		}
		for (const UPCGEdge* Edge : Pin->Edges)
		{
			const UPCGPin* Other = Edge ? Edge->GetOtherPin(Pin) : nullptr;
			if (Other && Other->Node && !Visit(*Pin, *Other))
			{
				return;
			}
		}
	}
}
} // namespace

TArray<UPCGNode*> CopyGraphNodes(const UPCGGraph& Graph)
{
	TArray<UPCGNode*> Nodes;
	for (UPCGNode* Node : Graph.GetNodes())
	{
		Nodes.Add(Node);
	}
	return Nodes;
}

TArray<FPcgOutputLink> CollectOutputLinks(const UPCGNode* Node)
{
	TArray<FPcgOutputLink> Links;
	if (Node)
	{
		ForEachLinkedPin(Node->GetOutputPins(),
			[&Links](const UPCGPin& Pin, const UPCGPin& Other)
			{
				Links.Add({Pin.Properties.Label, Other.Node, Other.Properties.Label});
				return true;
			});
	}
	return Links;
}

bool FindFirstUpstreamLink(const UPCGNode* Node, UPCGNode*& OutUp, FName& OutUpPin, FName& OutInPin)
{
	bool bFound = false;
	if (Node)
	{
		ForEachLinkedPin(Node->GetInputPins(),
			[&](const UPCGPin& Pin, const UPCGPin& Other)
			{
				OutUp = Other.Node;
				OutUpPin = Other.Properties.Label;
				OutInPin = Pin.Properties.Label;
				bFound = true;
				return false;
			});
	}
	return bFound;
}

bool IsSpawnAssetsInstance(const UPCGGraphInstance* Instance)
{
	const UPCGGraph* Graph = Instance ? Instance->GetGraph() : nullptr;
	return Graph && Graph->GetPathName().Equals(TEXT("/PCGPrimitives/Primitives/Spawn/Spawn_Assets.Spawn_Assets"), ESearchCase::IgnoreCase);
}

UPCGNode* AddSplineInputNode(UPCGGraph* Graph, const FName& Tag, int32 PositionX, int32 PositionY)
{
	UPCGSettings* Settings = nullptr;
	UPCGNode* Node = Graph ? Graph->AddNodeOfType(UPCGGetSplineSettings::StaticClass(), Settings) : nullptr;
	UPCGGetSplineSettings* SplineSettings = Cast<UPCGGetSplineSettings>(Settings);
	if (!Node || !SplineSettings)
	{
		return nullptr;
	}
	FPCGActorSelectorSettings& Selector = SplineSettings->ActorSelector;
	Selector.ActorFilter = EPCGActorFilter::AllWorldActors;
	Selector.ActorSelection = EPCGActorSelection::ByTag;
	Selector.ActorSelectionTag = Tag;
	Selector.bSelectMultiple = true;
	// The user's lines run out of the city volume and through it: a line is read whole wherever it
	// lies, not only where it overlaps the volume.
	Selector.bMustOverlapSelf = false;
	SplineSettings->bComponentsMustOverlapSelf = false;
	Node->NodeTitle = FName(FString::Printf(TEXT("Norwenthal_Splines_%s"), *Tag.ToString()));
	Node->PositionX = PositionX;
	Node->PositionY = PositionY;
	return Node;
}
