#include "Settings/CorvantisSettingsReaders.h"
#include "Settings/CorvantisUnrealSettings.h"

int32 GetMaxBatchItems()
{
	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	return Settings ? FMath::Clamp(Settings->MaxBatchItems, 1, 5000) : 1000;
}

int32 GetMaxInstances()
{
	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	return Settings ? FMath::Clamp(Settings->MaxInstances, 1, 100000) : 20000;
}

bool IsDuplicateAllowed()
{
	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	return Settings ? Settings->bAllowDuplicate : true;
}

bool IsDeleteAllowed()
{
	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	return Settings ? Settings->bAllowDelete : true;
}

bool IsPythonAllowed()
{
	const UCorvantisUnrealSettings* Settings = GetDefault<UCorvantisUnrealSettings>();
	// Running code is the one switch that stays off unless the project turned it on.
	return Settings ? Settings->bAllowPython : false;
}
