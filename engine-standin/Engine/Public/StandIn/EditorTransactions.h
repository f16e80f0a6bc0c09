#pragma once

#include "Engine/EngineTypes.h"
#include "Internationalization/Text.h"

class AActor;
class UActorComponent;
class UWorld;

// The editor's undo buffer. A transaction records, for every actor or component that Modify
// touches, its state before the first touch and after the end, and every time an actor enters or
// leaves a level; undo and redo replay those as one step each.
namespace UE::StandIn
{
// Opens a transaction (nested ones join the outermost); returns its depth after opening.
ENGINE_API int32 BeginTransaction(const FText& Title);
// Closes one level; the outermost end keeps the transaction as an undo step when it recorded anything.
ENGINE_API void EndTransaction();
// Drops the open transaction's undo record; the changes it recorded stay in the level.
ENGINE_API void CancelTransaction();
ENGINE_API bool IsTransactionOpen();
// Called by Modify: remembers the actor's own state and its root component's (or the one
// component's) before the first change in this transaction.
ENGINE_API void RecordActorState(AActor* Actor);
ENGINE_API void RecordComponentState(UActorComponent* Component);
// Called when an actor enters or leaves a level while a transaction is open.
ENGINE_API void RecordActorAdded(AActor* Actor);
ENGINE_API void RecordActorRemoving(AActor* Actor);

ENGINE_API bool UndoTransaction();
ENGINE_API bool RedoTransaction();
ENGINE_API int32 GetUndoCount();
ENGINE_API int32 GetRedoCount();
// Titles of the undo steps, oldest first.
ENGINE_API TArray<FString> GetUndoTitles();
ENGINE_API void ResetTransactions();
// The actors the newest undo step recorded or saw enter or leave a level (compare, never
// dereference: some may be gone).
ENGINE_API TArray<const AActor*> GetNewestUndoActors();
// The components the newest undo step recorded (compare, never dereference: some may be gone).
ENGINE_API TArray<const UActorComponent*> GetNewestUndoComponents();
// True when an undo or redo step (or the open transaction) holds an actor of that world.
ENGINE_API bool TransactionsReferToWorld(const UWorld* World);
// True when an undo or redo step (or the open transaction) holds the actor.
ENGINE_API bool TransactionsReferToActor(const AActor* Actor);
// True when an undo or redo step (or the open transaction) recorded the component or holds it in an
// actor's list of components.
ENGINE_API bool TransactionsReferToComponent(const UActorComponent* Component);
// True when an undo or redo step (or the open transaction) recorded the component itself: once
// destroyed, only such a step brings it back.
ENGINE_API bool TransactionsRecordComponent(const UActorComponent* Component);
} // namespace UE::StandIn
