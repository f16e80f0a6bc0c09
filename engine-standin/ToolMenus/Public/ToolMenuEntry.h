#pragma once

#include "Framework/Commands/UIAction.h"
#include "Textures/SlateIcon.h"
#include "ToolMenuDelegates.h"
#include "ToolMenuOwner.h"

enum class EMultiBlockType : uint8
{
	None,
	MenuEntry,
};

struct FToolMenuEntrySubMenuData
{
	bool bIsSubMenu = false;
	bool bOpenSubMenuOnClick = false;
	FNewToolMenuDelegate ConstructMenu;
};

// One entry of a menu section: a command or a submenu.
struct FToolMenuEntry
{
	FName Name;
	FToolMenuOwner Owner;
	EMultiBlockType Type = EMultiBlockType::None;
	FText Label;
	FText ToolTip;
	FSlateIcon Icon;
	FUIAction Action;
	FToolMenuEntrySubMenuData SubMenuData;
	bool bShouldCloseWindowAfterMenuSelection = true;

	static FToolMenuEntry InitMenuEntry(const FName InName, const FText& InLabel, const FText& InToolTip, const FSlateIcon& InIcon, const FUIAction& InAction)
	{
		FToolMenuEntry Entry;
		Entry.Name = InName;
		Entry.Type = EMultiBlockType::MenuEntry;
		Entry.Label = InLabel;
		Entry.ToolTip = InToolTip;
		Entry.Icon = InIcon;
		Entry.Action = InAction;
		return Entry;
	}
	static FToolMenuEntry InitSubMenu(const FName InName, const FText& InLabel, const FText& InToolTip, const FNewToolMenuDelegate& InMakeMenu,
		bool bInOpenSubMenuOnClick = false, const FSlateIcon& InIcon = FSlateIcon(), bool bInShouldCloseWindowAfterMenuSelection = true)
	{
		FToolMenuEntry Entry = InitMenuEntry(InName, InLabel, InToolTip, InIcon, FUIAction());
		Entry.SubMenuData.bIsSubMenu = true;
		Entry.SubMenuData.bOpenSubMenuOnClick = bInOpenSubMenuOnClick;
		Entry.SubMenuData.ConstructMenu = InMakeMenu;
		Entry.bShouldCloseWindowAfterMenuSelection = bInShouldCloseWindowAfterMenuSelection;
		return Entry;
	}
};
