#pragma once

#include "PCGGraph.h"

// A node that runs another graph, through an instance of it that holds the node's parameter values.
class PCG_API UPCGSubgraphSettings : public UPCGSettings
{
public:
	static UClass* StaticClass();
	UPCGSubgraphSettings();

	UPCGGraph* GetSubgraph() const { return SubgraphInstance ? SubgraphInstance->GetGraph() : nullptr; }
	UPCGGraphInterface* GetSubgraphInterface() const { return SubgraphInstance; }
	void SetSubgraph(UPCGGraphInterface* InGraph) { SubgraphInstance->SetGraph(InGraph); }
	void StandInCopyFrom(const UObject& Source) override;
	void StandInGetReferencedObjects(TArray<const UObject*>& OutReferenced) const override;

	UPCGGraphInstance* SubgraphInstance = nullptr;

private:
	std::unique_ptr<UPCGGraphInstance> OwnedInstance;
};
