#pragma once

#include "CoreMinimal.h"

#ifndef TOOLMENUS_API
#define TOOLMENUS_API DLLEXPORT
#endif

// Who registered menu entries, so they can all be removed together.
struct FToolMenuOwner
{
	FToolMenuOwner() = default;
	FToolMenuOwner(const void* InPointer) : Pointer(InPointer) {}
	FToolMenuOwner(const FName& InName) : Name(InName) {}
	bool operator==(const FToolMenuOwner& Other) const { return Pointer == Other.Pointer && Name == Other.Name; }
	bool IsSet() const { return Pointer != nullptr || !Name.IsNone(); }
	const void* Pointer = nullptr;
	FName Name;
};
