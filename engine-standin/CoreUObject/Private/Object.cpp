#include "UObject/UnrealType.h"
#include "UObject/Class.h"
#include "Misc/ConfigCacheIni.h"

#include <mutex>

UClass::UClass(const TCHAR* InName, const TCHAR* InPackage, UClass* InSuper, uint32 InFlags, const TCHAR* InConfigName,
	TFunction<UObject*()> InConstructor, TArray<FProperty> InProperties)
	: Name(InName), Package(InPackage), Super(InSuper), ClassFlags(InFlags), ConfigName(InConfigName), Constructor(MoveTemp(InConstructor)),
	  Properties(MoveTemp(InProperties))
{
}

bool UClass::IsChildOf(const UClass* Other) const
{
	for (const UClass* C = this; C; C = C->Super) if (C == Other) return true;
	return false;
}

const FProperty* UClass::FindPropertyByName(const FName& PropertyName) const
{
	for (const UClass* C = this; C; C = C->Super)
	{
		for (const FProperty& P : C->Properties) if (P.Name == PropertyName) return &P;
	}
	return nullptr;
}

UObject* UClass::CreateInstance()
{
	if (!Constructor) return nullptr;
	UObject* Object = Constructor();
	Object->StandInSetClass(this);
	return Object;
}

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded)
{
	static std::recursive_mutex Mutex;
	std::lock_guard<std::recursive_mutex> Guard(Mutex);
	if (!bDefaultObjectAvailable) return nullptr;
	if (!DefaultObject && bCreateIfNeeded)
	{
		DefaultObject = CreateInstance();
		if (DefaultObject) DefaultObject->LoadConfig();
	}
	return DefaultObject;
}

void UClass::StandInResetDefaultObject()
{
	delete DefaultObject;
	DefaultObject = nullptr;
}

UClass* UObject::StaticClass()
{
	static UClass Class(TEXT("Object"), TEXT("/Script/CoreUObject"), nullptr, CLASS_None, TEXT(""), nullptr, {});
	return &Class;
}

FString UObject::GetName() const
{
	if (!Name.IsEmpty()) return Name;
	return Class ? FString(TEXT("Default__")) + Class->GetName() : FString(TEXT("Object"));
}

FString UObject::GetPathName() const
{
	return PackageName.IsEmpty() ? GetName() : PackageName + TEXT(".") + GetName();
}

void UObject::LoadConfig()
{
	if (!Class || !Class->HasAnyClassFlags(CLASS_Config) || Class->GetConfigName().IsEmpty()) return;
	const FString Section = Class->GetPathName();
	const FString& File = Class->GetConfigName().Equals(TEXT("Editor"), ESearchCase::IgnoreCase) ? GEditorIni : Class->GetConfigName();
	for (const UClass* C = Class; C; C = C->GetSuperClass())
	{
		for (const FProperty& P : C->GetProperties())
		{
			FString Text;
			if (!P.bConfig || !GConfig->GetString(*Section, *P.GetName(), Text, File)) continue;
			switch (P.Type)
			{
			case EStandInPropertyType::Int32: *P.ContainerPtrToValuePtr<int32>(this) = FCString::Atoi(*Text); break;
			case EStandInPropertyType::Bool: *P.ContainerPtrToValuePtr<bool>(this) = Text.ToBool(); break;
			case EStandInPropertyType::Double: *P.ContainerPtrToValuePtr<double>(this) = FCString::Atod(*Text); break;
			case EStandInPropertyType::Float: *P.ContainerPtrToValuePtr<float>(this) = (float)FCString::Atod(*Text); break;
			case EStandInPropertyType::String: *P.ContainerPtrToValuePtr<FString>(this) = Text; break;
			}
		}
	}
}

void UObject::ReloadConfig()
{
	GConfig->StandInReload();
	LoadConfig();
}

void UClass::StandInSetPropertyPresent(const FProperty& Property, bool bPresent)
{
	Properties.RemoveAll([&Property](const FProperty& P) { return P.Name == Property.Name; });
	if (bPresent) Properties.Add(Property);
}

void UObject::PostEditChange()
{
	FPropertyChangedEvent Event(nullptr);
	PostEditChangeProperty(Event);
}
