#pragma once

#include "City/CorvantisPcgJobs.h"

class UPCGComponent;
class UWorld;

// What the core's city dressing watcher reads of the PCG classes: graphs, partition actors,
// generation tasks and the components' notifications.
FCityPcgAccess MakeCityPcgAccess();

// The component, or a local component of it on one of the world's partition actors, has a
// generation task; the partition actors are visited in iteration order and the first hit answers.
bool IsPcgComponentGenerating(UWorld* World, const UPCGComponent* Component);
