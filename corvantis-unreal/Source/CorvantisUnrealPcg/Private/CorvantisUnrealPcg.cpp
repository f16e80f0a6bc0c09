#include "City/CorvantisCityVolumes.h"
#include "CorvantisPcgCities.h"
#include "CorvantisPcgCityWatch.h"
#include "CorvantisPcgTools.h"
#include "Modules/ModuleManager.h"

// Lends the core module what it cannot know or do without PCG, for as long as this module is loaded.
class FCorvantisUnrealPcgModule : public IModuleInterface
{
public:
	void StartupModule() override
	{
		SetPcgVolumeReader(&ReadPcgCityVolume);
		LendPcgToolHandlers();
		LendCityPcgAccess(MakeCityPcgAccess());
	}
	void ShutdownModule() override
	{
		TakeBackCityPcgAccess();
		TakeBackPcgToolHandlers();
		ClearPcgVolumeReader();
	}
};

IMPLEMENT_MODULE(FCorvantisUnrealPcgModule, CorvantisUnrealPcg)
