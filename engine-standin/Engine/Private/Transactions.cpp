#include "StandIn/EditorTransactions.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

#include <memory>
#include <vector>

namespace
{
struct FComponentRecord
{
	UActorComponent* Component = nullptr;
	FStandInComponentState Before;
	FStandInComponentState After;
};

// What a transaction recorded of one actor. The engine records objects one by one: the actor's
// Modify takes the actor and its root component, a component's Modify takes that component. An
// actor entering or leaving a level is recorded whole.
struct FActorRecord
{
	AActor* Actor = nullptr;
	bool bWhole = false;
	bool bOwn = false;
	// The actor's state before its first record (null when it entered a level in this transaction)
	// and at the end; of it only the actor's own part is put back unless the record is whole.
	std::shared_ptr<FStandInActorState> Before;
	std::shared_ptr<FStandInActorState> After;
	std::vector<FComponentRecord> Components;

	bool Records(const UActorComponent* Component) const
	{
		for (const FComponentRecord& Record : Components)
		{
			if (Record.Component == Component)
				return true;
		}
		return false;
	}

	void Apply(bool bForward) const
	{
		const std::shared_ptr<FStandInActorState>& State = bForward ? After : Before;
		// The actor's record holds its list of components: those added since leave, and those taken
		// away come back when this step can bring them back.
		if (State && (bWhole || bOwn))
			Actor->StandInRestoreComponents(*State, [this](const UActorComponent* Component) { return Records(Component); });
		if (State && bWhole)
			Actor->StandInApplyState(*State);
		else if (State && bOwn)
			Actor->StandInApplyOwnState(*State);
		for (const FComponentRecord& Record : Components)
		{
			// A component destroyed since is no longer the actor's to put back.
			if (Actor->StandInOwnsComponent(Record.Component))
				Record.Component->StandInApplyState(bForward ? Record.After : Record.Before);
		}
	}

	void Finish()
	{
		if (bWhole || bOwn)
			After = Actor->StandInCaptureState(bWhole);
		for (FComponentRecord& Record : Components)
		{
			if (Actor->StandInOwnsComponent(Record.Component))
				Record.After = Record.Component->StandInCaptureState();
		}
	}
};

// An actor entering (bAdded) or leaving a level at an index, in the order it happened.
struct FLevelEvent
{
	AActor* Actor = nullptr;
	ULevel* Level = nullptr;
	int32 Index = 0;
	bool bAdded = false;
};

struct FTransaction
{
	FString Title;
	std::vector<FActorRecord> Records;
	std::vector<FLevelEvent> Events;

	FActorRecord* Find(AActor* Actor)
	{
		for (FActorRecord& Record : Records)
		{
			if (Record.Actor == Actor)
				return &Record;
		}
		return nullptr;
	}

	void Apply(bool bForward)
	{
		// Level membership first, replayed forwards for redo and backwards for undo, so that every
		// index is the one the actor had at that moment.
		if (bForward)
		{
			for (const FLevelEvent& Event : Events)
				Replay(Event, Event.bAdded);
		}
		else
		{
			for (auto It = Events.rbegin(); It != Events.rend(); ++It)
				Replay(*It, !It->bAdded);
		}
		for (const FActorRecord& Record : Records)
			Record.Apply(bForward);
	}

