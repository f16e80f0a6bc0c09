#pragma once

#include "ToolMenu.h"
#include "UObject/Class.h"

// The editor's menu registry. The stand-in keeps it readable for tests: the registered menus, and
// menus built for one opening with a context, as the editor builds them when the user opens one.
UCLASS()
class TOOLMENUS_API UToolMenus : public UObject
{
	GENERATED_BODY()

public:
	// The menu system; empty while its module is not loaded. It starts with the editor's Window menu
	// "LevelEditor.MainMenu.Window" and that menu's section "WindowLayout", owned by nobody.
	static UToolMenus* Get();
	static bool IsToolMenuUIEnabled();
	// Runs the callback once the menu system is ready (at once when it already is).
	static FDelegateHandle RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate);
	static void UnRegisterStartupCallback(FDelegateHandle InHandle);
	static void UnRegisterStartupCallback(const void* UserPointer);
	// Removes every entry and section the owner added, from every menu.
	void UnregisterOwner(FToolMenuOwner Owner);

	// The registered menu of that name, made empty when there is none yet.
	UToolMenu* ExtendMenu(const FName Name);
	UToolMenu* FindMenu(const FName Name);
	// The menu as it shows when opened with Context: its sections and entries, then each dynamic
	// section run in its place. The menu lives until the menu system shuts down.
	UToolMenu* GenerateMenu(const FName Name, const FToolMenuContext& Context);

	// The submenu that entry opens, built now with its parent's context; null when it is no submenu.
	UToolMenu* StandInGenerateSubMenu(UToolMenu* Parent, const FName EntryName);
	// Names of the registered menus in the order they were first extended.
	TArray<FName> StandInMenuNames() const;

	static FToolMenuOwner GetCurrentOwnerForStandIn();
	static bool StandInHasStartupCallbacks();
	static TArray<FToolMenuOwner> StandInUnregisteredOwners();
	// Called by the engine loop when the editor's user interface is up.
	static void StandInRunStartupCallbacks();
};

class TOOLMENUS_API FToolMenuOwnerScoped
{
public:
	explicit FToolMenuOwnerScoped(const FToolMenuOwner& InOwner);
	~FToolMenuOwnerScoped();

private:
	FToolMenuOwner Previous;
};
