#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#ifndef TOOLSETREGISTRY_API
#define TOOLSETREGISTRY_API DLLEXPORT
#endif

// Whether a write may reach an object that is not itself a content asset (a graph instance held by
// a node, for one). Every caller in this code base passes the first value.
enum class EBypassContainerCheck : uint8
{
	Bypass,
	Check,
};

// The editor's toolset library: an object's reflected properties read and written as JSON.
class TOOLSETREGISTRY_API UToolsetLibrary
{
public:
	// The object's properties, keyed by their internal names; an empty text without an object.
	static FString GetObjectProperties(UObject* Object);
	// Writes the members of a JSON object text: top-level keys name properties by internal name,
	// members of records by display name or internal name, members of a property bag by parameter
	// name. Object references are {"refPath": path}; a soft reference also takes a path text. All or
	// nothing: a key that names nothing, or a value that does not fit, leaves the object untouched
	// and gives false.
	static bool SetObjectProperties(UObject* Object, const FString& JsonText, EBypassContainerCheck ContainerCheck);

	// Stand-in: how many writes were asked for since the process started.
	static int32 StandInGetSetCallCount();
};
