#pragma once

#include "CoreMinimal.h"

// Removes the PCG log capture from the global log (when it was added) and unregisters the city dressing ticker.
void RemovePcgLogCapture();
