#include "Engine/DeveloperSettings.h"
#include "Modules/ModuleManager.h"

UClass* UDeveloperSettings::StaticClass()
{
	static UClass Class(TEXT("DeveloperSettings"), TEXT("/Script/DeveloperSettings"), UObject::StaticClass(), CLASS_None, TEXT(""), nullptr, {});
	return &Class;
}

IMPLEMENT_MODULE(IModuleInterface, DeveloperSettings)
