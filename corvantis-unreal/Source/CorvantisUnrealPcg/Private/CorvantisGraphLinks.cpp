#include "CorvantisGraphLinks.h"

#include "PCGEdge.h"
#include "PCGNode.h"
#include "PCGPin.h"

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

TArray<FPcgOutputLink> CollectOutputLinks(const UPCGNode* Node)
{
	TArray<FPcgOutputLink> Links;
	if (!Node)
	{
		return Links;
	}
	for (const UPCGPin* Pin : Node->GetOutputPins())
	{
		if (!Pin)
		{
			continue;
		}
		for (const UPCGEdge* Edge : Pin->Edges)
		{
			const UPCGPin* Other = Edge ? Edge->GetOtherPin(Pin) : nullptr;
			if (Other && Other->Node)
			{
				Links.Add({Pin->Properties.Label, Other->Node, Other->Properties.Label});
			}
		}
	}
	return Links;
}

bool FindFirstUpstreamLink(const UPCGNode* Node, UPCGNode*& OutUp, FName& OutUpPin, FName& OutInPin)
{
	if (!Node)
	{
		return false;
	}
	for (const UPCGPin* Pin : Node->GetInputPins())
	{
		if (!Pin)
		{
			continue;
		}
		for (const UPCGEdge* Edge : Pin->Edges)
		{
			const UPCGPin* Other = Edge ? Edge->GetOtherPin(Pin) : nullptr;
			if (Other && Other->Node)
			{
				OutUp = Other->Node;
				OutUpPin = Other->Properties.Label;
				OutInPin = Pin->Properties.Label;
				return true;
			}
		}
	}
	return false;
}
