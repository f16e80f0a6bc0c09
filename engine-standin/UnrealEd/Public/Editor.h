#pragma once

#include "Editor/EditorEngine.h"

// The editor engine; null until the editor has started and after it has shut down.
extern UNREALED_API UEditorEngine* GEditor;
