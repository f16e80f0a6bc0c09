#pragma once

#include "UObject/Object.h"

// What a renamed or moved asset leaves at its old path.
class COREUOBJECT_API UObjectRedirector : public UObject
{
public:
	static UClass* StaticClass();
	UObject* DestinationObject = nullptr;
};
