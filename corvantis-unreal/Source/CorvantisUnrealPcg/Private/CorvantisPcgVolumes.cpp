#include "CorvantisPcgVolumes.h"

#include "EngineUtils.h"
#include "Grid/PCGPartitionActor.h"
#include "PCGComponent.h"
#include "PCGGraph.h"
#include "PCGManagedResource.h"
#include "PCGSubgraph.h"
#include "PCGVolume.h"
#include "StructUtils/PropertyBag.h"
#include "WorldPartition/WorldPartition.h"
#include "WorldPartition/WorldPartitionHelpers.h"

namespace
{
// Texts copied from assets are cut so that a description stays small.
constexpr int32 MaxParamTextLength = 200;
constexpr int32 MaxAssetParamLength = 300;

// Whether what a managed resource made is still there: a generated component alive and registered.
// An undo and a redo can bring a volume back with its record of resources but without what they made.
bool IsManagedResourceLive(const UPCGManagedResource* Resource)
{
	const UPCGManagedComponent* Managed = Cast<UPCGManagedComponent>(Resource);
	if (!Managed)
	{
		return Resource != nullptr;
	}
	const UActorComponent* Generated = Managed->GeneratedComponent.Get();
	return IsValid(Generated) && Generated->IsRegistered();
}

// The component's managed resources whose output is still there (bLive), or those whose output is gone.
int32 CountManagedResources(const UPCGComponent* Component, bool bLive = true)
{
	int32 Count = 0;
	Component->ForEachConstManagedResource([&Count, bLive](const UPCGManagedResource* Resource) { Count += IsManagedResourceLive(Resource) == bLive ? 1 : 0; });
	return Count;
}

TSharedPtr<FJsonValue> DescribeGraphParam(const FInstancedPropertyBag& Bag, const FPropertyBagPropertyDesc& Desc)
{
	TSharedPtr<FJsonObject> Param = MakeShared<FJsonObject>();
	Param->SetStringField(TEXT("name"), Desc.Name.ToString());
	Param->SetStringField(TEXT("type"), PcgParamTypeName(Desc));
	const TValueOrError<FString, EPropertyBagResult> Value = Bag.GetValueSerializedString(Desc.Name);
	if (Value.HasValue())
	{
		Param->SetStringField(TEXT("value"), Value.GetValue().Left(MaxParamTextLength));
	}
	if (const UEnum* Enum = Desc.ValueType == EPropertyBagPropertyType::Enum ? Cast<UEnum>(Desc.ValueTypeObject) : nullptr)
	{
		// The last entry is the enum's automatic "_MAX", never a choice.
		TArray<TSharedPtr<FJsonValue>> Options;
		for (int32 Index = 0; Index < Enum->NumEnums() - 1; ++Index)
		{
			Options.Add(MakeShared<FJsonValueString>(Enum->GetNameStringByIndex(Index)));
		}
		Param->SetArrayField(TEXT("options"), Options);
	}
	const FString Tooltip = Desc.CachedProperty ? Desc.CachedProperty->GetMetaData(TEXT("ToolTip")) : FString();
	if (!Tooltip.IsEmpty())
	{
		Param->SetStringField(TEXT("tooltip"), Tooltip.Left(MaxParamTextLength));
	}
	return MakeShared<FJsonValueObject>(Param);
}

bool IsAssetParamType(EPropertyBagPropertyType Type)
{
	return Type == EPropertyBagPropertyType::Object || Type == EPropertyBagPropertyType::SoftObject || Type == EPropertyBagPropertyType::Class ||
		Type == EPropertyBagPropertyType::SoftClass;
}

TSharedPtr<FJsonObject> DescribeAssetParams(const UPCGSubgraphSettings* Subgraph)
{
	TSharedPtr<FJsonObject> Params = MakeShared<FJsonObject>();
	const FInstancedPropertyBag* Bag = Subgraph && Subgraph->SubgraphInstance ? Subgraph->SubgraphInstance->GetUserParametersStruct() : nullptr;
	const UPropertyBag* Layout = Bag ? Bag->GetPropertyBagStruct() : nullptr;
	if (!Layout)
	{
		return Params;
	}
	for (const FPropertyBagPropertyDesc& Desc : Layout->GetPropertyDescs())
	{
		if (IsAssetParamType(Desc.ValueType))
		{
			const TValueOrError<FString, EPropertyBagResult> Value = Bag->GetValueSerializedString(Desc.Name);
			Params->SetStringField(Desc.Name.ToString(), Value.HasValue() ? Value.GetValue().Left(MaxAssetParamLength) : FString());
		}
	}
	return Params;
}

// Each input pin's edges as "pin <- node.pin", in pin order.
TArray<TSharedPtr<FJsonValue>> DescribeNodeInputs(const UPCGNode* Node)
{
	TArray<TSharedPtr<FJsonValue>> Inputs;
	for (const UPCGPin* Pin : Node->GetInputPins())
	{
		if (!Pin)
		{
			continue;
		}
		for (const UPCGEdge* Edge : Pin->Edges)
		{
			const UPCGPin* Other = Edge ? Edge->GetOtherPin(Pin) : nullptr;
			if (Other && Other->Node)
			{
				Inputs.Add(MakeShared<FJsonValueString>(FString::Printf(
					TEXT("%s <- %s.%s"), *Pin->Properties.Label.ToString(), *Other->Node->NodeTitle.ToString(), *Other->Properties.Label.ToString())));
			}
		}
	}
	return Inputs;
}
} // namespace

