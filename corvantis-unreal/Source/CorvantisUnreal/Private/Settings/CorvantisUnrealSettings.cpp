#include "Settings/CorvantisUnrealSettings.h"

UCorvantisUnrealSettings::UCorvantisUnrealSettings()
{
	CategoryName = TEXT("Plugins");
	SectionName = TEXT("Corvantis");
}

FName UCorvantisUnrealSettings::GetCategoryName() const
{
	return TEXT("Plugins");
}

FText UCorvantisUnrealSettings::GetSectionText() const
{
	return NSLOCTEXT("Corvantis", "SettingsSection", "Corvantis");
}
