#pragma once

#include "CoreMinimal.h"

// The core ticker (every 2 s) that dresses finished procedural cities; registered once.
void RegisterCityDressTicker();
void UnregisterCityDressTicker();
