// The stand-in's generation: our own deterministic simulation of what the plug-in reads of a
// generation (tasks in flight for some ticks, generated instanced mesh components and their
// records, partition cells finishing at different ticks, warnings logged from a worker thread). It
// shows nothing about what the real framework would generate from a graph.
#include "PCGComponent.h"

#include "Components/InstancedStaticMeshComponent.h"
#include "Containers/Ticker.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Grid/PCGPartitionActor.h"
#include "Logging/LogMacros.h"
#include "Math/RandomStream.h"
#include "PCGManagedResource.h"
#include "PCGSubgraph.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <filesystem>
#include <thread>

DEFINE_LOG_CATEGORY_STATIC(LogPCG, Log, All);

namespace
{
// Tasks in flight, in the order they started; the game thread's only.
std::vector<TWeakObjectPtr<UPCGComponent>>& GetTasksInFlight()
{
	static std::vector<TWeakObjectPtr<UPCGComponent>> Tasks;
	return Tasks;
}

FPCGTaskId NextTaskId = 0;

// The scheduler ticks with the core ticker only while tasks are in flight.
FTSTicker::FDelegateHandle SchedulerHandle;
bool bSchedulerTicking = false;

void EnsureSchedulerTicking()
{
	if (bSchedulerTicking)
		return;
	bSchedulerTicking = true;
	SchedulerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda(
		[](float)
		{
			bSchedulerTicking = UPCGComponent::StandInTickGeneration();
			return bSchedulerTicking;
		}));
}

uint32 HashText(const FString& Text)
{
	uint32 Hash = 2166136261u;
	const FString Lower = Text.ToLower();
	for (int32 Index = 0; Index < Lower.Len(); ++Index)
		Hash = (Hash ^ (uint32)Lower[Index]) * 16777619u;
	return Hash;
}

// What a generation of a graph makes: the meshes its spawning nodes name, and a warning for each
// spawning node that gets no input.
struct FStandInGenerationPlan
{
	TArray<UStaticMesh*> Meshes;
	TArray<FString> Warnings;
};

// Items of a bag value as the engine writes it as text: "(\"a\",\"b\")" or a single text.
TArray<FString> ReadValueItems(const FInstancedPropertyBag& Bag, const TCHAR* Name)
{
	TArray<FString> Items;
	const TValueOrError<FString, EPropertyBagResult> Value = Bag.GetValueSerializedString(FName(Name));
	if (!Value.HasValue())
		return Items;
	FString Text = Value.GetValue().TrimStartAndEnd();
	if (Text.StartsWith(TEXT("(")) && Text.EndsWith(TEXT(")")))
		Text = Text.Mid(1, Text.Len() - 2);
	TArray<FString> Parts;
	Text.ParseIntoArray(Parts, TEXT(","), true);
	for (FString Part : Parts)
	{
		Part = Part.TrimStartAndEnd();
		if (Part.Len() >= 2 && Part.StartsWith(TEXT("\"")) && Part.EndsWith(TEXT("\"")))
			Part = Part.Mid(1, Part.Len() - 2);
		if (!Part.IsEmpty() && Part != TEXT("None"))
			Items.Add(Part);
	}
	return Items;
}

void AddMesh(FStandInGenerationPlan& Plan, const UObject* Object)
{
	if (UStaticMesh* Mesh = const_cast<UStaticMesh*>(Cast<UStaticMesh>(Object)))
		Plan.Meshes.AddUnique(Mesh);
}

// The meshes a grammar definition reaches through what it refers to, a few levels deep.
void AddReachedMeshes(FStandInGenerationPlan& Plan, const UObject* Object, int32 Depth)
{
	if (!Object || Depth > 3)
		return;
	AddMesh(Plan, Object);
	TArray<const UObject*> Referenced;
	Object->StandInGetReferencedObjects(Referenced);
	for (const UObject* Next : Referenced)
		AddReachedMeshes(Plan, Next, Depth + 1);
}

bool HasInputEdge(const UPCGNode* Node)
{
	for (const UPCGPin* Pin : Node->GetInputPins())
		if (Pin && Pin->Edges.Num() > 0)
			return true;
	return false;
}

