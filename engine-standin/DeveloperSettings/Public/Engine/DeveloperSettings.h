#pragma once

#include "UObject/Class.h"

#define DEVELOPERSETTINGS_API DLLEXPORT

// Settings objects shown in the editor's settings pages: container "Project", a category and a section.
UCLASS(Abstract)
class DEVELOPERSETTINGS_API UDeveloperSettings : public UObject
{
	GENERATED_BODY()

public:
	UDeveloperSettings() = default;
	virtual FName GetContainerName() const { return TEXT("Project"); }
	virtual FName GetCategoryName() const { return CategoryName; }
	virtual FName GetSectionName() const { return SectionName; }
	virtual FText GetSectionText() const { return FText::FromString(SectionName.ToString()); }
	virtual FText GetSectionDescription() const { return FText(); }

protected:
	FName CategoryName;
	FName SectionName;
};
