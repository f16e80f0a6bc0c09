#pragma once

#include "GameFramework/Actor.h"
#include "UObject/ObjectPtr.h"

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

	TArray<TObjectPtr<AActor>> Actors;
	UWorld* OwningWorld = nullptr;
	// A World Partition level: its actors live in packages of their own under its external actors path.
	bool bIsPartitioned = false;

	// The folder of a level's actor packages: "/Game/Maps/Town" -> "/Game/__ExternalActors__/Maps/Town";
	// with a short name, the folder of that package's instead of the level's.
	static FString GetExternalActorsPath(const FString& InLevelPackageName, const FString& InPackageShortName = FString());
	// The instancing-context tag that makes a load bring a partitioned level's actors with it.
	static const FName LoadAllExternalObjectsTag;

private:
	bool bDirty = false;
};
