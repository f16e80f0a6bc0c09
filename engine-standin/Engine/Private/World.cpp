#include "Engine/World.h"

#include "Engine/Engine.h"
#include "Engine/Selection.h"
#include "GameFramework/WorldSettings.h"
#include "Engine/LevelStreaming.h"
#include "UObject/Package.h"
#include "StandIn/EditorTransactions.h"
#include "UObject/Class.h"
#include "Misc/PackageName.h"
#include "StandInTraceIndex.h"

#include "WorldPartition/WorldPartition.h"

#include <algorithm>

UEngine* GEngine = nullptr;

namespace
{
std::vector<UWorld*>& LiveWorlds()
{
	static std::vector<UWorld*> Worlds;
	return Worlds;
}
} // namespace

UWorld::UWorld() : TraceIndex(std::make_unique<FStandInTraceIndex>(*this))
{
	static const bool bHooked = []
	{
		UE::StandIn::AddGarbageCollectHook(
			[]
			{
				for (UWorld* World : LiveWorlds())
					World->StandInFreeRemovedActors();
			});
		return true;
	}();
	(void)bHooked;
	LiveWorlds().push_back(this);
	StandInSetName(TEXT("Untitled"));
	PersistentLevel = StandInAddLevel(TEXT("PersistentLevel"));
	CurrentLevel = PersistentLevel;
	WorldSettings = Cast<AWorldSettings>(AWorldSettings::StaticClass()->CreateInstance());
	WorldSettings->StandInSetRefuseDestroy(true);
	StandInAddActor(WorldSettings, PersistentLevel, FName(TEXT("WorldSettings")));
}

UWorldPartition* UWorld::StandInMakeWorldPartition()
{
	if (!WorldPartition)
	{
		WorldPartition = std::make_unique<UWorldPartition>(this);
	}
	return WorldPartition.get();
}

UWorld::~UWorld()
{
	LiveWorlds().erase(std::remove(LiveWorlds().begin(), LiveWorlds().end(), this), LiveWorlds().end());
	// The undo buffer would point at actors that are about to go.
	if (UE::StandIn::TransactionsReferToWorld(this))
		UE::StandIn::ResetTransactions();
	USelection& Selection = UE::StandIn::GetActorSelection();
	for (const auto& Object : Owned)
		Selection.Deselect(Object.get());
}

const FName ULevel::LoadAllExternalObjectsTag(TEXT("LoadAllExternalObjects"));

FString ULevel::GetExternalActorsPath(const FString& InLevelPackageName, const FString& InPackageShortName)
{
	// "/Game/Maps/Town": the mount point "/Game", then the external actors folder, then the rest.
	const int32 MountEnd = InLevelPackageName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
	if (MountEnd == INDEX_NONE)
		return FString();
	FString Rest = InLevelPackageName.Mid(MountEnd);
	if (!InPackageShortName.IsEmpty())
		Rest = FPackageName::GetLongPackagePath(Rest) + TEXT("/") + InPackageShortName;
	return InLevelPackageName.Left(MountEnd) + TEXT("/__ExternalActors__") + Rest;
}

UWorld* UWorld::FindWorldInPackage(UPackage* Package)
{
	if (!Package)
		return nullptr;
	for (const auto& Object : Package->StandInGetObjects())
	{
		if (UWorld* World = Cast<UWorld>(Object.get()))
			return World;
	}
	return nullptr;
}

ULevelStreaming* UWorld::StandInAddStreamingLevel(const FString& WorldAssetPackage, const FTransform& LevelTransform)
{
	ULevelStreaming* Streaming = Cast<ULevelStreaming>(ULevelStreaming::StaticClass()->CreateInstance());
	Streaming->StandInSetWorldAssetPackage(WorldAssetPackage);
	Streaming->LevelTransform = LevelTransform;
	Owned.emplace_back(Streaming);
	StreamingLevels.Add(Streaming);
	return Streaming;
}

