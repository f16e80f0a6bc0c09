#pragma once

#include "Engine/Engine.h"
#include "Engine/Selection.h"

#include <type_traits>

#ifndef UNREALED_API
#define UNREALED_API DLLEXPORT
#endif

class UActorFactory;
class UImportSubsystem;

// A level viewport's camera, as focus commands leave it.
struct FStandInViewportCamera
{
	FVector Location;
	FRotator Rotation;
};

class UNREALED_API UEditorEngine : public UEngine
{
public:
	UEditorEngine();
	~UEditorEngine() override;

	FWorldContext& GetEditorWorldContext(bool bEnsureIsGWorld = false) { return WorldList[0]; }

	USelection* GetSelectedActors() const { return &UE::StandIn::GetActorSelection(); }
	FSelectionIterator GetSelectedActorIterator() const { return FSelectionIterator(UE::StandIn::GetActorSelection()); }
	void SelectActor(AActor* Actor, bool bInSelected, bool bNotify, bool bSelectEvenIfHidden = false, bool bForceRefresh = false);
	void SelectNone(bool bNoteSelectionChange, bool bDeselectBSPSurfs, bool WarnAboutManyActors = true);

	// Frames the actor in the level viewports (all of them unless only the active one is asked for).
	void MoveViewportCamerasToActor(AActor& Actor, bool bActiveViewportOnly);
	void RedrawLevelEditingViewports(bool bInvalidateHitProxies = true) { ++RedrawCount; }

	bool UndoTransaction(bool bCanRedo = true);
	bool RedoTransaction();
	// A transaction the editor opens and closes around a user's interaction (a gizmo or slider drag):
	// open from its BeginTransaction to its EndTransaction, across frames and ticks, and joined by
	// every transaction opened meanwhile. Returns the depth after the call, as the engine's do.
	int32 BeginTransaction(const TCHAR* TransactionContext, const FText& Description, UObject* PrimaryObject);
	int32 BeginTransaction(const FText& Description) { return BeginTransaction(TEXT(""), Description, nullptr); }
	int32 EndTransaction();
	// True while any transaction is open: an interactive one, or a scoped one being recorded.
	bool IsTransactionActive() const;

	// The editor's subsystems live as long as the editor; the stand-in has the import one only.
	template <typename TSubsystemClass>
	TSubsystemClass* GetEditorSubsystem() const
	{
		static_assert(std::is_same_v<TSubsystemClass, UImportSubsystem>, "the stand-in editor has the import subsystem only");
		return ImportSubsystem;
	}

	// The actor factories in the order the editor asks them.
	TArray<UActorFactory*> ActorFactories;
	// The world being played in the editor; null while the level is not being played.
	UWorld* PlayWorld = nullptr;

	int32 StandInGetRedrawCount() const { return RedrawCount; }
	const TArray<FStandInViewportCamera>& StandInGetViewportCameras() const { return ViewportCameras; }

private:
	UImportSubsystem* ImportSubsystem = nullptr;
	int32 RedrawCount = 0;
	TArray<FStandInViewportCamera> ViewportCameras;
};
