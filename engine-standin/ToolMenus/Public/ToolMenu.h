#pragma once

#include "ToolMenuContext.h"
#include "ToolMenuSection.h"

// A menu: the registered extension of one named editor menu, or a menu built for one opening.
class TOOLMENUS_API UToolMenu : public UObject
{
	GENERATED_BODY()

public:
	FName GetMenuName() const { return MenuName; }
	// A section of that name, or a new one at the end (owned by the current menu owner); a label
	// given here replaces the section's.
	FToolMenuSection& AddSection(const FName SectionName, const FText& InLabel = FText());
	FToolMenuSection& FindOrAddSection(const FName SectionName);
	FToolMenuSection& FindOrAddSection(const FName SectionName, const FText& InLabel);
	FToolMenuSection* FindSection(const FName SectionName);
	// A section whose content Construct builds each time the menu opens, with the menu's context.
	void AddDynamicSection(const FName SectionName, const FNewToolMenuDelegate& InConstruct);
	template <typename T>
	T* FindContext() const
	{
		return Context.FindContext<T>();
	}

	FName MenuName;
	FToolMenuContext Context;
	TArray<FToolMenuSection> Sections;
};
