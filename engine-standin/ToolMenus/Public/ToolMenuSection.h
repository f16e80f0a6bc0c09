#pragma once

#include "ToolMenuEntry.h"

// A named part of a menu, with an optional heading. A dynamic section holds no entries: it runs its
// builder each time the menu opens.
struct TOOLMENUS_API FToolMenuSection
{
	FName Name;
	FText Label;
	FToolMenuOwner Owner;
	TArray<FToolMenuEntry> Blocks;
	FNewToolMenuDelegate Construct;

	bool IsDynamic() const { return Construct.IsBound(); }

	// Adds the entry under the current menu owner; an entry of that name is replaced.
	FToolMenuEntry& AddEntry(const FToolMenuEntry& Entry);
	FToolMenuEntry& AddMenuEntry(const FName InName, const FText& InLabel, const FText& InToolTip, const FSlateIcon& InIcon, const FUIAction& InAction);
	FToolMenuEntry& AddSubMenu(const FName InName, const FText& InLabel, const FText& InToolTip, const FNewToolMenuDelegate& InMakeMenu,
		bool bInOpenSubMenuOnClick = false, const FSlateIcon& InIcon = FSlateIcon(), bool bInShouldCloseWindowAfterMenuSelection = true);
	FToolMenuEntry* FindEntry(const FName InName);
	const FToolMenuEntry* FindEntry(const FName InName) const;
};