// Enabled nodes only. A subgraph node whose instance takes "Assets" or a "ShapeGrammarDefinition"
// spawns; any other subgraph node runs its graph, whose nodes get their input from the node's.
void PlanGraph(const UPCGGraph* Graph, bool bInheritedInput, int32 Depth, const FString& Label, FStandInGenerationPlan& Plan)
{
	if (!Graph || Depth > 4)
		return;
	for (const UPCGNode* Node : Graph->GetNodes())
	{
		const UPCGSubgraphSettings* Subgraph = Node ? Cast<UPCGSubgraphSettings>(Node->GetSettings()) : nullptr;
		if (!Subgraph || !Subgraph->bEnabled || !Subgraph->SubgraphInstance)
			continue;
		const bool bInput = bInheritedInput || HasInputEdge(Node);
		const FInstancedPropertyBag* Params = Subgraph->SubgraphInstance->GetUserParametersStruct();
		const bool bSpawns =
			Params && (Params->FindPropertyDescByName(FName(TEXT("Assets"))) || Params->FindPropertyDescByName(FName(TEXT("ShapeGrammarDefinition"))));
		if (!bSpawns)
		{
			PlanGraph(Subgraph->GetSubgraph(), bInput, Depth + 1, Label, Plan);
			continue;
		}
		if (!bInput)
		{
			Plan.Warnings.Add(FString::Printf(TEXT("[%s - %s]: Missing Primary Input"), *Label, *Node->NodeTitle.ToString()));
			continue;
		}
		for (const FString& Path : ReadValueItems(*Params, TEXT("Assets")))
			AddMesh(Plan, UE::StandIn::FindAsset(Path));
		for (const FString& Path : ReadValueItems(*Params, TEXT("ShapeGrammarDefinition")))
			AddReachedMeshes(Plan, UE::StandIn::FindAsset(Path), 0);
	}
}

FStandInGenerationPlan PlanGeneration(const UPCGComponent& Component)
{
	FStandInGenerationPlan Plan;
	const AActor* Owner = Component.GetOwner();
	PlanGraph(Component.GetGraph(), false, 0, Owner ? Owner->GetActorLabel() : FString(), Plan);
	return Plan;
}

// The box a component generates in: its actor's components without what generation made.
FBox GetGenerationBox(const AActor& Owner)
{
	FBox Box(ForceInit);
	TArray<UPrimitiveComponent*> Primitives;
	Owner.GetComponents(Primitives);
	for (const UPrimitiveComponent* Primitive : Primitives)
	{
		if (Primitive->IsRegistered() && !Primitive->ComponentHasTag(FName(TEXT("PCG Generated Component"))))
			Box += Primitive->StandInGetWorldBox();
	}
	return Box;
}
} // namespace

UPCGComponent::UPCGComponent() : GraphInstance(new UPCGGraphInstance())
{
	GraphInstance->StandInSetClass(UPCGGraphInstance::StaticClass());
}

UPCGComponent::~UPCGComponent() = default;

UPCGGraph* UPCGComponent::GetGraph() const
{
	return GraphInstance->GetGraph();
}

void UPCGComponent::SetGraph(UPCGGraphInterface* InGraph)
{
	GraphInstance->SetGraph(InGraph);
}

void UPCGComponent::StandInGetReferencedObjects(TArray<const UObject*>& OutReferenced) const
{
	if (GraphInstance->Graph)
		OutReferenced.Add(GraphInstance->Graph);
}

void UPCGComponent::StandInSetGenerating(bool bInGenerating)
{
	if (IsGenerating())
		CancelTask();
	if (bInGenerating)
		StartTask(-1);
}

void UPCGComponent::StandInSetGenerationTicks(int32 Ticks, int32 InPartitionStepTicks)
{
	GenerationTicks = FMath::Max(1, Ticks);
	PartitionStepTicks = FMath::Max(0, InPartitionStepTicks);
}

void UPCGComponent::StandInSetPartitionCells(int32 Cells)
{
	PartitionCells = FMath::Max(1, Cells);
}

void UPCGComponent::StandInHoldLaterCellsUntil(const FString& Path)
{
	LaterCellsHeldUntil = TCHAR_TO_UTF8(*Path);
}

void UPCGComponent::GenerateLocal(bool bForce)
{
	if (IsGenerating())
	{
		if (!bForce)
			return;
		CancelTask();
	}
	else if (bGenerated && !bForce)
	{
		return;
	}
	RemoveOutput(true);
	if (bIsComponentPartitioned && !bIsComponentLocal)
		GenerateCells();
	StartTask(GenerationTicks);
}

void UPCGComponent::CleanupLocal(bool bRemoveComponents, bool bSave)
{
	if (IsGenerating())
		CancelTask();
	RemoveOutput(bRemoveComponents);
	OnPCGGraphCleanedDelegate.Broadcast(this);
}

