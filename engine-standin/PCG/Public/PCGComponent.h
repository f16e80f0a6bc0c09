#pragma once

#include "Components/ActorComponent.h"
#include "Delegates/Delegate.h"
#include "PCGCommon.h"
#include "PCGGraph.h"
#include "Math/Box.h"
#include "Templates/Function.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <memory>
#include <string>
#include <vector>

class UPCGComponent;
class UPCGManagedResource;

DECLARE_MULTICAST_DELEGATE_OneParam(FOnPCGGraphStartGenerating, UPCGComponent*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnPCGGraphGenerated, UPCGComponent*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnPCGGraphCancelled, UPCGComponent*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnPCGGraphCleaned, UPCGComponent*);

// Runs a graph for its actor, through an instance of the graph that holds this component's parameter
// values. Generation is a task of the PCG module's scheduler, ticked on the game thread: the task's
// id stays valid for some ticks, then the output exists (see PCG.cpp for what the stand-in makes).
class PCG_API UPCGComponent : public UActorComponent
{
public:
	static UClass* StaticClass();
	UPCGComponent();
	~UPCGComponent() override;

	UPCGGraph* GetGraph() const;
	UPCGGraphInstance* GetGraphInstance() const { return GraphInstance.get(); }
	void SetGraph(UPCGGraphInterface* InGraph);

	bool IsGenerating() const { return CurrentGenerationTask != InvalidPCGTaskId; }
	FPCGTaskId GetGenerationTaskId() const { return CurrentGenerationTask; }
	// Starts a generation task. Without force a component that generated and was not cleaned since
	// keeps its output; a component already generating is left to its task unless forced, which
	// cancels that task first.
	void GenerateLocal(bool bForce);
	// Cancels a task in flight and forgets what was generated; with bRemoveComponents the generated
	// components are destroyed too. Partition cells of a partitioned component are cleaned with it.
	void CleanupLocal(bool bRemoveComponents, bool bSave = false);
	void ForEachConstManagedResource(TFunctionRef<void(const UPCGManagedResource*)> Func) const;

	bool IsLocalComponent() const { return bIsComponentLocal; }
	bool IsPartitioned() const { return bIsComponentPartitioned; }
	void SetIsPartitioned(bool bIsNowPartitioned) { bIsComponentPartitioned = bIsNowPartitioned; }

	FOnPCGGraphStartGenerating OnPCGGraphStartGeneratingDelegate;
	FOnPCGGraphGenerated OnPCGGraphGeneratedDelegate;
	FOnPCGGraphCancelled OnPCGGraphCancelledDelegate;
	FOnPCGGraphCleaned OnPCGGraphCleanedDelegate;

	void StandInSetGraph(UPCGGraph* InGraph) { SetGraph(InGraph); }
	void StandInGetReferencedObjects(TArray<const UObject*>& OutReferenced) const override;
	// The graph instance is the component's own: its parameter values are recorded and put back
	// with the component's state.
	std::shared_ptr<const void> StandInCaptureExtra() const override;
	void StandInApplyExtra(const std::shared_ptr<const void>& Extra) override;
	// A task that stays in flight until the component is cleaned or generated again (a fixture's
	// volume caught generating), or none.
	void StandInSetGenerating(bool bInGenerating);
	// How many scheduler ticks a generation task of this component lasts (at least 1), and how many
	// more each further partition cell of a partitioned component takes than the one before.
	void StandInSetGenerationTicks(int32 Ticks, int32 PartitionStepTicks = 0);
	// How many cells a partitioned component generates over (at least 1), split along X.
	void StandInSetPartitionCells(int32 Cells);
	// Every cell of a partitioned component but the first counts no ticks while the file at Path is
	// absent (none: an empty Path), so a test decides when the later cells may end.
	void StandInHoldLaterCellsUntil(const FString& Path);
	// One tick of the scheduler; false once no task is left. The scheduler ticks with the core ticker
	// while any task is in flight, until the PCG module shuts down (StandInStopScheduler).
	static bool StandInTickGeneration();
	static void StandInStopScheduler();

private:
	void StartTask(int32 Ticks);
	void CancelTask();
	void FinishTask();
	void RemoveOutput(bool bRemoveComponents);
	void GenerateCells();

	std::unique_ptr<UPCGGraphInstance> GraphInstance;
	std::vector<std::unique_ptr<UPCGManagedResource>> GeneratedResources;
	// A partitioned component's local components, cell by cell; a local component's cell.
	TArray<TWeakObjectPtr<UPCGComponent>> CellComponents;
	FBox CellBox;
	FPCGTaskId CurrentGenerationTask = InvalidPCGTaskId;
	int32 TicksLeft = 0;
	int32 TicksRun = 0;
	int32 GenerationTicks = 30;
	int32 PartitionStepTicks = 30;
	int32 PartitionCells = 2;
	std::string LaterCellsHeldUntil;
	std::string HeldUntil;
	bool bGenerated = false;
	bool bIsComponentLocal = false;
	bool bIsComponentPartitioned = false;

	friend class APCGPartitionActor;
};
