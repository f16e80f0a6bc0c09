#pragma once

#include "UObject/Object.h"

enum EClassFlags : uint32
{
	CLASS_None = 0,
	CLASS_Config = 1u << 2,
	CLASS_DefaultConfig = 1u << 17,
};

enum class EStandInPropertyType
{
	Int32,
	Bool,
	Double,
	Float,
	String,
};

// One reflected member: its name, kind, where it lives in an object and its metadata.
struct COREUOBJECT_API FProperty
{
	FName Name;
	EStandInPropertyType Type = EStandInPropertyType::Int32;
	bool bConfig = false;
	TMap<FName, FString> MetaData;
	TFunction<void*(UObject*)> Access;

	FString GetName() const { return Name.ToString(); }
	FString GetMetaData(const FName& Key) const { return MetaData.FindRef(Key); }
	bool HasMetaData(const FName& Key) const { return MetaData.Contains(Key); }
	template <typename T>
	T* ContainerPtrToValuePtr(UObject* Object) const { return static_cast<T*>(Access(Object)); }
};

template <typename Class, typename Member>
FProperty MakeStandInProperty(const TCHAR* Name, Member Class::*Field, EStandInPropertyType Type, bool bConfig, TMap<FName, FString> MetaData)
{
	FProperty P;
	P.Name = Name;
	P.Type = Type;
	P.bConfig = bConfig;
	P.MetaData = MoveTemp(MetaData);
	P.Access = [Field](UObject* Object) -> void* { return &(static_cast<Class*>(Object)->*Field); };
	return P;
}

class COREUOBJECT_API UClass
{
public:
	UClass(const TCHAR* InName, const TCHAR* InPackage, UClass* InSuper, uint32 InFlags, const TCHAR* InConfigName,
		TFunction<UObject*()> InConstructor, TArray<FProperty> InProperties);

	FString GetName() const { return Name; }
	// "/Script/<Module>.<Class>", the configuration section of a config class.
	FString GetPathName() const { return Package + TEXT(".") + Name; }
	const FString& GetPackageName() const { return Package; }
	const FString& GetConfigName() const { return ConfigName; }
	UClass* GetSuperClass() const { return Super; }
	bool HasAnyClassFlags(uint32 Flags) const { return (ClassFlags & Flags) != 0; }
	bool IsChildOf(const UClass* Other) const;
	const TArray<FProperty>& GetProperties() const { return Properties; }
	const FProperty* FindPropertyByName(const FName& PropertyName) const;

	// The class default object, made and configured on first use.
	UObject* GetDefaultObject(bool bCreateIfNeeded = true);
	UObject* CreateInstance();
	// What a Blueprint's construction script adds to an instance spawned in a world (never to the
	// default object).
	void StandInSetConstructionScript(TFunction<void(UObject*)> Script) { ConstructionScript = MoveTemp(Script); }
	void StandInRunConstructionScript(UObject* Instance) const
	{
		if (ConstructionScript) ConstructionScript(Instance);
	}

	// Lets tests see how readers behave when the default object cannot be had.
	void StandInSetDefaultObjectAvailable(bool bAvailable) { bDefaultObjectAvailable = bAvailable; }
	// Drops the default object so that the next use makes it again from the constructor and the configuration.
	void StandInResetDefaultObject();

private:
	TFunction<void(UObject*)> ConstructionScript;
	FString Name;
	FString Package;
	UClass* Super;
	uint32 ClassFlags;
	FString ConfigName;
	TFunction<UObject*()> Constructor;
	TArray<FProperty> Properties;
	UObject* DefaultObject = nullptr;
	bool bDefaultObjectAvailable = true;
};

template <typename T>
const T* GetDefault() { return Cast<T>(T::StaticClass()->GetDefaultObject()); }
template <typename T>
T* GetMutableDefault() { return Cast<T>(T::StaticClass()->GetDefaultObject()); }
template <typename T>
T* NewObject() { return Cast<T>(T::StaticClass()->CreateInstance()); }
