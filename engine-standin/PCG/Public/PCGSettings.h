#pragma once

#include "UObject/Object.h"

#ifndef PCG_API
#define PCG_API DLLEXPORT
#endif

// What one node of a graph does. A switched-off node passes nothing on.
class PCG_API UPCGSettings : public UObject
{
public:
	static UClass* StaticClass();
	void StandInCopyFrom(const UObject& Source) override;

	bool bEnabled = true;
};
