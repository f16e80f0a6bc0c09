#pragma once

#include "UObject/Object.h"

#ifndef PCG_API
#define PCG_API DLLEXPORT
#endif

// A procedural generation graph asset; the stand-in knows only its path.
class PCG_API UPCGGraph : public UObject
{
public:
	static UClass* StaticClass();
};