TArray<FPcgComponentEntry> ForEachPcgComponent(UWorld* World)
{
	TArray<FPcgComponentEntry> Entries;
	if (!World)
	{
		return Entries;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		AActor* Actor = *It;
		TArray<UPCGComponent*> Components;
		Actor->GetComponents(Components);
		for (UPCGComponent* Component : Components)
		{
			if (Component)
			{
				Entries.Add({Actor, Component});
			}
		}
	}
	// Stable, so that entries of one label keep the level's order.
	Entries.StableSort([](const FPcgComponentEntry& A, const FPcgComponentEntry& B)
		{ return A.Actor->GetActorLabel().Compare(B.Actor->GetActorLabel(), ESearchCase::IgnoreCase) < 0; });
	return Entries;
}

TArray<FUnloadedActor> CollectUnloadedActors(UWorld* World)
{
	TArray<FUnloadedActor> Unloaded;
	UWorldPartition* Partition = World ? World->GetWorldPartition() : nullptr;
	if (!Partition)
	{
		return Unloaded;
	}
	FWorldPartitionHelpers::ForEachActorDescInstance(Partition,
		AActor::StaticClass(),
		[&Unloaded](const FWorldPartitionActorDescInstance* Desc)
		{
			if (Desc && !Desc->IsLoaded())
			{
				Unloaded.Add({Desc->GetActorLabel().ToString(), Desc->GetActorNativeClass(), Desc->GetEditorBounds().GetCenter()});
			}
			return true;
		});
	return Unloaded;
}

FString NotLoadedMessage(const FString& Label)
{
	return FString::Printf(
		TEXT("%s is in a region of this World Partition map that is not loaded: load that region (Window > World Partition) and ask again."), *Label);
}

UPCGComponent* ResolvePcgVolume(UWorld* World, const FString& Name, AActor*& OutActor, FString& OutMessage)
{
	OutActor = nullptr;
	const TArray<FPcgComponentEntry> Entries = ForEachPcgComponent(World);
	const auto FindUnloaded = [World, &Name]()
	{
		for (const FUnloadedActor& Actor : CollectUnloadedActors(World))
		{
			if (!Name.IsEmpty() && Actor.Label.Equals(Name, ESearchCase::IgnoreCase) && Actor.Class && Actor.Class->IsChildOf(APCGVolume::StaticClass()))
			{
				return true;
			}
		}
		return false;
	};
	if (Entries.Num() == 0 && FindUnloaded())
	{
		OutMessage = NotLoadedMessage(Name);
		return nullptr;
	}
	if (Entries.Num() == 0)
	{
		OutMessage = TEXT("This level has no PCG volume. Create one with build_pcg_city.");
		return nullptr;
	}
	for (const FPcgComponentEntry& Entry : Entries)
	{
		const UPCGGraph* Graph = Entry.Component->GetGraph();
		const bool bMatch = Name.IsEmpty() ? Entries.Num() == 1
										   : Name.Equals(Entry.Actor->GetActorLabel(), ESearchCase::IgnoreCase) ||
				Name.Equals(Entry.Actor->GetName(), ESearchCase::IgnoreCase) || (Graph && Name.Equals(Graph->GetName(), ESearchCase::IgnoreCase));
		if (bMatch)
		{
			OutActor = Entry.Actor;
			return Entry.Component;
		}
	}
	OutMessage = Name.IsEmpty()
		? FString::Printf(TEXT("This level has %d PCG volumes: give volume (its label or graph name, see list_pcg_volumes)."), Entries.Num())
		: FindUnloaded() ? NotLoadedMessage(Name)
						 : FString::Printf(TEXT("No PCG volume or graph named %s (see list_pcg_volumes)."), *Name);
	return nullptr;
}

