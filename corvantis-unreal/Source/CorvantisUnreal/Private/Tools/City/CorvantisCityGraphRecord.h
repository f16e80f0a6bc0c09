#pragma once

#include "CoreMinimal.h"
#include "City/CorvantisCityVolumes.h"
#include "City/CorvantisPcgJobs.h"

class UObject;

// Where city graph copies live: one folder per city label under this one.
#define CORVANTIS_CITY_COPIES_FOLDER TEXT("/Game/Norwenthal/Cities")

// The kit a city copy was built from, as its record names it ("__kit"); empty for a graph outside
// the city copies folder, without a record, or with a record that is not a JSON object.
// OutDressAfter (when given) says whether the record's "__dress_after" is "1" in any case.
FString ReadDressAfterList(const UObject* Graph, bool* OutDressAfter = nullptr);

// ReadCityGraphRecord (CorvantisPcgJobs.h): control keys ("__" first) and values that are not text
// (arrays, objects, null) are left out.
