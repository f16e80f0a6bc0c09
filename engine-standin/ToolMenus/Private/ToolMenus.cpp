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
	TArray<UToolMenu*> Registered;
	TArray<UToolMenu*> Generated;
};
FMenuState& State()
{
	static FMenuState S;
	return S;
}

class FToolMenusModule : public IModuleInterface
{
public:
	void StartupModule() override
	{
		State().Instance = NewObject<UToolMenus>();
		// The editor's own menus are there before any plug-in extends them, with sections owned by
		// the engine: a plug-in that finds one adds entries to it but does not own it.
		FToolMenuOwnerScoped Engine{FToolMenuOwner()};
		State().Instance->ExtendMenu(TEXT("LevelEditor.MainMenu.Window"))->AddSection(TEXT("WindowLayout"), FText::FromString(TEXT("Layout")));
	}
	void ShutdownModule() override
	{
		for (UToolMenu* Menu : State().Registered)
			delete Menu;
		for (UToolMenu* Menu : State().Generated)
			delete Menu;
		State().Registered.Empty();
		State().Generated.Empty();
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
	if (!Owner.IsSet())
		return;
	for (UToolMenu* Menu : State().Registered)
	{
		for (FToolMenuSection& Section : Menu->Sections)
			Section.Blocks.RemoveAll([&Owner](const FToolMenuEntry& Entry) { return Entry.Owner == Owner; });
		// A section the owner added goes with it unless another owner's entries are in it; then it
		// stays, owned by nobody.
		Menu->Sections.RemoveAll([&Owner](const FToolMenuSection& Section) { return Section.Owner == Owner && Section.Blocks.IsEmpty(); });
		for (FToolMenuSection& Section : Menu->Sections)
			if (Section.Owner == Owner)
				Section.Owner = FToolMenuOwner();
	}
}

UToolMenu* UToolMenus::FindMenu(const FName Name)
{
	for (UToolMenu* Menu : State().Registered)
		if (Menu->MenuName == Name)
			return Menu;
	return nullptr;
}

UToolMenu* UToolMenus::ExtendMenu(const FName Name)
{
	check(IsInGameThread());
	if (UToolMenu* Found = FindMenu(Name))
		return Found;
	UToolMenu* Menu = NewObject<UToolMenu>();
	Menu->MenuName = Name;
	State().Registered.Add(Menu);
	return Menu;
}

namespace
{
UToolMenu* NewGeneratedMenu(const FName Name, const FToolMenuContext& Context)
{
	UToolMenu* Menu = NewObject<UToolMenu>();
	Menu->MenuName = Name;
	Menu->Context = Context;
	State().Generated.Add(Menu);
	return Menu;
}
} // namespace

UToolMenu* UToolMenus::GenerateMenu(const FName Name, const FToolMenuContext& Context)
{
	check(IsInGameThread());
	UToolMenu* Menu = NewGeneratedMenu(Name, Context);
	const UToolMenu* Registered = FindMenu(Name);
	if (!Registered)
		return Menu;
	// A builder may extend the registered menu while it runs, so it works from a copy.
	const TArray<FToolMenuSection> Sections = Registered->Sections;
	for (const FToolMenuSection& Section : Sections)
	{
		if (Section.IsDynamic())
		{
			Section.Construct.Execute(Menu);
			continue;
		}
		FToolMenuSection& Copy = Menu->FindOrAddSection(Section.Name);
		Copy.Label = Section.Label;
		Copy.Owner = Section.Owner;
		for (const FToolMenuEntry& Entry : Section.Blocks)
			Copy.Blocks.Add(Entry);
	}
	return Menu;
}

UToolMenu* UToolMenus::StandInGenerateSubMenu(UToolMenu* Parent, const FName EntryName)
{
	check(IsInGameThread());
	if (!Parent)
		return nullptr;
	for (const FToolMenuSection& Section : Parent->Sections)
	{
		const FToolMenuEntry* Entry = Section.FindEntry(EntryName);
		if (!Entry)
			continue;
		if (!Entry->SubMenuData.bIsSubMenu)
			return nullptr;
		UToolMenu* Menu = NewGeneratedMenu(FName(Parent->MenuName.ToString() + TEXT(".") + EntryName.ToString()), Parent->Context);
		Entry->SubMenuData.ConstructMenu.ExecuteIfBound(Menu);
		return Menu;
	}
	return nullptr;
}

TArray<FName> UToolMenus::StandInMenuNames() const
{
	TArray<FName> Names;
	for (const UToolMenu* Menu : State().Registered)
		Names.Add(Menu->MenuName);
	return Names;
}

UClass* UToolMenu::StaticClass()
{
	static UClass Class(
		TEXT("ToolMenu"), TEXT("/Script/ToolMenus"), UObject::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new UToolMenu(); }, {});
	return &Class;
}

FToolMenuSection& UToolMenu::AddSection(const FName SectionName, const FText& InLabel)
{
	FToolMenuSection* Section = FindSection(SectionName);
	if (!Section)
	{
		Section = &Sections.AddDefaulted_GetRef();
		Section->Name = SectionName;
		Section->Owner = State().CurrentOwner;
	}
	if (!InLabel.IsEmpty())
		Section->Label = InLabel;
	return *Section;
}

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName)
{
	return AddSection(SectionName);
}

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName, const FText& InLabel)
{
	return AddSection(SectionName, InLabel);
}

FToolMenuSection* UToolMenu::FindSection(const FName SectionName)
{
	for (FToolMenuSection& Section : Sections)
		if (Section.Name == SectionName)
			return &Section;
	return nullptr;
}

void UToolMenu::AddDynamicSection(const FName SectionName, const FNewToolMenuDelegate& InConstruct)
{
	FToolMenuSection& Section = AddSection(SectionName);
	Section.Construct = InConstruct;
}

FToolMenuEntry& FToolMenuSection::AddEntry(const FToolMenuEntry& Entry)
{
	FToolMenuEntry* Slot = FindEntry(Entry.Name);
	if (!Slot)
		Slot = &Blocks.AddDefaulted_GetRef();
	*Slot = Entry;
	Slot->Owner = State().CurrentOwner;
	return *Slot;
}

FToolMenuEntry& FToolMenuSection::AddMenuEntry(
	const FName InName, const FText& InLabel, const FText& InToolTip, const FSlateIcon& InIcon, const FUIAction& InAction)
{
	return AddEntry(FToolMenuEntry::InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction));
}

FToolMenuEntry& FToolMenuSection::AddSubMenu(const FName InName, const FText& InLabel, const FText& InToolTip, const FNewToolMenuDelegate& InMakeMenu,
	bool bInOpenSubMenuOnClick, const FSlateIcon& InIcon, bool bInShouldCloseWindowAfterMenuSelection)
{
	return AddEntry(FToolMenuEntry::InitSubMenu(InName, InLabel, InToolTip, InMakeMenu, bInOpenSubMenuOnClick, InIcon, bInShouldCloseWindowAfterMenuSelection));
}

FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName)
{
	for (FToolMenuEntry& Entry : Blocks)
		if (Entry.Name == InName)
			return &Entry;
	return nullptr;
}

const FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName) const
{
	return const_cast<FToolMenuSection*>(this)->FindEntry(InName);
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