	static void Replay(const FLevelEvent& Event, bool bInsert)
	{
		UWorld* World = Event.Actor->GetWorld();
		if (!World)
			return;
		if (bInsert)
			World->StandInInsertIntoLevel(Event.Actor, Event.Level, Event.Index);
		else
			World->StandInRemoveFromLevel(Event.Actor);
	}
};

struct FTransBuffer
{
	std::vector<std::unique_ptr<FTransaction>> Undo;
	std::vector<std::unique_ptr<FTransaction>> Redo;
	std::unique_ptr<FTransaction> Open;
	int32 Depth = 0;
	bool bApplying = false;
};

FTransBuffer& Buffer()
{
	static FTransBuffer B;
	return B;
}

// True when an undo or redo step, or the open transaction, passes Holds.
template <typename FHolds>
bool AnyTransaction(const FHolds& Holds)
{
	const FTransBuffer& B = Buffer();
	for (const auto& T : B.Undo)
	{
		if (Holds(*T))
			return true;
	}
	for (const auto& T : B.Redo)
	{
		if (Holds(*T))
			return true;
	}
	return B.Open && Holds(*B.Open);
}

FActorRecord& Touch(FTransaction& Transaction, AActor* Actor)
{
	if (FActorRecord* Existing = Transaction.Find(Actor))
		return *Existing;
	FActorRecord Record;
	Record.Actor = Actor;
	Transaction.Records.push_back(Record);
	return Transaction.Records.back();
}

void TouchComponent(FActorRecord& Record, UActorComponent* Component)
{
	if (!Component || (Record.bWhole && !Record.Before))
		return;
	for (const FComponentRecord& Existing : Record.Components)
	{
		if (Existing.Component == Component)
			return;
	}
	Record.Components.push_back(FComponentRecord{Component, Component->StandInCaptureState(), FStandInComponentState()});
}

bool Recording()
{
	return Buffer().Open && !Buffer().bApplying;
}

// A transient actor (a capture made for one picture) is never part of an undo step.
bool RecordsActor(const AActor* Actor)
{
	return Actor && !Actor->HasAnyFlags(RF_Transient) && Recording();
}
} // namespace

int32 UE::StandIn::BeginTransaction(const FText& Title)
{
	FTransBuffer& B = Buffer();
	if (B.Depth++ == 0)
	{
		B.Open = std::make_unique<FTransaction>();
		B.Open->Title = Title.ToString();
	}
	return B.Depth;
}

void UE::StandIn::EndTransaction()
{
	FTransBuffer& B = Buffer();
	if (B.Depth == 0 || --B.Depth > 0 || !B.Open)
		return;
	std::unique_ptr<FTransaction> Done = std::move(B.Open);
	if (Done->Records.empty() && Done->Events.empty())
		return;
	for (FActorRecord& Record : Done->Records)
		Record.Finish();
	B.Undo.push_back(std::move(Done));
	B.Redo.clear();
}

void UE::StandIn::CancelTransaction()
{
	// As in the editor: only the undo record goes. What was changed meanwhile stays in the level and
	// can no longer be undone.
	Buffer().Open.reset();
	// The scope that opened it still ends it; nothing is left to keep by then.
}

bool UE::StandIn::IsTransactionOpen()
{
	return Buffer().Open != nullptr;
}

void UE::StandIn::RecordActorState(AActor* Actor)
{
	if (!RecordsActor(Actor))
		return;
	FActorRecord& Record = Touch(*Buffer().Open, Actor);
	if (!Record.bOwn && !Record.bWhole)
	{
		Record.bOwn = true;
		Record.Before = Actor->StandInCaptureState(/*bComponentStates=*/false);
	}
	TouchComponent(Record, Actor->GetRootComponent());
}

void UE::StandIn::RecordComponentState(UActorComponent* Component)
{
	AActor* Owner = Component ? Component->GetOwner() : nullptr;
	if (!RecordsActor(Owner))
		return;
	TouchComponent(Touch(*Buffer().Open, Owner), Component);
}

void UE::StandIn::RecordActorAdded(AActor* Actor)
{
	// A spawn modifies the level it spawns into, and the open transaction records the level with the
	// actor in it, a transient actor's spawn included: only the actor's own state is left out then.
	if (!Actor || !Recording() || !Actor->GetLevel())
		return;
	FTransaction& T = *Buffer().Open;
	if (!Actor->HasAnyFlags(RF_Transient))
		Touch(T, Actor).bWhole = true;
	T.Events.push_back(FLevelEvent{Actor, Actor->GetLevel(), Actor->GetLevel()->Actors.Num(), true});
}

void UE::StandIn::RecordActorRemoving(AActor* Actor)
{
	if (!RecordsActor(Actor) || !Actor->GetLevel())
		return;
	FTransaction& T = *Buffer().Open;
	FActorRecord& Record = Touch(T, Actor);
	if (!Record.bWhole && !Record.Before)
		Record.Before = Actor->StandInCaptureState();
	else if (!Record.bWhole)
	{
		// The actor's Modify took none of its components: the engine's destroy records each one as it
		// is now, unless the step already holds it.
		TArray<UActorComponent*> Owned;
		Actor->GetComponents(Owned);
		for (UActorComponent* Component : Owned)
			TouchComponent(Record, Component);
	}
	Record.bWhole = true;
	T.Events.push_back(FLevelEvent{Actor, Actor->GetLevel(), Actor->GetLevel()->Actors.Find(Actor), false});
}

