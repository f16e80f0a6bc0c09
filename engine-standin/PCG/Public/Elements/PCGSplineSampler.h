#pragma once

#include "Elements/PCGDataFromActor.h"

// The spline data of the selected actors.
class PCG_API UPCGGetSplineSettings : public UPCGDataFromActorSettings
{
public:
	static UClass* StaticClass();
};
