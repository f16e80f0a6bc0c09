#include "Engine/BlueprintGeneratedClass.h"

#include <set>

namespace
{
std::set<const UClass*>& BlueprintClasses()
{
	static std::set<const UClass*> Classes;
	return Classes;
}
} // namespace

UBlueprintGeneratedClass::UBlueprintGeneratedClass(
	const TCHAR* InName, const TCHAR* InPackage, UClass* InSuper, TFunction<UObject*()> InConstructor, TArray<FProperty> InProperties)
	: UClass(InName, InPackage, InSuper, CLASS_None, TEXT(""), MoveTemp(InConstructor), MoveTemp(InProperties))
{
	BlueprintClasses().insert(this);
}

UBlueprintGeneratedClass::~UBlueprintGeneratedClass()
{
	BlueprintClasses().erase(this);
}

template <>
const UBlueprintGeneratedClass* Cast<UBlueprintGeneratedClass>(const UClass* Class)
{
	return Class && BlueprintClasses().count(Class) > 0 ? static_cast<const UBlueprintGeneratedClass*>(Class) : nullptr;
}