ULevel* UWorld::StandInAddLevel(const FString& Name)
{
	ULevel* Level = Cast<ULevel>(ULevel::StaticClass()->CreateInstance());
	Level->StandInSetName(Name);
	Level->OwningWorld = this;
	Owned.emplace_back(Level);
	Levels.Add(Level);
	return Level;
}

FName UWorld::MakeUniqueActorName(UClass* Class)
{
	const FString Base = Class ? Class->GetName() : FString(TEXT("Actor"));
	int32& Counter = NameCounters.FindOrAdd(Base);
	for (;;)
	{
		const FString Candidate = FString::Printf(TEXT("%s_%d"), *Base, Counter++);
		if (!NamesInLevels.Contains(Candidate.ToLower()))
			return FName(Candidate);
	}
}

void UWorld::CountActorName(const AActor* Actor, int32 Delta)
{
	const FString Key = Actor->GetName().ToLower();
	int32& Count = NamesInLevels.FindOrAdd(Key);
	Count += Delta;
	if (Count <= 0)
		NamesInLevels.Remove(Key);
}

void UWorld::StandInAddActor(AActor* Actor, ULevel* Level, const FName& Name)
{
	if (!Actor)
		return;
	if (!Level)
		Level = CurrentLevel;
	Actor->StandInSetName((Name.IsNone() ? MakeUniqueActorName(Actor->GetClass()) : Name).ToString());
	Actor->StandInSetWorld(this);
	Actor->StandInSetLevel(Level);
	Actor->StandInRegisterComponents();
	Owned.emplace_back(Actor);
	UE::StandIn::RecordActorAdded(Actor);
	Level->Actors.Add(Actor);
	CountActorName(Actor, 1);
	TraceIndex->NoteEntered(Actor, /*bAppended=*/true);
}