void UPCGComponent::ForEachConstManagedResource(TFunctionRef<void(const UPCGManagedResource*)> Func) const
{
	for (const std::unique_ptr<UPCGManagedResource>& Resource : GeneratedResources)
		Func(Resource.get());
}

void UPCGComponent::StartTask(int32 Ticks)
{
	CurrentGenerationTask = NextTaskId++;
	TicksLeft = Ticks;
	TicksRun = 0;
	std::vector<TWeakObjectPtr<UPCGComponent>>& Tasks = GetTasksInFlight();
	if (std::find(Tasks.begin(), Tasks.end(), TWeakObjectPtr<UPCGComponent>(this)) == Tasks.end())
		Tasks.push_back(this);
	EnsureSchedulerTicking();
	OnPCGGraphStartGeneratingDelegate.Broadcast(this);
}

void UPCGComponent::CancelTask()
{
	CurrentGenerationTask = InvalidPCGTaskId;
	OnPCGGraphCancelledDelegate.Broadcast(this);
}

void UPCGComponent::RemoveOutput(bool bRemoveComponents)
{
	std::vector<std::unique_ptr<UPCGManagedResource>> Resources = std::move(GeneratedResources);
	GeneratedResources.clear();
	for (const std::unique_ptr<UPCGManagedResource>& Resource : Resources)
	{
		const UPCGManagedComponent* Managed = Cast<UPCGManagedComponent>(Resource.get());
		UActorComponent* Generated = Managed ? Managed->GeneratedComponent.Get() : nullptr;
		if (Generated && bRemoveComponents)
		{
			// Recorded as the engine records what a clean-up inside an open transaction removes.
			Generated->Modify();
			Generated->DestroyComponent();
		}
	}
	bGenerated = false;
	if (bIsComponentPartitioned && !bIsComponentLocal)
	{
		for (const TWeakObjectPtr<UPCGComponent>& Cell : CellComponents)
		{
			if (UPCGComponent* Local = Cell.Get())
				Local->CleanupLocal(bRemoveComponents);
		}
	}
}

void UPCGComponent::GenerateCells()
{
	AActor* Owner = GetOwner();
	UWorld* World = Owner ? Owner->GetWorld() : nullptr;
	if (!World)
		return;
	const FBox Box = GetGenerationBox(*Owner);
	if (!Box.IsValid)
		return;
	const double CellWidth = (Box.Max.X - Box.Min.X) / PartitionCells;
	for (int32 Cell = 0; Cell < PartitionCells; ++Cell)
	{
		UPCGComponent* Local = CellComponents.IsValidIndex(Cell) ? CellComponents[Cell].Get() : nullptr;
		if (!Local)
		{
			const FVector Centre((Box.Min.X + CellWidth * (Cell + 0.5)), (Box.Min.Y + Box.Max.Y) * 0.5, Box.Min.Z);
			const FTransform Transform(Centre);
			APCGPartitionActor* Partition = Cast<APCGPartitionActor>(World->SpawnActor(APCGPartitionActor::StaticClass(), &Transform));
			if (!Partition)
				continue;
			Partition->SetActorLabel(FString::Printf(TEXT("PCGPartitionActor_%s_%d"), *Owner->GetActorLabel(), Cell));
			Local = NewObject<UPCGComponent>(Partition, FName(TEXT("PCGComponent")), RF_Transactional);
			Partition->AddInstanceComponent(Local);
			Local->RegisterComponent();
			Local->bIsComponentLocal = true;
			Partition->StandInAddLocalComponent(this, Local);
			if (CellComponents.Num() <= Cell)
				CellComponents.SetNum(Cell + 1);
			CellComponents[Cell] = Local;
		}
		Local->SetGraph(GraphInstance->Graph);
		Local->CellBox = FBox(FVector(Box.Min.X + CellWidth * Cell, Box.Min.Y, Box.Min.Z), FVector(Box.Min.X + CellWidth * (Cell + 1), Box.Max.Y, Box.Max.Z));
		Local->GenerationTicks = GenerationTicks + (Cell + 1) * PartitionStepTicks;
		Local->HeldUntil = Cell > 0 ? LaterCellsHeldUntil : std::string();
		Local->GenerateLocal(true);
	}
}

