#include "AssetRegistry/AssetData.h"
#include "Logging/LogMacros.h"
#include "StandIn/ObjectLoading.h"

DEFINE_LOG_CATEGORY_STATIC(LogUObjectGlobals, Log, All);
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <atomic>
#include <memory>
#include <vector>

namespace
{
struct FAssetStore
{
	TMap<FString, UObject*> ByPath;
	std::vector<std::unique_ptr<UObject>> Owned;
	TSet<FString> FailingLoads;
	// Objects StaticLoadObject has handed out since the editor started.
	TSet<const UObject*> Loaded;
	TArray<UE::StandIn::FFirstLoadHook> FirstLoadHooks;
};
FAssetStore& Store()
{
	static FAssetStore S;
	return S;
}
std::atomic<int32> GLoadWarnings{0};
} // namespace

UClass* UObjectRedirector::StaticClass()
{
	static UClass Class(TEXT("ObjectRedirector"),
		TEXT("/Script/CoreUObject"),
		UObject::StaticClass(),
		CLASS_None,
		TEXT(""),
		[]() -> UObject* { return new UObjectRedirector(); },
		{});
	return &Class;
}

void UE::StandIn::RegisterAsset(UObject* Object)
{
	if (!Object)
		return;
	Store().ByPath.Add(Object->GetPathName(), Object);
	Store().Owned.emplace_back(Object);
}

void UE::StandIn::UnregisterAsset(const UObject* Object)
{
	TArray<FString> Paths;
	for (const auto& Pair : Store().ByPath)
	{
		if (Pair.Value == Object)
			Paths.Add(Pair.Key);
	}
	for (const FString& Path : Paths)
		Store().ByPath.Remove(Path);
}

void UE::StandIn::RegisterAssetPath(UObject* Object)
{
	if (Object)
		Store().ByPath.Add(Object->GetPathName(), Object);
}

UObject* UE::StandIn::FindAsset(const FString& ObjectPath)
{
	UObject** Found = Store().ByPath.Find(ObjectPath);
	return Found ? *Found : nullptr;
}

TArray<UObject*> UE::StandIn::GetAllAssets()
{
	TArray<UObject*> Out;
	for (const auto& Pair : Store().ByPath)
		Out.Add(Pair.Value);
	return Out;
}

void UE::StandIn::ResetAssets()
{
	Store().ByPath.Empty();
	Store().Owned.clear();
	Store().FailingLoads.Empty();
	Store().Loaded.Empty();
}

void UE::StandIn::AddFirstLoadHook(FFirstLoadHook Hook)
{
	Store().FirstLoadHooks.AddUnique(Hook);
}

void UE::StandIn::SetAssetLoadFails(const FString& ObjectPath, bool bFails)
{
	if (bFails)
		Store().FailingLoads.Add(ObjectPath);
	else
		Store().FailingLoads.Remove(ObjectPath);
}

int32 UE::StandIn::GetLoadWarningCount()
{
	return GLoadWarnings.load();
}

UObject* StaticLoadObject(UClass* Class, UObject*, const TCHAR* Name, const TCHAR*, uint32 LoadFlags, void*, bool, void*)
{
	// The engine asserts a class: UObject::StaticClass() asks for any object.
	check(Class);
	const FString Path = Name ? FString(Name) : FString();
	// The engine looks the package and then the object up by name, so an over-long part of the path
	// stops it as any long name does.
	FString PackagePart = Path;
	FString ObjectPart;
	Path.Split(TEXT("."), &PackagePart, &ObjectPart);
	[[maybe_unused]] const FName PackageName(PackagePart);
	[[maybe_unused]] const FName ObjectFName(ObjectPart);
	UObject* Object = Path.IsEmpty() || Store().FailingLoads.Contains(Path) ? nullptr : UE::StandIn::FindAsset(Path);
	// An object of a package that is not in memory yet (a map) comes with its package's load.
	FString ObjectName;
	if (!Object && !Path.IsEmpty() && Path.Split(TEXT("."), &PackagePart, &ObjectName))
	{
		Object = UE::StandIn::FindLoadedObject(PackagePart, ObjectName);
		if (!Object && IsInGameThread() && LoadPackage(nullptr, *PackagePart, LOAD_NoWarn | LOAD_Quiet))
			Object = UE::StandIn::FindLoadedObject(PackagePart, ObjectName);
	}
	// A redirector stands for the object it points at.
	for (int32 Hop = 0; Hop < 8; ++Hop)
	{
		UObjectRedirector* Redirector = Cast<UObjectRedirector>(Object);
		if (!Redirector)
			break;
		Object = Redirector->DestinationObject;
	}
	if (Object && Object->GetClass() && !Object->GetClass()->IsChildOf(Class))
		Object = nullptr;
	if (Object && !Store().Loaded.Contains(Object))
	{
		Store().Loaded.Add(Object);
		for (UE::StandIn::FFirstLoadHook Hook : Store().FirstLoadHooks)
			Hook(Object);
	}
	if (!Object && (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) == 0)
	{
		++GLoadWarnings;
		UE_LOG(LogUObjectGlobals, Warning, TEXT("Failed to find object '%s'"), *Path);
	}
	return Object;
}

namespace
{
TMap<FString, UClass*>& ClassesByPath()
{
	static TMap<FString, UClass*> Classes;
	return Classes;
}
} // namespace

void UE::StandIn::RegisterClass(UClass* Class)
{
	if (Class)
		ClassesByPath().Add(Class->GetPathName(), Class);
}

void UE::StandIn::UnregisterClass(const UClass* Class)
{
	if (Class)
		ClassesByPath().Remove(Class->GetPathName());
}

UClass* StaticLoadClass(UClass* BaseClass, UObject*, const TCHAR* Name, const TCHAR*, uint32 LoadFlags, void*)
{
	UClass* Class = Name ? ClassesByPath().FindRef(FString(Name)) : nullptr;
	if (Class && BaseClass && !Class->IsChildOf(BaseClass))
		Class = nullptr;
	if (!Class && (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) == 0)
	{
		++GLoadWarnings;
		UE_LOG(LogUObjectGlobals, Warning, TEXT("Failed to find class '%s'"), Name ? Name : TEXT(""));
	}
	return Class;
}

FAssetData::FAssetData(const UObject* Object)
{
	if (!Object)
		return;
	const FString Package = Object->StandInGetPackageName();
	PackageName = Package;
	int32 Slash = INDEX_NONE;
	PackagePath = Package.FindLastChar(TEXT('/'), Slash) ? FName(Package.Left(Slash)) : FName();
	AssetName = Object->GetName();
	if (Object->GetClass())
		AssetClassPath = FTopLevelAssetPath(Object->GetClass()->GetPackageName(), Object->GetClass()->GetName());
	Object->StandInGetAssetRegistryTags(TagsAndValues);
}

UObject* FAssetData::GetAsset() const
{
	return IsValid() ? StaticLoadObject(UObject::StaticClass(), nullptr, *GetObjectPathString(), nullptr, LOAD_NoWarn) : nullptr;
}
