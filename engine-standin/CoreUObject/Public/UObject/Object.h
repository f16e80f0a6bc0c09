#pragma once

#include "UObject/ObjectMacros.h"

class UClass;

class COREUOBJECT_API UObject
{
public:
	UObject() = default;
	virtual ~UObject() = default;
	UObject(const UObject&) = delete;

	static UClass* StaticClass();
	UClass* GetClass() const { return Class; }
	FString GetName() const;
	// Reads the config properties of the object's class again from the configuration.
	void ReloadConfig();
	void LoadConfig();

	void StandInSetClass(UClass* InClass) { Class = InClass; }

private:
	UClass* Class = nullptr;
};

template <typename T>
T* Cast(UObject* Object) { return dynamic_cast<T*>(Object); }
template <typename T>
const T* Cast(const UObject* Object) { return dynamic_cast<const T*>(Object); }
