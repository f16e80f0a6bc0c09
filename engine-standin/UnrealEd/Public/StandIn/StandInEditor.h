#pragma once

#include "Editor.h"

namespace UE::StandIn
{
// Starts the level editor with an empty map: GEditor, its world, its actor factories.
UNREALED_API void StartEditor();
// Drops the editor, its world, the undo buffer and the selection.
UNREALED_API void StopEditor();
} // namespace UE::StandIn
