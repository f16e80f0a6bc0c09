#pragma once

#include "UObject/Object.h"

// The objects a menu was opened with (a Content Browser selection, for instance); dynamic sections
// and submenus read them each time the menu is built.
struct FToolMenuContext
{
	FToolMenuContext() = default;
	explicit FToolMenuContext(UObject* InContext) { AddObject(InContext); }
	void AddObject(UObject* InObject)
	{
		if (InObject)
			ContextObjects.AddUnique(InObject);
	}
	template <typename T>
	T* FindContext() const
	{
		for (UObject* Object : ContextObjects)
			if (T* Found = Cast<T>(Object))
				return Found;
		return nullptr;
	}

private:
	TArray<UObject*> ContextObjects;
};
