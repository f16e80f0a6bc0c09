#include "CorvantisCityVolumes.h"
#include "CorvantisPcgCities.h"
#include "Modules/ModuleManager.h"

// Lends the core module what it cannot know without PCG, for as long as this module is loaded.
class FCorvantisUnrealPcgModule : public IModuleInterface
{
public:
	void StartupModule() override { SetPcgVolumeReader(&ReadPcgCityVolume); }
	void ShutdownModule() override { ClearPcgVolumeReader(); }
};

IMPLEMENT_MODULE(FCorvantisUnrealPcgModule, CorvantisUnrealPcg)
