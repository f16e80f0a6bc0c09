// The watcher that keeps generated cities dressed: it finds the city PCG components of the editor
// world, takes a city's dress away when it starts generating or is cleaned, and dresses it again
// once its generated instance count holds still between two ticks.
#include "Tools/City/CorvantisCityDress.h"

#include "Components/InstancedStaticMeshComponent.h"
#include "Containers/Ticker.h"
#include "City/CorvantisPcgJobs.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Tools/City/CorvantisCityDressPass.h"
#include "Tools/City/CorvantisCityGraphRecord.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "UObject/WeakObjectPtrTemplates.h"

namespace
{
struct FCityWatch
{
	TWeakObjectPtr<UActorComponent> Component;
	FCityPcgBindings Bindings;
};

struct FDressCandidate
{
	TWeakObjectPtr<UActorComponent> Component;
	int32 LastCount = -1;
};

// Keyed by the component's address; an entry counts only while its weak pointer still reaches that
// component, so a new object at a dead one's address is never taken for it.
struct FCityDressState
{
	FTSTicker::FDelegateHandle TickerHandle;
	bool bTickerRegistered = false;
	TMap<const UActorComponent*, FCityWatch> WatchedCities;
	TMap<const UActorComponent*, FDressCandidate> PendingCities;
	FCityPcgAccess Access;
	bool bAccessLent = false;
};

FCityDressState& GetCityDressState()
{
	static FCityDressState State;
	return State;
}

bool IsLiveEntry(const UActorComponent* Key, const TWeakObjectPtr<UActorComponent>& Component)
{
	return Component.Get() == Key && Key != nullptr;
}

UWorld* GetComponentWorld(const UActorComponent* Component)
{
	const AActor* Owner = Component ? Component->GetOwner() : nullptr;
	return Owner ? Owner->GetWorld() : nullptr;
}

bool IsCityComponent(const UActorComponent* Component)
{
	const UObject* Graph = GetCityPcgGraph(Component);
	return Graph && Graph->GetPathName().StartsWith(FString(CORVANTIS_CITY_COPIES_FOLDER) + TEXT("/"), ESearchCase::IgnoreCase);
}

// Binds the component's notifications once; a dead entry at its address is replaced.
void WatchCityComponent(UActorComponent* Component)
{
	FCityDressState& State = GetCityDressState();
	if (!State.bAccessLent || !State.Access.Bind)
	{
		return;
	}
	const FCityWatch* Existing = State.WatchedCities.Find(Component);
	if (Existing && IsLiveEntry(Component, Existing->Component))
	{
		return;
	}
	FCityWatch Watch;
	Watch.Component = Component;
	Watch.Bindings = State.Access.Bind(Component);
	State.WatchedCities.Add(Component, Watch);
}

void UnbindEveryWatch()
{
	FCityDressState& State = GetCityDressState();
	for (const TPair<const UActorComponent*, FCityWatch>& Entry : State.WatchedCities)
	{
		UActorComponent* Component = Entry.Value.Component.Get();
		if (Component && Component == Entry.Key && State.bAccessLent && State.Access.Unbind)
		{
			State.Access.Unbind(Component, Entry.Value.Bindings);
		}
	}
	State.WatchedCities.Empty();
	State.PendingCities.Empty();
}

void WatchCities(UWorld* World)
{
	FCityDressState& State = GetCityDressState();
	TArray<const UActorComponent*> Gone;
	for (const TPair<const UActorComponent*, FCityWatch>& Entry : State.WatchedCities)
	{
		if (!IsLiveEntry(Entry.Key, Entry.Value.Component))
		{
			Gone.Add(Entry.Key);
		}
		else if (!IsValid(Entry.Value.Component.Get()))
		{
			// Deleted but not yet collected: its notifications must not outlive the watch.
			if (State.bAccessLent && State.Access.Unbind)
			{
				State.Access.Unbind(Entry.Value.Component.Get(), Entry.Value.Bindings);
			}
			Gone.Add(Entry.Key);
		}
	}
	for (const UActorComponent* Key : Gone)
	{
		State.WatchedCities.Remove(Key);
	}
	if (!State.bAccessLent || !State.Access.FindOriginalComponents)
	{
		return;
	}
	TArray<UActorComponent*> Components;
	State.Access.FindOriginalComponents(World, Components);
	for (UActorComponent* Component : Components)
	{
		if (Component && GetComponentWorld(Component) == World && IsCityComponent(Component))
		{
			WatchCityComponent(Component);
		}
	}
}

void SettleCities(UWorld* World)
{
	FCityDressState& State = GetCityDressState();
	TArray<const UActorComponent*> Dropped;
	TArray<TPair<AActor*, UActorComponent*>> ToDress;
	for (TPair<const UActorComponent*, FDressCandidate>& Entry : State.PendingCities)
	{
		UActorComponent* Component = Entry.Value.Component.Get();
		AActor* Actor = Component && Component == Entry.Key ? Component->GetOwner() : nullptr;
		if (!Actor || Actor->GetWorld() != World)
		{
			Dropped.Add(Entry.Key);
			continue;
		}
		if (IsPcgGenerating(World, Component))
		{
			continue;
		}
		const int32 Count = CountPcgInstances(World, Actor, Component);
		if (Count != Entry.Value.LastCount)
		{
			Entry.Value.LastCount = Count;
			continue;
		}
		Dropped.Add(Entry.Key);
		if (Count > 0 && !Actor->Tags.Contains(CorvantisCityDressTags::Dressed))
		{
			ToDress.Add({Actor, Component});
		}
	}
	for (const UActorComponent* Key : Dropped)
	{
		State.PendingCities.Remove(Key);
	}
	for (const TPair<AActor*, UActorComponent*>& City : ToDress)
	{
		DressPcgCity(World, City.Key, City.Value, false);
	}
}

bool TickCityDressing(float DeltaTime)
{
	UWorld* World = GetEditorWorld();
	// While the level is played in the editor nothing is dressed; pending cities wait for its end. Nor
	// while a transaction is open (a gizmo or slider drag the user is in the middle of): the dress would
	// join the user's step, and one undo of the move would take it away too.
	if (!World || (GEditor && (GEditor->PlayWorld || GEditor->IsTransactionActive())))
	{
		return true;
	}
	WatchCities(World);
	SettleCities(World);
	return true;
}

void MakePending(UActorComponent* Component)
{
	if (!Component)
	{
		return;
	}
	FCityDressState& State = GetCityDressState();
	const FDressCandidate* Existing = State.PendingCities.Find(Component);
	if (Existing && IsLiveEntry(Component, Existing->Component))
	{
		return;
	}
	FDressCandidate Candidate;
	Candidate.Component = Component;
	State.PendingCities.Add(Component, Candidate);
}
} // namespace