void UWorld::StandInSetSpawnRefused(UClass* Class, bool bRefused)
{
	if (bRefused)
		RefusedSpawns.AddUnique(Class);
	else
		RefusedSpawns.Remove(Class);
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	const FTransform Transform(Rotation ? *Rotation : FRotator::ZeroRotator, Location ? *Location : FVector::ZeroVector);
	return SpawnActor(Class, &Transform, SpawnParameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
{
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || RefusedSpawns.Contains(Class))
		return nullptr;
	AActor* Actor = Cast<AActor>(Class->CreateInstance());
	if (!Actor)
		return nullptr;
	Class->StandInRunConstructionScript(Actor);
	Actor->SetFlags(SpawnParameters.ObjectFlags);
	if (Transform)
		Actor->SetActorTransform(*Transform);
	StandInAddActor(Actor, SpawnParameters.OverrideLevel ? SpawnParameters.OverrideLevel : CurrentLevel, SpawnParameters.Name);
	return Actor;
}

AActor* UWorld::StandInSpawnActor(const FName& Folder)
{
	AActor* Actor = SpawnActor(AActor::StaticClass(), (const FTransform*)nullptr);
	Actor->SetFolderPath(Folder);
	return Actor;
}

bool UWorld::EditorDestroyActor(AActor* Actor, bool bShouldModifyLevel)
{
	if (!Actor || Actor->GetWorld() != this || Actor->IsActorBeingDestroyed() || !Actor->GetLevel() || Actor->StandInRefusesDestroy())
		return false;
	if (!Actor->GetLevel()->Actors.Contains(Actor))
		return false;
	if (bShouldModifyLevel)
		Actor->GetLevel()->Modify();
	UE::StandIn::RecordActorRemoving(Actor);
	StandInRemoveFromLevel(Actor);
	return true;
}

void UWorld::StandInInsertIntoLevel(AActor* Actor, ULevel* Level, int32 Index)
{
	const int32 At = FMath::Clamp(Index, 0, Level->Actors.Num());
	const bool bAppended = At == Level->Actors.Num();
	Level->Actors.Insert(Actor, At);
	CountActorName(Actor, 1);
	Actor->StandInSetLevel(Level);
	Actor->StandInSetBeingDestroyed(false);
	TraceIndex->NoteEntered(Actor, bAppended);
}

void UWorld::StandInRemoveFromLevel(AActor* Actor)
{
	if (ULevel* Level = Actor->GetLevel())
	{
		if (Level->Actors.Remove(Actor) > 0)
			CountActorName(Actor, -1);
	}
	TraceIndex->NoteLeft(Actor);
	Actor->StandInSetBeingDestroyed(true);
	UE::StandIn::GetActorSelection().Deselect(Actor);
}

void UWorld::StandInFreeRemovedActors()
{
	for (const auto& Object : Owned)
	{
		if (AActor* Actor = Cast<AActor>(Object.get()))
			Actor->StandInFreeRemovedComponents();
	}
	auto Unreachable = [this](const std::unique_ptr<UObject>& Object)
	{
		AActor* Actor = Cast<AActor>(Object.get());
		if (!Actor || !Actor->IsActorBeingDestroyed() || UE::StandIn::TransactionsReferToActor(Actor))
			return false;
		for (const ULevel* Level : Levels)
		{
			if (Level->Actors.Contains(Actor))
				return false;
		}
		TraceIndex->Forget(Actor);
		UE::StandIn::GetActorSelection().Deselect(Actor);
		return true;
	};
	Owned.erase(std::remove_if(Owned.begin(), Owned.end(), Unreachable), Owned.end());
}

TArray<AActor*> UWorld::StandInGetActors() const
{
	TArray<AActor*> Out;
	for (ULevel* Level : Levels)
	{
		for (AActor* Actor : Level->Actors)
			Out.Add(Actor);
	}
	return Out;
}

FString UWorld::StandInDescribeLevels() const
{
	FString Out;
	for (ULevel* Level : Levels)
	{
		Out += TEXT("level ") + Level->GetName() + TEXT("\n");
		for (AActor* Actor : Level->Actors)
			Out += TEXT("  ") + Actor->StandInDescribe() + TEXT("\n");
	}
	return Out;
}

namespace
{
bool FillWorldTraceHit(FHitResult& OutHit, const FVector& Start, const FVector& End, double T, const FVector& Normal, const AActor* Actor)
{
	OutHit = FHitResult();
	if (!Actor)
		return false;
	OutHit = FHitResult::StandInBlockingHit(Start, End, T, Normal, Actor);
	OutHit.Component = Actor->StandInComponentAt(OutHit.ImpactPoint);
	return true;
}
} // namespace

bool UWorld::LineTraceSingleByChannel(
	FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel, const FCollisionQueryParams& Params) const
{
	UE::StandIn::CountSceneQuery(Params.StatId);
	double T = 0.0;
	FVector Normal;
	const AActor* Actor = nullptr;
	if (!TraceIndex->Trace(Start, End, Params, T, Normal, Actor))
		Actor = nullptr;
	return FillWorldTraceHit(OutHit, Start, End, T, Normal, Actor);
}

bool UWorld::StandInLineTraceEveryActor(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionQueryParams& Params) const
{
	// Every actor's blocking shape is asked; the smallest entry fraction wins.
	double BestT = 2.0;
	FVector BestNormal;
	const AActor* BestActor = nullptr;
	for (const AActor* Actor : StandInGetActors())
	{
		double T = 0.0;
		FVector Normal;
		if (Params.IgnoredActors.Contains(Actor) || !Actor->StandInTraceSegment(Start, End, T, Normal))
			continue;
		if (T < BestT)
		{
			BestT = T;
			BestNormal = Normal;
			BestActor = Actor;
		}
	}
	return FillWorldTraceHit(OutHit, Start, End, BestT, BestNormal, BestActor);
}

void UWorld::StandInNoteCollisionChanged(const AActor* Actor) const
{
	TraceIndex->NoteChanged(Actor);
}
