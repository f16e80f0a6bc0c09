#pragma once

#include "Engine/World.h"

// Walks the actors of the world's levels, level by level in the world's order, skipping actors
// that are being destroyed.
template <typename T = AActor>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* World)
	{
		if (!World) return;
		for (ULevel* Level : World->GetLevels())
		{
			for (AActor* Actor : Level->Actors)
			{
				if (Actor && !Actor->IsActorBeingDestroyed() && Cast<T>(Actor)) Actors.Add(Cast<T>(Actor));
			}
		}
	}
	explicit operator bool() const { return Index < Actors.Num(); }
	TActorIterator& operator++() { ++Index; return *this; }
	T* operator*() const { return Actors[Index]; }
	T* operator->() const { return Actors[Index]; }

private:
	TArray<T*> Actors;
	int32 Index = 0;
};

template <typename T = AActor>
using TActorRange = TArray<T*>;
