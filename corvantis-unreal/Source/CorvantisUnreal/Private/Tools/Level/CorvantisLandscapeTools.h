#pragma once

#include "CoreMinimal.h"
#include "Tools/CorvantisToolResult.h"

// create_landscape: a new Landscape in one call and one undo step (flat, noise or a heightmap file).
FCorvantisToolResult HandleCreateLandscape(const TSharedPtr<FJsonObject>& Arguments);
// set_landscape_material: a material for a Landscape as the details panel would set it, one undo step.
FCorvantisToolResult HandleSetLandscapeMaterial(const TSharedPtr<FJsonObject>& Arguments);
