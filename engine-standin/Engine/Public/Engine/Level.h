#pragma once

#include "GameFramework/Actor.h"

// A level of the world: its actors in the order the Outliner and iterators meet them.
class ENGINE_API ULevel : public UObject
{
public:
	static UClass* StaticClass();
	UWorld* GetWorld() const { return OwningWorld; }
	bool Modify(bool bAlwaysMarkDirty = true)
	{
		bDirty = true;
		return true;
	}
	bool StandInIsDirty() const { return bDirty; }
	void StandInSetDirty(bool bValue) { bDirty = bValue; }

	TArray<AActor*> Actors;
	UWorld* OwningWorld = nullptr;

private:
	bool bDirty = false;
};