int32 CountLostPcgResources(UWorld* World, const UPCGComponent* Component)
{
	if (!Component)
	{
		return 0;
	}
	int32 Lost = CountManagedResources(Component, false);
	for (TActorIterator<APCGPartitionActor> It(World); World && It; ++It)
	{
		if (const UPCGComponent* Local = It->GetLocalComponent(Component))
		{
			Lost += CountManagedResources(Local, false);
		}
	}
	return Lost;
}

bool ReadPcgGenerationState(UWorld* World, const UPCGComponent* Component, int32& OutResources)
{
	OutResources = 0;
	if (!Component)
	{
		return false;
	}
	bool bGenerating = Component->GetGenerationTaskId() != InvalidPCGTaskId;
	OutResources += CountManagedResources(Component);
	if (!World)
	{
		return bGenerating;
	}
	for (TActorIterator<APCGPartitionActor> It(World); It; ++It)
	{
		if (const UPCGComponent* Local = It->GetLocalComponent(Component))
		{
			OutResources += CountManagedResources(Local);
			bGenerating = bGenerating || Local->GetGenerationTaskId() != InvalidPCGTaskId;
		}
	}
	return bGenerating;
}

void RegeneratePcgComponent(UPCGComponent* Component)
{
	if (Component)
	{
		Component->CleanupLocal(true);
		Component->GenerateLocal(true);
	}
}

TSharedPtr<FJsonObject> VolumeSummaryToJson(const AActor* Actor, const UPCGComponent* Component)
{
	TSharedPtr<FJsonObject> Summary = MakeShared<FJsonObject>();
	Summary->SetStringField(TEXT("label"), Actor ? Actor->GetActorLabel() : FString());
	Summary->SetStringField(TEXT("class"), Actor && Actor->GetClass() ? Actor->GetClass()->GetName() : FString());
	const UPCGGraph* Graph = Component ? Component->GetGraph() : nullptr;
	Summary->SetStringField(TEXT("graph"), Graph ? Graph->GetPathName() : FString());
	Summary->SetBoolField(TEXT("generating"), Component && Component->IsGenerating());
	const int32 Resources = Component ? CountManagedResources(Component) : 0;
	Summary->SetNumberField(TEXT("generated_resources"), Resources);
	if (Resources == 0 && Component && !Component->IsGenerating() && CountLostPcgResources(Actor ? Actor->GetWorld() : nullptr, Component) > 0)
	{
		Summary->SetStringField(TEXT("not_generated"), NotGeneratedNote);
	}
	const FBox Box = Actor ? Actor->GetComponentsBoundingBox(true) : FBox(ForceInit);
	if (Box.IsValid)
	{
		// Full extents, maximum minus minimum: what a user measures, not the engine's half extent.
		Summary->SetNumberField(TEXT("size_x_m"), (Box.Max.X - Box.Min.X) / 100.0);
		Summary->SetNumberField(TEXT("size_y_m"), (Box.Max.Y - Box.Min.Y) / 100.0);
	}
	if (const UPCGGraphInstance* Instance = Component ? Component->GetGraphInstance() : nullptr)
	{
		Summary->SetArrayField(TEXT("params"), DescribeGraphParams(Instance->GetUserParametersStruct()));
	}
	return Summary;
}

TArray<TSharedPtr<FJsonValue>> DescribeGraphParams(const FInstancedPropertyBag* Bag)
{
	TArray<TSharedPtr<FJsonValue>> Params;
	const UPropertyBag* Layout = Bag ? Bag->GetPropertyBagStruct() : nullptr;
	if (!Layout)
	{
		return Params;
	}
	for (const FPropertyBagPropertyDesc& Desc : Layout->GetPropertyDescs())
	{
		Params.Add(DescribeGraphParam(*Bag, Desc));
	}
	return Params;
}

