#pragma once

#include "UObject/Object.h"

namespace UE::StandIn
{
// The objects alive now, in the order they were made.
COREUOBJECT_API TArray<UObject*> GetLiveObjects();
} // namespace UE::StandIn

// Every live object of a class, subclasses included unless told otherwise, wherever it lives (any
// world, a level not loaded into one, no world at all). Class default objects are left out unless
// the exclusion flags say otherwise. The objects are those alive when the iterator is made.
template <typename T>
class TObjectIterator
{
public:
	explicit TObjectIterator(EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject, bool bIncludeDerivedClasses = true)
	{
		for (UObject* Object : UE::StandIn::GetLiveObjects())
		{
			T* Typed = Cast<T>(Object);
			if (!Typed || Object->HasAnyFlags(AdditionalExclusionFlags) || (!bIncludeDerivedClasses && Object->GetClass() != T::StaticClass()))
				continue;
			Objects.Add(Typed);
		}
	}

	explicit operator bool() const { return Index < Objects.Num(); }
	TObjectIterator& operator++()
	{
		++Index;
		return *this;
	}
	T* operator*() const { return Objects[Index]; }
	T* operator->() const { return Objects[Index]; }

private:
	TArray<T*> Objects;
	int32 Index = 0;
};
