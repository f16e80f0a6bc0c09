#pragma once

#include "Tools/Kit/CorvantisKit.h"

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

// The picture of a scanned kit that the assistant reads; bDetails adds the whole analysis as
// "manifest" and up to 80 meshes as "meshes".
TSharedPtr<FJsonObject> BuildKitManifest(const FKit& Kit, bool bDetails);

FKitMeasures MeasureFacadeSet(const FKit& Kit);