FString PcgParamTypeName(const FPropertyBagPropertyDesc& Desc)
{
	if (!Desc.ContainerTypes.IsEmpty())
	{
		return TEXT("array");
	}
	switch ((int32)Desc.ValueType)
	{
		case 1:
			return TEXT("bool");
		case 2:
		case 3:
		case 16:
		case 17:
		case 18:
		case 19:
			return TEXT("int");
		case 4:
		case 20:
			return TEXT("int64");
		case 5:
		case 6:
			return TEXT("number");
		case 7:
		case 8:
		case 9:
			return TEXT("string");
		case 10:
			return TEXT("enum");
		case 11:
			return Desc.ValueTypeObject ? FString::Printf(TEXT("struct %s"), *Desc.ValueTypeObject->GetName()) : FString(TEXT("struct"));
		case 12:
		case 13:
			return TEXT("asset");
		case 14:
		case 15:
			return TEXT("class");
		default:
			return TEXT("other");
	}
}

TArray<TSharedPtr<FJsonValue>> DescribeSubgraphNodes(const UPCGGraph* Graph)
{
	TArray<TSharedPtr<FJsonValue>> Nodes;
	if (!Graph)
	{
		return Nodes;
	}
	for (const UPCGNode* Node : Graph->GetNodes())
	{
		const UPCGSubgraphSettings* Subgraph = Node ? Cast<UPCGSubgraphSettings>(Node->GetSettings()) : nullptr;
		if (!Subgraph)
		{
			continue;
		}
		TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
		Record->SetStringField(TEXT("title"), Node->NodeTitle.ToString());
		const UPCGGraph* Runs = Subgraph->GetSubgraph();
		Record->SetStringField(TEXT("subgraph"), Runs ? Runs->GetPathName() : FString());
		Record->SetBoolField(TEXT("enabled"), Subgraph->bEnabled);
		Record->SetArrayField(TEXT("inputs"), DescribeNodeInputs(Node));
		Record->SetObjectField(TEXT("asset_params"), DescribeAssetParams(Subgraph));
		Nodes.Add(MakeShared<FJsonValueObject>(Record));
	}
	return Nodes;
}

TArray<FString> SplitParamWords(const FString& Text)
{
	TArray<FString> Words;
	FString Word;
	bool bLastLower = false;
	auto EndWord = [&Words, &Word, &bLastLower]()
	{
		if (!Word.IsEmpty())
		{
			Words.Add(Word.ToLower());
		}
		Word.Reset();
		bLastLower = false;
	};
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		const TCHAR C = Text[Index];
		if (!FChar::IsAlnum(C))
		{
			EndWord();
			continue;
		}
		if (FChar::IsUpper(C) && bLastLower)
		{
			EndWord();
		}
		Word.AppendChar(C);
		bLastLower = FChar::IsLower(C);
	}
	EndWord();
	return Words;
}

FString StripBoundWord(const TArray<FString>& Words, int32& OutBound)
{
	OutBound = 0;
	TArray<FString> Kept;
	for (const FString& Word : Words)
	{
		if (Word.Equals(TEXT("min"), ESearchCase::IgnoreCase) || Word.Equals(TEXT("minimum"), ESearchCase::IgnoreCase))
		{
			OutBound = -1;
		}
		else if (Word.Equals(TEXT("max"), ESearchCase::IgnoreCase) || Word.Equals(TEXT("maximum"), ESearchCase::IgnoreCase))
		{
			OutBound = 1;
		}
		else
		{
			Kept.Add(Word);
		}
	}
	return FString::Join(Kept, TEXT(" "));
}

FString ParamSearchText(const FPropertyBagPropertyDesc& Desc)
{
	FString Text = Desc.Name.ToString().ToLower();
	if (Desc.CachedProperty)
	{
		Text += TEXT(" ") + Desc.CachedProperty->GetMetaData(TEXT("ToolTip")).ToLower();
	}
	return Text;
}

bool ReadNumericParam(const FInstancedPropertyBag& Bag, const FPropertyBagPropertyDesc& Desc, double& OutValue, bool& bOutInteger)
{
	bOutInteger = false;
	if (Desc.ValueType == EPropertyBagPropertyType::Int32 || Desc.ValueType == EPropertyBagPropertyType::Int64)
	{
		const TValueOrError<int64, EPropertyBagResult> Value = Bag.GetValueInt64(Desc.Name);
		if (!Value.HasValue())
		{
			return false;
		}
		OutValue = (double)Value.GetValue();
		bOutInteger = true;
		return true;
	}
	if (Desc.ValueType == EPropertyBagPropertyType::Float || Desc.ValueType == EPropertyBagPropertyType::Double)
	{
		const TValueOrError<double, EPropertyBagResult> Value = Bag.GetValueDouble(Desc.Name);
		if (!Value.HasValue())
		{
			return false;
		}
		OutValue = Value.GetValue();
		return true;
	}
	return false;
}