bool UE::StandIn::UndoTransaction()
{
	FTransBuffer& B = Buffer();
	if (B.Open || B.Undo.empty())
		return false;
	std::unique_ptr<FTransaction> T = std::move(B.Undo.back());
	B.Undo.pop_back();
	B.bApplying = true;
	T->Apply(false);
	B.bApplying = false;
	B.Redo.push_back(std::move(T));
	return true;
}

bool UE::StandIn::RedoTransaction()
{
	FTransBuffer& B = Buffer();
	if (B.Open || B.Redo.empty())
		return false;
	std::unique_ptr<FTransaction> T = std::move(B.Redo.back());
	B.Redo.pop_back();
	B.bApplying = true;
	T->Apply(true);
	B.bApplying = false;
	B.Undo.push_back(std::move(T));
	return true;
}

int32 UE::StandIn::GetUndoCount()
{
	return (int32)Buffer().Undo.size();
}
int32 UE::StandIn::GetRedoCount()
{
	return (int32)Buffer().Redo.size();
}

TArray<FString> UE::StandIn::GetUndoTitles()
{
	TArray<FString> Titles;
	for (const auto& T : Buffer().Undo)
		Titles.Add(T->Title);
	return Titles;
}

void UE::StandIn::ResetTransactions()
{
	FTransBuffer& B = Buffer();
	B.Undo.clear();
	B.Redo.clear();
	B.Open.reset();
	B.Depth = 0;
}

TArray<const AActor*> UE::StandIn::GetNewestUndoActors()
{
	TArray<const AActor*> Actors;
	if (Buffer().Undo.empty())
		return Actors;
	const FTransaction& T = *Buffer().Undo.back();
	for (const FActorRecord& Record : T.Records)
		Actors.AddUnique(Record.Actor);
	for (const FLevelEvent& Event : T.Events)
		Actors.AddUnique(Event.Actor);
	return Actors;
}

TArray<const UActorComponent*> UE::StandIn::GetNewestUndoComponents()
{
	TArray<const UActorComponent*> Components;
	if (Buffer().Undo.empty())
		return Components;
	for (const FActorRecord& Record : Buffer().Undo.back()->Records)
	{
		for (const FComponentRecord& Component : Record.Components)
			Components.Add(Component.Component);
	}
	return Components;
}

bool UE::StandIn::TransactionsReferToWorld(const UWorld* World)
{
	auto Holds = [World](const FTransaction& T)
	{
		for (const FActorRecord& Record : T.Records)
		{
			if (Record.Actor->GetWorld() == World)
				return true;
		}
		for (const FLevelEvent& Event : T.Events)
		{
			if (Event.Actor->GetWorld() == World || Event.Level->OwningWorld == World)
				return true;
		}
		return false;
	};
	return AnyTransaction(Holds);
}

bool UE::StandIn::TransactionsReferToComponent(const UActorComponent* Component)
{
	auto Holds = [Component](const FTransaction& T)
	{
		for (const FActorRecord& Record : T.Records)
		{
			UActorComponent* Listed = const_cast<UActorComponent*>(Component);
			if (Record.Records(Component) || (Record.Before && Record.Before->OwnedList.Contains(Listed)) ||
				(Record.After && Record.After->OwnedList.Contains(Listed)))
				return true;
		}
		return false;
	};
	return AnyTransaction(Holds);
}

bool UE::StandIn::TransactionsRecordComponent(const UActorComponent* Component)
{
	auto Holds = [Component](const FTransaction& T)
	{
		for (const FActorRecord& Record : T.Records)
		{
			if (Record.Records(Component))
				return true;
		}
		return false;
	};
	return AnyTransaction(Holds);
}

bool UE::StandIn::TransactionsReferToActor(const AActor* Actor)
{
	auto Holds = [Actor](const FTransaction& T)
	{
		for (const FActorRecord& Record : T.Records)
		{
			if (Record.Actor == Actor)
				return true;
		}
		for (const FLevelEvent& Event : T.Events)
		{
			if (Event.Actor == Actor)
				return true;
		}
		return false;
	};
	return AnyTransaction(Holds);
}
