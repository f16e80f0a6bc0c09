#include "Editor.h"
#include "Modules/ModuleManager.h"

UEditorEngine* GEditor = nullptr;

IMPLEMENT_MODULE(FDefaultModuleImpl, UnrealEd)
