#include "ToolMenus.h"
#include "Modules/ModuleManager.h"

namespace
{
FSimpleMulticastDelegate& StartupCallbacks()
{
	static FSimpleMulticastDelegate D;
	return D;
}
struct FMenuState
{
	UToolMenus* Instance = nullptr;
	bool bReady = false;
	FToolMenuOwner CurrentOwner;
	TArray<FToolMenuOwner> Unregistered;
};
FMenuState& State()
{
	static FMenuState S;
	return S;
}

class FToolMenusModule : public IModuleInterface
{
public:
	void StartupModule() override { State().Instance = NewObject<UToolMenus>(); }
	void ShutdownModule() override
	{
		delete State().Instance;
		State().Instance = nullptr;
		State().bReady = false;
	}
};
} // namespace

UClass* UToolMenus::StaticClass()
{
	static UClass Class(
		TEXT("ToolMenus"), TEXT("/Script/ToolMenus"), UObject::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new UToolMenus(); }, {});
	return &Class;
}

UToolMenus* UToolMenus::Get()
{
	return State().Instance;
}
bool UToolMenus::IsToolMenuUIEnabled()
{
	return State().Instance != nullptr;
}

FDelegateHandle UToolMenus::RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate)
{
	if (State().bReady)
	{
		InDelegate.ExecuteIfBound();
	}
	return StartupCallbacks().Add(InDelegate);
}

void UToolMenus::UnRegisterStartupCallback(FDelegateHandle InHandle)
{
	StartupCallbacks().Remove(InHandle);
}

void UToolMenus::UnRegisterStartupCallback(const void* UserPointer)
{
	StartupCallbacks().RemoveAll(UserPointer);
}

void UToolMenus::UnregisterOwner(FToolMenuOwner Owner)
{
	State().Unregistered.Add(Owner);
}

FToolMenuOwner UToolMenus::GetCurrentOwnerForStandIn()
{
	return State().CurrentOwner;
}

bool UToolMenus::StandInHasStartupCallbacks()
{
	return StartupCallbacks().IsBound();
}

TArray<FToolMenuOwner> UToolMenus::StandInUnregisteredOwners()
{
	return State().Unregistered;
}

void UToolMenus::StandInRunStartupCallbacks()
{
	if (!State().Instance || State().bReady)
		return;
	State().bReady = true;
	StartupCallbacks().Broadcast();
}

FToolMenuOwnerScoped::FToolMenuOwnerScoped(const FToolMenuOwner& InOwner) : Previous(State().CurrentOwner)
{
	State().CurrentOwner = InOwner;
}

FToolMenuOwnerScoped::~FToolMenuOwnerScoped()
{
	State().CurrentOwner = Previous;
}

IMPLEMENT_MODULE(FToolMenusModule, ToolMenus)
