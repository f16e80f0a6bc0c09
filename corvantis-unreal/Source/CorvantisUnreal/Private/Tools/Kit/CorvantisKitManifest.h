#pragma once

#include "Kit/CorvantisKitMeasures.h"
#include "Tools/Kit/CorvantisKit.h"

// The picture of a scanned kit that the assistant reads; bDetails adds the whole analysis as
// "manifest" and up to 80 meshes as "meshes". Its texts are English, as every tool's answer; only the
// city panel of an editor in Spanish asks for its units warning in Spanish (bSpanishWarning).
TSharedPtr<FJsonObject> BuildKitManifest(const FKit& Kit, bool bDetails, bool bSpanishWarning = false);

FKitMeasures MeasureFacadeSet(const FKit& Kit);
