#pragma once

#include "UObject/Object.h"

#ifndef FOLIAGE_API
#define FOLIAGE_API DLLEXPORT
#endif

// What is painted: the source asset and its placement settings (the stand-in keeps the source only).
class FOLIAGE_API UFoliageType : public UObject
{
public:
	static UClass* StaticClass();
	virtual UObject* GetSource() const { return nullptr; }
};