void RegisterCityDressTicker()
{
	FCityDressState& State = GetCityDressState();
	if (State.bTickerRegistered)
	{
		return;
	}
	State.TickerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&TickCityDressing), 2.0f);
	State.bTickerRegistered = true;
}

void UnregisterCityDressTicker()
{
	FCityDressState& State = GetCityDressState();
	if (State.bTickerRegistered)
	{
		FTSTicker::RemoveTicker(State.TickerHandle);
		State.TickerHandle.reset();
		State.bTickerRegistered = false;
	}
	UnbindEveryWatch();
}

int32 GetWatchedCityCount()
{
	int32 Count = 0;
	for (const TPair<const UActorComponent*, FCityWatch>& Entry : GetCityDressState().WatchedCities)
	{
		Count += IsLiveEntry(Entry.Key, Entry.Value.Component) ? 1 : 0;
	}
	return Count;
}

bool IsCityDressPending(const UActorComponent* Component)
{
	const FDressCandidate* Found = GetCityDressState().PendingCities.Find(Component);
	return Found && IsLiveEntry(Component, Found->Component);
}

void LendCityPcgAccess(FCityPcgAccess Access)
{
	FCityDressState& State = GetCityDressState();
	UnbindEveryWatch();
	State.Access = MoveTemp(Access);
	State.bAccessLent = true;
}

