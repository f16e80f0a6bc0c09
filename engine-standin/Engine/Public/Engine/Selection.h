#pragma once

#include "UObject/Object.h"
#include "Engine/EngineTypes.h"

// The editor's selected actors, in the order they were selected.
class ENGINE_API USelection : public UObject
{
public:
	static UClass* StaticClass();
	int32 Num() const { return Selected.Num(); }
	UObject* GetSelectedObject(int32 Index) const { return Selected.IsValidIndex(Index) ? Selected[Index] : nullptr; }
	bool IsSelected(const UObject* Object) const { return Selected.Contains(const_cast<UObject*>(Object)); }
	void Select(UObject* Object)
	{
		if (Object)
			Selected.AddUnique(Object);
	}
	void Deselect(UObject* Object) { Selected.Remove(Object); }
	void DeselectAll() { Selected.Reset(); }
	template <typename T>
	int32 CountSelections() const
	{
		int32 Count = 0;
		for (UObject* Object : Selected)
			if (Cast<T>(Object))
				++Count;
		return Count;
	}
	auto begin() const { return Selected.begin(); }
	auto end() const { return Selected.end(); }

private:
	TArray<UObject*> Selected;
};

// Walks a selection's objects in selection order.
class FSelectionIterator
{
public:
	explicit FSelectionIterator(const USelection& InSelection) : Selection(&InSelection) {}
	UObject* operator*() const { return Selection->GetSelectedObject(Index); }
	UObject* operator->() const { return Selection->GetSelectedObject(Index); }
	FSelectionIterator& operator++()
	{
		++Index;
		return *this;
	}
	explicit operator bool() const { return Index < Selection->Num(); }
	void Reset() { Index = 0; }

private:
	const USelection* Selection;
	int32 Index = 0;
};

namespace UE::StandIn
{
// The one actor selection of the editor; actors that leave their level leave it too.
ENGINE_API USelection& GetActorSelection();
} // namespace UE::StandIn
