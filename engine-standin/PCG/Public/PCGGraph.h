#pragma once

#include "Internationalization/Text.h"
#include "PCGNode.h"
#include "StructUtils/PropertyBag.h"

#include <memory>
#include <vector>

class UPCGGraph;

// A graph, or an instance of one that overrides its parameters.
class PCG_API UPCGGraphInterface : public UObject
{
public:
	static UClass* StaticClass();
	virtual UPCGGraph* GetGraph() const { return nullptr; }
	// The user parameters: a graph's own, or an instance's values of its graph's; null when none.
	virtual const FInstancedPropertyBag* GetUserParametersStruct() const { return nullptr; }

protected:
	virtual FInstancedPropertyBag* GetMutableUserParametersStruct() { return nullptr; }
	// Stand-in: after a parameter was written (an instance marks it overridden).
	virtual void StandInOnParameterSet(const FName PropertyName) {}

	// The engine's graph parameter library writes through the graph's own bag; which value types a
	// write takes is what that library offers (Helpers/PCGGraphParametersHelpers.h), nothing else.
	friend class UPCGGraphParametersHelpers;
};

// A procedural generation graph asset: its nodes, in the order they were added.
class PCG_API UPCGGraph : public UPCGGraphInterface
{
public:
	static UClass* StaticClass();
	UPCGGraph* GetGraph() const override { return const_cast<UPCGGraph*>(this); }
	const TArray<TObjectPtr<UPCGNode>>& GetNodes() const { return Nodes; }
	// What the graph is for, as its author wrote it.
	FText Description;
	const FInstancedPropertyBag* GetUserParametersStruct() const override { return UserParameters.IsValid() ? &UserParameters : nullptr; }
	// Stand-in set-up: the user parameters and their default values.
	FInstancedPropertyBag& StandInGetUserParameters() { return UserParameters; }

protected:
	FInstancedPropertyBag* GetMutableUserParametersStruct() override { return UserParameters.IsValid() ? &UserParameters : nullptr; }

public:
	// A copy's nodes and their settings are its own.
	void StandInCopyFrom(const UObject& Source) override;
	// What its nodes' settings refer to (the graphs its subgraph nodes run).
	void StandInGetReferencedObjects(TArray<const UObject*>& OutReferenced) const override;
	// A node with new settings of that class, an input pin "In" and an output pin "Out".
	UPCGNode* AddNodeOfType(UClass* SettingsClass, UPCGSettings*& OutSettings);
	// Links From's output pin to To's input pin; null when either node or pin is missing. A second
	// edge between the same pins is not made. Result the downstream node.
	UPCGNode* AddEdge(UPCGNode* From, const FName& FromPinLabel, UPCGNode* To, const FName& ToPinLabel);
	UPCGNode* AddLabeledEdge(UPCGNode* From, const FName& FromPinLabel, UPCGNode* To, const FName& ToPinLabel)
	{
		return AddEdge(From, FromPinLabel, To, ToPinLabel);
	}
	// False when there was no such edge.
	bool RemoveEdge(UPCGNode* From, const FName& FromPinLabel, UPCGNode* To, const FName& ToPinLabel);

	// Stand-in set-up: the node's pins replaced by pins of these labels.
	void StandInSetPins(UPCGNode* Node, const TArray<FName>& Inputs, const TArray<FName>& Outputs);

private:
	UPCGPin* MakePin(UPCGNode* Node, const FName& Label);

	TArray<TObjectPtr<UPCGNode>> Nodes;
	FInstancedPropertyBag UserParameters;
	std::vector<std::unique_ptr<UObject>> Owned;
};

// An instance's values of its graph's user parameters, and which of them it overrides.
struct FPCGOverrideInstancedPropertyBag
{
	FInstancedPropertyBag Parameters;
	TArray<FName> PropertiesIDsOverridden;
};

// A graph run with its own parameter values.
class PCG_API UPCGGraphInstance : public UPCGGraphInterface
{
public:
	static UClass* StaticClass();
	UPCGGraph* GetGraph() const override { return Graph ? Graph->GetGraph() : nullptr; }
	const FInstancedPropertyBag* GetUserParametersStruct() const override
	{
		return ParametersOverrides.Parameters.IsValid() ? &ParametersOverrides.Parameters : nullptr;
	}
	// The instance takes the graph's parameters with their present values; no override is kept.
	void SetGraph(UPCGGraphInterface* InGraph);
	void StandInCopyFrom(const UObject& Source) override;

	// Marks (or clears) one parameter of the bag as set by this instance; a property that is not a
	// parameter of the bag changes nothing.
	void UpdatePropertyOverride(const FProperty* InProperty, bool bMarkAsOverridden);
	bool IsPropertyOverridden(const FProperty* InProperty) const;

	UPCGGraphInterface* Graph = nullptr;
	FPCGOverrideInstancedPropertyBag ParametersOverrides;

protected:
	FInstancedPropertyBag* GetMutableUserParametersStruct() override
	{
		return ParametersOverrides.Parameters.IsValid() ? &ParametersOverrides.Parameters : nullptr;
	}
	void StandInOnParameterSet(const FName PropertyName) override
	{
		if (const FPropertyBagPropertyDesc* Desc = ParametersOverrides.Parameters.FindPropertyDescByName(PropertyName))
			UpdatePropertyOverride(Desc->CachedProperty, true);
	}
};
