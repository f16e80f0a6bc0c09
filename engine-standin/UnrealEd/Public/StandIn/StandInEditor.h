#pragma once

#include "Editor.h"

namespace UE::StandIn
{
// Starts the level editor with an empty map: GEditor, its world, its actor factories.
UNREALED_API void StartEditor();
// Drops the editor, its world, the undo buffer and the selection.
UNREALED_API void StopEditor();
// A re-import of an asset that keeps its object path: the registry's data is refreshed and the
// import subsystem tells its listeners (the registry raises no event of its own for it).
UNREALED_API void ReimportRegistryAsset(UObject* Object);
} // namespace UE::StandIn
