#pragma once

#include "CoreTypes.h"

// True on the thread that runs the engine loop.
CORE_API bool IsInGameThread();
