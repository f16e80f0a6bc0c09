#pragma once

#include "CoreMinimal.h"

// Every reader asks for the settings' class default object when it needs a value, so a change in
// Project Settings applies to the next call; each has a fixed value for when the object is missing.
// Values written into the configuration by hand are clamped here, as the settings page would.
int32 GetMaxBatchItems();
int32 GetMaxInstances();
bool IsDuplicateAllowed();
bool IsDeleteAllowed();
bool IsPythonAllowed();
