#pragma once

#include "UObject/Class.h"

#ifndef ENGINE_API
#define ENGINE_API DLLEXPORT
#endif

// A class made by compiling a Blueprint: its variables are properties owned by it.
class ENGINE_API UBlueprintGeneratedClass : public UClass
{
public:
	UBlueprintGeneratedClass(const TCHAR* InName, const TCHAR* InPackage, UClass* InSuper, TFunction<UObject*()> InConstructor, TArray<FProperty> InProperties);
	~UBlueprintGeneratedClass();
};

// The class as a Blueprint-generated class, or null when it is a native one.
template <typename T>
const T* Cast(const UClass* Class);
template <>
ENGINE_API const UBlueprintGeneratedClass* Cast<UBlueprintGeneratedClass>(const UClass* Class);
