#pragma once

#include "UObject/Class.h"

#define TOOLMENUS_API DLLEXPORT

// Who registered menu entries, so they can all be removed together.
struct FToolMenuOwner
{
	FToolMenuOwner() = default;
	FToolMenuOwner(const void* InPointer) : Pointer(InPointer) {}
	FToolMenuOwner(const FName& InName) : Name(InName) {}
	bool operator==(const FToolMenuOwner& Other) const { return Pointer == Other.Pointer && Name == Other.Name; }
	const void* Pointer = nullptr;
	FName Name;
};

UCLASS()
class TOOLMENUS_API UToolMenus : public UObject
{
	GENERATED_BODY()

public:
	// The menu system; empty while its module is not loaded.
	static UToolMenus* Get();
	static bool IsToolMenuUIEnabled();
	// Runs the callback once the menu system is ready (at once when it already is).
	static FDelegateHandle RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate);
	static void UnRegisterStartupCallback(FDelegateHandle InHandle);
	static void UnRegisterStartupCallback(const void* UserPointer);
	void UnregisterOwner(FToolMenuOwner Owner);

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
