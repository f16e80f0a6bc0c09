#pragma once

#include "CoreMinimal.h"

// Typical sizes of a kit's pieces, in centimetres, for the city generator and the units check.
struct FKitMeasures
{
	// The facade walls and windows when the lot is two modules, else the whole buildings it comes from.
	int32 LotSourceCount = 0;
	double LotWidthCm = 0.0;
	double LotDepthCm = 0.0;
	double LaneWidthCm = 0.0;
	double SidewalkWidthCm = 0.0;
	double StoreyCm = 0.0;
	double TypicalPieceCm = 0.0;
	double ModuleCm = 0.0;
	bool bHasFacadeWalls = false;
};
