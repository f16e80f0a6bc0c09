#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#ifndef PCG_API
#define PCG_API DLLEXPORT
#endif

class UPCGEdge;
class UPCGNode;

struct FPCGPinProperties
{
	FName Label;
};

// An input or output of a node; its edges lead to pins of other nodes.
class PCG_API UPCGPin : public UObject
{
public:
	static UClass* StaticClass();

	UPCGNode* Node = nullptr;
	FPCGPinProperties Properties;
	TArray<TObjectPtr<UPCGEdge>> Edges;
};

// A link from an output pin to an input pin.
class PCG_API UPCGEdge : public UObject
{
public:
	static UClass* StaticClass();

	// The pin at the edge's other end from Pin, which must be one of its ends: the engine asserts.
	UPCGPin* GetOtherPin(const UPCGPin* Pin) const
	{
		check(Pin == InputPin || Pin == OutputPin);
		return Pin == InputPin ? OutputPin : InputPin;
	}

	// The upstream node's output pin, and the downstream node's input pin.
	UPCGPin* InputPin = nullptr;
	UPCGPin* OutputPin = nullptr;
};
