#pragma once

#include "Tools/CorvantisToolResult.h"

// kit_contact_sheet: thumbnails of up to 16 meshes of a kit in one JPEG grid, with a legend per tile.
FCorvantisToolResult HandleKitContactSheet(const TSharedPtr<FJsonObject>& Args);
