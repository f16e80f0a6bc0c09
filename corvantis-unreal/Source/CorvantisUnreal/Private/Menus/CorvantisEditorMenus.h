#pragma once

#include "CoreMinimal.h"

class AActor;
class FCorvantisUnrealModule;
class UToolMenu;

// The plug-in's entries in the editor's menus (registered by the module's RegisterMenus) and their actions.

// The road-layout submenu of the actor context menu, built each time it opens.
void FillRoadLayoutMenu(UToolMenu* Menu);
// The asset context menu's section, offered when the selection holds levels.
void FillLevelExampleMenu(UToolMenu* Menu);
// The folder context menu's section, offered when folders are selected.
void FillKitFolderMenu(UToolMenu* Menu, FCorvantisUnrealModule* Module);

// Adds the levels (package names) to the examples of the city's kit, with one notification.
void MarkLevelsAsKitExamples(const TArray<FString>& Packages);
// Makes the folders the city's kit and opens the panel, or tells why not.
void UseFolderAsKit(FCorvantisUnrealModule* Module, const TArray<FString>& Folders);
// Marks the selected splines with a road kind (0 takes them out of the layout).
void MarkRoadKindAction(int32 Kind);
bool HasSelectedSpline();
void TeachKitFromSelection();
bool CanTeachKit();
// The editor's selected actors in selection order; empty without an editor.
TArray<AActor*> GetSelectedActors();
