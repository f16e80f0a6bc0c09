#include "Tools/City/CorvantisCityDress.h"

#include "Containers/Ticker.h"

namespace
{
FTSTicker::FDelegateHandle CityDressTickerHandle;
bool bCityDressTickerRegistered = false;

bool TickCityDress(float DeltaTime)
{
	// Finished cities are dressed here once city building exists; until then there is nothing to watch.
	return true;
}
} // namespace

void RegisterCityDressTicker()
{
	if (bCityDressTickerRegistered)
	{
		return;
	}
	CityDressTickerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&TickCityDress), 2.0f);
	bCityDressTickerRegistered = true;
}

void UnregisterCityDressTicker()
{
	if (!bCityDressTickerRegistered)
	{
		return;
	}
	FTSTicker::RemoveTicker(CityDressTickerHandle);
	CityDressTickerHandle.reset();
	bCityDressTickerRegistered = false;
}
