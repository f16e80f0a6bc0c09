#pragma once

#include "Engine/World.h"

// Walks the actors of the world's levels, level by level in the world's order, skipping actors
// that are being destroyed. Like the engine's iterator it needs a world: a null one is a caller's
// fault and stops the program rather than reading as an empty level.
template <typename T = AActor>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* World)
	{
		check(World);
		for (ULevel* Level : World->GetLevels())
		{
			for (AActor* Actor : Level->Actors)
			{
				if (Actor && !Actor->IsActorBeingDestroyed() && Cast<T>(Actor))
					Actors.Add(Cast<T>(Actor));
			}
		}
	}
	explicit operator bool() const { return Index < Actors.Num(); }
	TActorIterator& operator++()
	{
		++Index;
		return *this;
	}
	T* operator*() const { return Actors[Index]; }
	T* operator->() const { return Actors[Index]; }

private:
	TArray<T*> Actors;
	int32 Index = 0;
};

template <typename T = AActor>
using TActorRange = TArray<T*>;