void UPCGComponent::FinishTask()
{
	CurrentGenerationTask = InvalidPCGTaskId;
	AActor* Owner = GetOwner();
	const bool bMakesOutput = !(bIsComponentPartitioned && !bIsComponentLocal);
	if (Owner && bMakesOutput)
	{
		const FBox Box = CellBox.IsValid ? CellBox : GetGenerationBox(*Owner);
		const FStandInGenerationPlan Plan = PlanGeneration(*this);
		for (int32 Index = 0; Box.IsValid && Index < Plan.Meshes.Num(); ++Index)
		{
			UStaticMesh* Mesh = Plan.Meshes[Index];
			const FString Name = FString::Printf(TEXT("PCG_ISM_%s_%d"), *Mesh->GetName(), Index);
			UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Owner, FName(*Name), RF_Transactional);
			Component->SetStaticMesh(Mesh);
			Component->ComponentTags.Add(FName(TEXT("PCG Generated Component")));
			Owner->AddInstanceComponent(Component);
			Component->RegisterComponent();
			// Where the instances go follows from the cell and the mesh only, so a generation repeats itself.
			const FRandomStream Stream((int32)HashText(Owner->GetActorLabel() + TEXT("|") + Mesh->GetPathName()));
			const int32 Count = 3 + (int32)(HashText(Mesh->GetName()) % 5);
			const FVector Inset = (Box.Max - Box.Min) * 0.25;
			for (int32 Instance = 0; Instance < Count; ++Instance)
			{
				const FVector Location(
					Stream.FRandRange(Box.Min.X + Inset.X, Box.Max.X - Inset.X), Stream.FRandRange(Box.Min.Y + Inset.Y, Box.Max.Y - Inset.Y), Box.Min.Z);
				Component->AddInstance(FTransform(Location), true);
			}
			UPCGManagedComponent* Managed = Cast<UPCGManagedComponent>(UPCGManagedComponent::StaticClass()->CreateInstance());
			Managed->GeneratedComponent = Component;
			GeneratedResources.emplace_back(Managed);
		}
	}
	bGenerated = true;
	OnPCGGraphGeneratedDelegate.Broadcast(this);
}

void UPCGComponent::StandInStopScheduler()
{
	if (bSchedulerTicking)
		FTSTicker::RemoveTicker(SchedulerHandle);
	bSchedulerTicking = false;
	GetTasksInFlight().clear();
}

bool UPCGComponent::StandInTickGeneration()
{
	std::vector<TWeakObjectPtr<UPCGComponent>>& Tasks = GetTasksInFlight();
	const std::vector<TWeakObjectPtr<UPCGComponent>> Ticking = Tasks;
	for (const TWeakObjectPtr<UPCGComponent>& Weak : Ticking)
	{
		UPCGComponent* Component = Weak.Get();
		if (!Component || !Component->IsGenerating())
			continue;
		if (!Component->HeldUntil.empty() && !std::filesystem::exists(Component->HeldUntil))
			continue;
		if (++Component->TicksRun == 1 && !(Component->bIsComponentPartitioned && !Component->bIsComponentLocal))
		{
			// The framework reports a node's trouble from the worker that runs it, not the game thread.
			const TArray<FString> Warnings = PlanGeneration(*Component).Warnings;
			std::thread Worker(
				[&Warnings]
				{
					for (const FString& Warning : Warnings)
						UE_LOG(LogPCG, Warning, TEXT("%s"), *Warning);
				});
			Worker.join();
		}
		// A negative count never runs out: the task ends when it is cancelled.
		if (Component->TicksLeft > 0 && --Component->TicksLeft == 0)
			Component->FinishTask();
	}
	std::erase_if(Tasks, [](const TWeakObjectPtr<UPCGComponent>& Weak) { return !Weak.Get() || !Weak.Get()->IsGenerating(); });
	return !Tasks.empty();
}

namespace
{
// What a record of the component keeps of its graph instance: the graph it runs and the values it sets.
struct FGraphInstanceState
{
	UPCGGraphInterface* Graph = nullptr;
	FPCGOverrideInstancedPropertyBag Overrides;
};
} // namespace

std::shared_ptr<const void> UPCGComponent::StandInCaptureExtra() const
{
	return GraphInstance ? std::make_shared<const FGraphInstanceState>(FGraphInstanceState{GraphInstance->Graph, GraphInstance->ParametersOverrides}) : nullptr;
}

void UPCGComponent::StandInApplyExtra(const std::shared_ptr<const void>& Extra)
{
	if (!GraphInstance || !Extra)
		return;
	const FGraphInstanceState& State = *static_cast<const FGraphInstanceState*>(Extra.get());
	GraphInstance->Graph = State.Graph;
	GraphInstance->ParametersOverrides = State.Overrides;
}
