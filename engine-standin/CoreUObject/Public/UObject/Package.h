#pragma once

#include "UObject/Object.h"

// A package object; its name is the long package name ("/Game/Cities/Harbor/CityGraph").
class COREUOBJECT_API UPackage : public UObject
{
public:
	static UClass* StaticClass();
	void SetDirtyFlag(bool bIsDirty) { bDirty = bIsDirty; }
	bool IsDirty() const { return bDirty; }

private:
	bool bDirty = false;
};

// The package of that long name, made when the editor has none yet. Null for a name that is not a
// long package name ("/Root/Path").
COREUOBJECT_API UPackage* CreatePackage(const TCHAR* PackageName);
