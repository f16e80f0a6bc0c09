#pragma once

#include "Components/ActorComponent.h"
#include "PCGGraph.h"

// Runs a graph for its actor. The stand-in does not generate: a test says whether it is generating.
class PCG_API UPCGComponent : public UActorComponent
{
public:
	static UClass* StaticClass();

	UPCGGraph* GetGraph() const { return Graph; }
	bool IsGenerating() const { return bGenerating; }

	void StandInSetGraph(UPCGGraph* InGraph) { Graph = InGraph; }
	void StandInGetReferencedObjects(TArray<const UObject*>& OutReferenced) const override
	{
		if (Graph)
			OutReferenced.Add(Graph);
	}
	void StandInSetGenerating(bool bInGenerating) { bGenerating = bInGenerating; }

private:
	UPCGGraph* Graph = nullptr;
	bool bGenerating = false;
};
