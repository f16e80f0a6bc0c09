#include "LevelEditorViewport.h"

FLevelEditorViewportClient* GCurrentLevelEditingViewportClient = nullptr;
