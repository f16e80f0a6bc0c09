#pragma once

#include "Editor/UnrealEdEngine.h"

// The editor engine; null until the editor has started and after it has shut down.
extern UNREALED_API UEditorEngine* GEditor;
// The same object seen as the level editor's engine.
extern UNREALED_API UUnrealEdEngine* GUnrealEd;