void TakeBackCityPcgAccess()
{
	FCityDressState& State = GetCityDressState();
	UnbindEveryWatch();
	State.Access = FCityPcgAccess();
	State.bAccessLent = false;
}

const UObject* GetCityPcgGraph(const UActorComponent* Component)
{
	const FCityDressState& State = GetCityDressState();
	return Component && State.bAccessLent && State.Access.GetGraph ? State.Access.GetGraph(Component) : nullptr;
}

void FindCityPartitionActors(UWorld* World, const UActorComponent* Component, TArray<AActor*>& OutActors)
{
	const FCityDressState& State = GetCityDressState();
	if (World && Component && State.bAccessLent && State.Access.FindPartitionActors)
	{
		State.Access.FindPartitionActors(World, Component, OutActors);
	}
}

bool IsPcgGenerating(UWorld* World, const UActorComponent* Component)
{
	const FCityDressState& State = GetCityDressState();
	return Component && State.bAccessLent && State.Access.IsGenerating && State.Access.IsGenerating(World, Component);
}

void OnCityPcgGenerated(UActorComponent* Component)
{
	MakePending(Component);
}

void OnCityPcgCancelled(UActorComponent* Component)
{
	// The start of the cancelled generation took the dress away: the city is dressed again from what
	// it holds once its count holds still.
	MakePending(Component);
}

void OnCityPcgCleaned(UActorComponent* Component)
{
	if (!Component)
	{
		return;
	}
	RemoveCityDress(Component->GetOwner());
	GetCityDressState().PendingCities.Remove(Component);
}

bool CountDressInstancesByLayer(const AActor* Actor, TMap<FString, int32>& ByLayer, TMap<FString, int32>& ByMesh)
{
	if (!Actor)
	{
		return false;
	}
	const FString LayerPrefix(TEXT("NorwenthalLayer_"));
	bool bFound = false;
	TArray<UInstancedStaticMeshComponent*> Components;
	Actor->GetComponents(Components);
	for (const UInstancedStaticMeshComponent* Component : Components)
	{
		const UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr;
		if (!Mesh || !Component->ComponentHasTag(CorvantisCityDressTags::Dressing))
		{
			continue;
		}
		bFound = true;
		const int32 Count = Component->GetInstanceCount();
		for (const FName& Tag : Component->ComponentTags)
		{
			const FString Text = Tag.ToString();
			if (Text.StartsWith(LayerPrefix, ESearchCase::IgnoreCase))
			{
				ByLayer.FindOrAdd(Text.Mid(LayerPrefix.Len())) += Count;
			}
		}
		ByMesh.FindOrAdd(Mesh->GetName()) += Count;
	}
	return bFound;
}

TSharedPtr<FJsonObject> DressPcgCity(UWorld* World, AActor* Actor, UActorComponent* Component, bool bForce)
{
	if (!World || !Actor || !Component || (!bForce && Actor->Tags.Contains(CorvantisCityDressTags::Dressed)))
	{
		return nullptr;
	}
	// A job status asked during the user's drag would put the dress into the drag's undo step: the
	// city stays pending, and the ticker dresses it once the transaction has ended.
	if (GEditor && GEditor->IsTransactionActive())
	{
		return nullptr;
	}
	const FString KitName = ReadDressAfterList(GetCityPcgGraph(Component));
	if (KitName.IsEmpty())
	{
		return nullptr;
	}
	FKit Kit;
	FString Error;
	if (!LoadKit(KitName, Kit, Error))
	{
		return nullptr;
	}
	GetCityDressState().PendingCities.Remove(Component);
	// A city dressed from a tool call is watched from now on, so that its dress goes when it regenerates.
	if (IsCityComponent(Component))
	{
		WatchCityComponent(Component);
	}
	TSharedPtr<FJsonObject> Result = DressCityFromKit(World, Actor, Component, Kit);
	Result->SetStringField(TEXT("kit"), Kit.Name);
	Result->SetStringField(TEXT("placement"), DescribePlacementStatus(Kit));
	return Result;
}
