#pragma once

#include "Editor/EditorEngine.h"

// The level editor's engine.
class UNREALED_API UUnrealEdEngine : public UEditorEngine
{
public:
	// Duplicates the selected actors into the level, each copy next to its source (offset when
	// asked), and leaves the copies selected.
	void edactDuplicateSelected(ULevel* InLevel, bool bOffsetLocations);
};
