#pragma once

#include "Kit/CorvantisKitMeasures.h"
#include "Tools/Kit/CorvantisKit.h"

// The picture of a scanned kit that the assistant reads; bDetails adds the whole analysis as
// "manifest" and up to 80 meshes as "meshes".
TSharedPtr<FJsonObject> BuildKitManifest(const FKit& Kit, bool bDetails);

FKitMeasures MeasureFacadeSet(const FKit& Kit);
