#pragma once

#include "PCGNode.h"

#include <memory>
#include <vector>

class UPCGGraph;

// A graph, or an instance of one that overrides its parameters.
class PCG_API UPCGGraphInterface : public UObject
{
public:
	static UClass* StaticClass();
	virtual UPCGGraph* GetGraph() const { return nullptr; }
};

// A procedural generation graph asset: its nodes, in the order they were added.
class PCG_API UPCGGraph : public UPCGGraphInterface
{
public:
	static UClass* StaticClass();
	UPCGGraph* GetGraph() const override { return const_cast<UPCGGraph*>(this); }
	const TArray<UPCGNode*>& GetNodes() const { return Nodes; }

	// A copy's nodes and their settings are its own.
	void StandInCopyFrom(const UObject& Source) override;
	// Stand-in set-up: a node with settings of that class, owned by the graph.
	UPCGNode* StandInAddNode(UClass* SettingsClass, UPCGSettings*& OutSettings);

private:
	TArray<UPCGNode*> Nodes;
	std::vector<std::unique_ptr<UObject>> Owned;
};

// A graph run with its own parameter values.
class PCG_API UPCGGraphInstance : public UPCGGraphInterface
{
public:
	static UClass* StaticClass();
	UPCGGraph* GetGraph() const override { return Graph ? Graph->GetGraph() : nullptr; }
	void SetGraph(UPCGGraphInterface* InGraph) { Graph = InGraph; }

	UPCGGraphInterface* Graph = nullptr;
};
