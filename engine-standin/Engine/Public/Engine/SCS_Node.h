#pragma once

#include "Components/ActorComponent.h"
#include "Containers/Array.h"

// One component added in the Blueprint editor: a template the construction script copies into each
// instance. It belongs to no actor and is never registered.
class ENGINE_API USCS_Node : public UObject
{
public:
	UActorComponent* ComponentTemplate = nullptr;
	const TArray<USCS_Node*>& GetChildNodes() const { return ChildNodes; }
	void AddChildNode(USCS_Node* Node) { ChildNodes.Add(Node); }

private:
	TArray<USCS_Node*> ChildNodes;
};
