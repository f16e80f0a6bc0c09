#pragma once

#include "CoreMinimal.h"

class UToolMenu;

// Builds a menu's content into the menu being made (a dynamic section, a submenu).
DECLARE_DELEGATE_OneParam(FNewToolMenuDelegate, UToolMenu*);
