#pragma once

#include "UObject/Object.h"

// A package object; its name is the long package name ("/Game/Cities/Harbor/CityGraph").
class COREUOBJECT_API UPackage : public UObject
{
public:
	static UClass* StaticClass();
};
