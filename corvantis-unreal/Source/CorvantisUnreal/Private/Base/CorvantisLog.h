#pragma once

#include "CoreMinimal.h"

// The plug-in's log category, on the ground floor so that every room may log without knowing the
// module's start-up.
DECLARE_LOG_CATEGORY_EXTERN(LogCorvantis, Log, All);
