#pragma once

#include "CollisionQueryParams.h"
#include "Engine/HitResult.h"
#include "Engine/Level.h"
#include "GameFramework/Actor.h"

#include <memory>
#include <vector>

class AWorldSettings;
class FStandInTraceIndex;
class ULevelStreaming;
class UWorldPartition;
class UPackage;

struct FActorSpawnParameters
{
	FName Name;
	ULevel* OverrideLevel = nullptr;
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
	EObjectFlags ObjectFlags = RF_Transactional;
	bool bNoFail = false;
};

// The stand-in editor world: a persistent level (with its world-settings actor first) and any
// further levels. Actors removed from their level stay alive with the world so that undo and redo
// can put them back.
class ENGINE_API UWorld : public UObject
{
public:
	static UClass* StaticClass();
	UWorld();
	~UWorld() override;

	ULevel* PersistentLevel = nullptr;
	const TArray<ULevel*>& GetLevels() const { return Levels; }
	ULevel* GetCurrentLevel() const { return CurrentLevel; }
	void SetCurrentLevel(ULevel* Level) { CurrentLevel = Level; }
	AWorldSettings* GetWorldSettings() const { return WorldSettings; }
	FString GetMapName() const { return MapName; }
	// The World Partition of a world partitioned map; null for a map without one.
	UWorldPartition* GetWorldPartition() const { return WorldPartition.get(); }
	// Stand-in: makes the map world partitioned (a fixture's "world_partition").
	UWorldPartition* StandInMakeWorldPartition();
	// The levels streamed into this world, whatever their loading state.
	const TArray<ULevelStreaming*>& GetStreamingLevels() const { return StreamingLevels; }
	// The world a map package holds; null for a package without one.
	static UWorld* FindWorldInPackage(UPackage* Package);

	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class, &Transform, SpawnParameters));
	}
	// Removes the actor from its level, as the editor's delete does; false when it cannot.
	bool EditorDestroyActor(AActor* Actor, bool bShouldModifyLevel);
	bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true) { return EditorDestroyActor(Actor, bShouldModifyLevel); }

	// The nearest blocking hit along the segment against the actors' collision boxes (their
	// primitive components' bounds); simple collision only in this stand-in. Answered through a
	// spatial index, as the engine's physics scene answers it.
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
		const FCollisionQueryParams& Params = FCollisionQueryParams()) const;
	// The same answer found by asking every actor in turn: the check on the index.
	bool StandInLineTraceEveryActor(
		FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionQueryParams& Params = FCollisionQueryParams()) const;
	// An actor of this world whose blocking shape may have changed (AActor::StandInNoteCollisionChanged).
	void StandInNoteCollisionChanged(const AActor* Actor) const;

	// Stand-in set-up and inspection.
	AActor* StandInSpawnActor(const FName& Folder = NAME_None);
	TArray<AActor*> StandInGetActors() const;
	void StandInSetMapName(const FString& Name) { MapName = Name; }
	ULevel* StandInAddLevel(const FString& Name);
	// Puts an actor made elsewhere into a level under a unique object name, as spawning does.
	void StandInAddActor(AActor* Actor, ULevel* Level, const FName& Name = NAME_None);
	// Makes every spawn of this class fail, as the editor does when a spawn is refused.
	void StandInSetSpawnRefused(UClass* Class, bool bRefused);
	// Inserts or removes an actor without recording anything (undo and redo use these).
	void StandInInsertIntoLevel(AActor* Actor, ULevel* Level, int32 Index);
	void StandInRemoveFromLevel(AActor* Actor);
	// Garbage collection's part for this world: frees the actors that left their level and that no
	// undo step can bring back.
	void StandInFreeRemovedActors();
	// Every actor of every level with all of its state, one line each, for comparing levels.
	FString StandInDescribeLevels() const;
	// A sublevel streamed from the map package WorldAssetPackage, placed by LevelTransform.
	ULevelStreaming* StandInAddStreamingLevel(const FString& WorldAssetPackage, const FTransform& LevelTransform);

private:
	FName MakeUniqueActorName(UClass* Class);
	void CountActorName(const AActor* Actor, int32 Delta);

	TArray<ULevel*> Levels;
	TArray<ULevelStreaming*> StreamingLevels;
	ULevel* CurrentLevel = nullptr;
	AWorldSettings* WorldSettings = nullptr;
	FString MapName = TEXT("Untitled");
	TArray<UClass*> RefusedSpawns;
	TMap<FString, int32> NameCounters;
	// How many actors in the levels carry each name, lower-cased: names are compared ignoring case,
	// and an actor's name is given once, as it enters the world.
	TMap<FString, int32> NamesInLevels;
	std::vector<std::unique_ptr<UObject>> Owned;
	std::unique_ptr<FStandInTraceIndex> TraceIndex;
	std::unique_ptr<UWorldPartition> WorldPartition;
};
