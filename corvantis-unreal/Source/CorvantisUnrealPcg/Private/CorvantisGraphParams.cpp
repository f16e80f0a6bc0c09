#include "CorvantisGraphParams.h"

#include "CorvantisGraphLinks.h"
#include "City/CorvantisGraphNames.h"
#include "Kit/CorvantisKitTypes.h"
#include "PCGGraph.h"
#include "PCGNode.h"
#include "PCGSubgraph.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StructUtils/PropertyBag.h"
#include "ToolsetLibrary.h"
#include "UObject/UObjectGlobals.h"

namespace
{
const TCHAR* const PrimitivesLibrary = TEXT("/PCGPrimitives/Primitives/");
constexpr int32 DeepestSlotLevel = 2;
} // namespace

FString GetRawParamText(const UPCGGraphInterface* Graph, const FString& Name)
{
	const FInstancedPropertyBag* Parameters = Graph ? Graph->GetUserParametersStruct() : nullptr;
	if (!Parameters || Name.IsEmpty() || !Parameters->FindPropertyDescByName(FName(Name)))
	{
		return FString();
	}
	const TValueOrError<FString, EPropertyBagResult> Text = Parameters->GetValueSerializedString(FName(Name));
	return Text.HasValue() ? Text.GetValue() : FString();
}

FString GetInstanceParamText(const UPCGGraphInstance* Instance, const FString& Name)
{
	FString Text = GetRawParamText(Instance, Name).TrimStartAndEnd();
	Text.RemoveFromStart(TEXT("\""));
	Text.RemoveFromEnd(TEXT("\""));
	return Text.Equals(TEXT("None"), ESearchCase::IgnoreCase) ? FString() : Text;
}

bool SetGraphInstanceParams(UPCGGraphInstance* Instance, const TSharedPtr<FJsonObject>& Params)
{
	if (!Instance)
	{
		return false;
	}
	const TSharedPtr<FJsonObject> Values = Params.IsValid() ? Params : MakeShared<FJsonObject>();
	// A refused write puts back what was not overridden, so the parameter keeps following the graph.
	TArray<const FProperty*> NewlyOverridden;
	if (const FInstancedPropertyBag* Parameters = Instance->GetUserParametersStruct())
	{
		for (const auto& Value : Values->Values)
		{
			if (const FPropertyBagPropertyDesc* Desc = Parameters->FindPropertyDescByName(FName(Value.Key)))
			{
				if (!Instance->IsPropertyOverridden(Desc->CachedProperty))
				{
					NewlyOverridden.Add(Desc->CachedProperty);
				}
				Instance->UpdatePropertyOverride(Desc->CachedProperty, true);
			}
		}
	}
	TSharedPtr<FJsonObject> Overrides = MakeShared<FJsonObject>();
	Overrides->SetObjectField(TEXT("Parameters"), Values);
	TSharedPtr<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetObjectField(TEXT("ParametersOverrides"), Overrides);
	FString Text;
	FJsonSerializer::Serialize(Root.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	if (UToolsetLibrary::SetObjectProperties(Instance, Text, EBypassContainerCheck::Bypass))
	{
		return true;
	}
	for (const FProperty* Property : NewlyOverridden)
	{
		Instance->UpdatePropertyOverride(Property, false);
	}
	return false;
}

bool SetShapeGrammarParam(UPCGGraphInstance* Instance, const FString& ObjectPath)
{
	if (!Instance)
	{
		return false;
	}
	Instance->Modify();
	TSharedPtr<FJsonObject> Params = MakeShared<FJsonObject>();
	Params->SetStringField(TEXT("ShapeGrammarDefinition"), ObjectPath);
	if (SetGraphInstanceParams(Instance, Params))
	{
		return true;
	}
	// Some graphs hold the definition as a hard reference, which the library takes only as a
	// reference record.
	Instance->Modify();
	TSharedPtr<FJsonObject> Reference = MakeShared<FJsonObject>();
	Reference->SetStringField(TEXT("refPath"), ObjectPath);
	Params->SetObjectField(TEXT("ShapeGrammarDefinition"), Reference);
	return SetGraphInstanceParams(Instance, Params);
}

bool GraphHasKitSlots(const UPCGGraph* Graph, int32 Depth)
{
	if (!Graph)
	{
		return false;
	}
	for (const UPCGNode* Node : Graph->GetNodes())
	{
		const UPCGSubgraphSettings* Settings = Node ? Cast<UPCGSubgraphSettings>(Node->GetSettings()) : nullptr;
		const UPCGGraphInstance* Instance = Settings ? Cast<UPCGGraphInstance>(Settings->GetSubgraphInterface()) : nullptr;
		if (!Instance)
		{
			continue;
		}
		const FString Grammar = GetInstanceParamText(Instance, TEXT("ShapeGrammarDefinition"));
		if (IsBuildingGrammarName(Grammar) || IsRoadGrammarName(Grammar))
		{
			return true;
		}
		if (IsVegetationName(GetRawParamText(Instance, TEXT("Assets"))) || IsSpawnAssetsInstance(Instance))
		{
			return true;
		}
		const UPCGGraph* Subgraph = Instance->GetGraph();
		if (Subgraph && Depth < DeepestSlotLevel && !Subgraph->GetPathName().StartsWith(PrimitivesLibrary, ESearchCase::IgnoreCase) &&
			GraphHasKitSlots(Subgraph, Depth + 1))
		{
			return true;
		}
	}
	return false;
}

UPCGNode* AddSubgraphNode(
	UPCGGraph* Graph, const FString& SubgraphPath, const FString& Title, int32 PositionX, int32 PositionY, const TSharedPtr<FJsonObject>& Params)
{
	UPCGGraph* Subgraph = Cast<UPCGGraph>(StaticLoadObject(UPCGGraph::StaticClass(), nullptr, *SubgraphPath, nullptr, LOAD_NoWarn | LOAD_Quiet));
	if (!Graph || !Subgraph)
	{
		return nullptr;
	}
	UPCGSettings* Settings = nullptr;
	UPCGNode* Node = Graph->AddNodeOfType(UPCGSubgraphSettings::StaticClass(), Settings);
	UPCGSubgraphSettings* SubgraphSettings = Cast<UPCGSubgraphSettings>(Settings);
	if (!Node || !SubgraphSettings)
	{
		return nullptr;
	}
	SubgraphSettings->SetSubgraph(Subgraph);
	Node->NodeTitle = FName(Title);
	Node->PositionX = PositionX;
	Node->PositionY = PositionY;
	if (UPCGGraphInstance* Instance = Cast<UPCGGraphInstance>(SubgraphSettings->GetSubgraphInterface()))
	{
		SetGraphInstanceParams(Instance, Params);
	}
	return Node;
}

TArray<TSharedPtr<FJsonValue>> KitMeshPaths(const TArray<const FKitMesh*>& Meshes)
{
	TArray<TSharedPtr<FJsonValue>> Paths;
	for (const FKitMesh* Mesh : Meshes)
	{
		Paths.Add(MakeShared<FJsonValueString>(Mesh->Path));
	}
	return Paths;
}
