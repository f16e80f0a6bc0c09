#pragma once

#include "UObject/Class.h"

// A class that is meant to be T or derived from it; as in the engine, assignment does not check.
template <typename T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(UClass* InClass) : Class(InClass) {}
	operator UClass*() const { return Class; }
	UClass* Get() const { return Class; }
	UClass* operator->() const { return Class; }

private:
	UClass* Class = nullptr;
};
