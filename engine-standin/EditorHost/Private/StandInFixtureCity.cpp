#include "StandInFixtureCity.h"

#include "ActorFactories/ActorFactory.h"
#include "Builders/CubeBuilder.h"
#include "Components/SplineComponent.h"
#include "Dom/JsonValue.h"
#include "Engine/Blueprint.h"
#include "Engine/StaticMesh.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/BlueprintDataClasses.h"
#include "ToolsetLibrary.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"
#include "PCGSubgraph.h"
#include "PCGVolume.h"
#include "Misc/PackageName.h"
#include "UObject/UObjectGlobals.h"

#include <memory>
#include <vector>

AActor* UE::StandIn::SpawnFixturePcgVolume(UWorld* World, const FJsonObject& Entry, ULevel* Level, const FTransform& Transform, const FString& ObjectName)
{
	FActorSpawnParameters Params;
	Params.OverrideLevel = Level;
	Params.Name = ObjectName.IsEmpty() ? FName() : FName(ObjectName);
	APCGVolume* Volume = Cast<APCGVolume>(World->SpawnActor(APCGVolume::StaticClass(), &Transform, Params));
	if (!Volume)
		return nullptr;
	// A volume placed in the editor gets the editor's default cube, 200 cm a side, from the factory.
	UActorFactory::CreateBrushForVolumeActor(Volume, NewObject<UCubeBuilder>());
	FString GraphPath;
	if (Entry.TryGetStringField(TEXT("graph"), GraphPath) && !GraphPath.IsEmpty())
	{
		UPCGGraph* Graph = Cast<UPCGGraph>(UE::StandIn::FindAsset(GraphPath));
		if (!Graph)
		{
			FString Package = GraphPath, Name = GraphPath;
			GraphPath.Split(TEXT("."), &Package, &Name, ESearchCase::CaseSensitive, ESearchDir::FromEnd);
			Graph = Cast<UPCGGraph>(UPCGGraph::StaticClass()->CreateInstance());
			Graph->StandInSetName(Name);
			Graph->StandInSetPackageName(Package);
			UE::StandIn::RegisterAsset(Graph);
		}
		Volume->PCGComponent->StandInSetGraph(Graph);
	}
	bool bGenerating = false;
	Entry.TryGetBoolField(TEXT("generating"), bGenerating);
	Volume->PCGComponent->StandInSetGenerating(bGenerating);
	bool bPartitioned = false;
	Entry.TryGetBoolField(TEXT("partitioned"), bPartitioned);
	Volume->PCGComponent->SetIsPartitioned(bPartitioned);
	int32 Ticks = 30, StepTicks = 30, Cells = 2;
	Entry.TryGetNumberField(TEXT("generation_ticks"), Ticks);
	Entry.TryGetNumberField(TEXT("partition_step_ticks"), StepTicks);
	Entry.TryGetNumberField(TEXT("partition_cells"), Cells);
	Volume->PCGComponent->StandInSetGenerationTicks(Ticks, StepTicks);
	Volume->PCGComponent->StandInSetPartitionCells(Cells);
	FString HeldUntil;
	Entry.TryGetStringField(TEXT("partition_held_until"), HeldUntil);
	Volume->PCGComponent->StandInHoldLaterCellsUntil(HeldUntil);
	return Volume;
}

namespace
{
// A fixture value as the elements of a bag value: a text, number or bool is one, an array many.
TArray<FString> FixtureValueItems(const TSharedPtr<FJsonValue>& Value)
{
	TArray<FString> Items;
	if (!Value.IsValid())
		return Items;
	if (Value->Type == EJson::Array)
	{
		for (const TSharedPtr<FJsonValue>& Element : Value->AsArray())
			Items.Append(FixtureValueItems(Element));
		return Items;
	}
	if (Value->Type == EJson::Boolean)
		Items.Add(Value->AsBool() ? TEXT("true") : TEXT("false"));
	else if (Value->Type == EJson::Number)
		Items.Add(FString::SanitizeFloat(Value->AsNumber(), 0));
	else
		Items.Add(Value->AsString());
	return Items;
}

// A fixture's enumerations live as long as the process, as loaded enumerations do.
const UEnum* KeepFixtureEnum(UEnum* Enum)
{
	static std::vector<std::unique_ptr<UEnum>>* Kept = new std::vector<std::unique_ptr<UEnum>>();
	Kept->emplace_back(Enum);
	return Enum;
}

// The engine's core structure of that name, or none.
const UObject* FixtureStruct(const FString& Name)
{
	if (Name == TEXT("Vector"))
		return TBaseStructure<FVector>::Get();
	if (Name == TEXT("Vector2D"))
		return TBaseStructure<FVector2D>::Get();
	if (Name == TEXT("Rotator"))
		return TBaseStructure<FRotator>::Get();
	return nullptr;
}

// "parameters": [{"name", "type" (the engine's value type number), "container" ("array" or "set"),
// "enum" (entry names; "enum_name" names the enumeration, else "E<name>"), "struct" ("Vector",
// "Vector2D" or "Rotator"), "tooltip", "value"}].
void AddFixtureParameters(FInstancedPropertyBag& Bag, const FJsonObject& Entry)
{
	const TArray<TSharedPtr<FJsonValue>>* Parameters = nullptr;
	if (!Entry.TryGetArrayField(TEXT("parameters"), Parameters))
		return;
	for (const TSharedPtr<FJsonValue>& Value : *Parameters)
	{
		const TSharedPtr<FJsonObject> Spec = Value->AsObject();
		if (!Spec.IsValid())
			continue;
		const FName Name(Spec->GetStringField(TEXT("name")));
		int32 Type = 0;
		Spec->TryGetNumberField(TEXT("type"), Type);
		FString Container;
		Spec->TryGetStringField(TEXT("container"), Container);
		Bag.AddContainerProperty(Name,
			Container == TEXT("array")     ? EPropertyBagContainerType::Array
				: Container == TEXT("set") ? EPropertyBagContainerType::Set
										   : EPropertyBagContainerType::None,
			(EPropertyBagPropertyType)Type);
		const TArray<TSharedPtr<FJsonValue>>* Enumerators = nullptr;
		if (Spec->TryGetArrayField(TEXT("enum"), Enumerators))
		{
			FString EnumName = TEXT("E") + Name.ToString();
			Spec->TryGetStringField(TEXT("enum_name"), EnumName);
			Bag.StandInSetValueTypeObject(Name, KeepFixtureEnum(UE::StandIn::NewEnum(EnumName, FixtureValueItems(MakeShared<FJsonValueArray>(*Enumerators)))));
		}
		FString Struct;
		if (Spec->TryGetStringField(TEXT("struct"), Struct))
			Bag.StandInSetValueTypeObject(Name, FixtureStruct(Struct));
		FString ToolTip;
		if (Spec->TryGetStringField(TEXT("tooltip"), ToolTip))
			Bag.StandInSetMetaData(Name, FName(TEXT("ToolTip")), ToolTip);
		if (Spec->HasField(TEXT("value")))
			Bag.StandInSetValueItems(Name, FixtureValueItems(Spec->TryGetField(TEXT("value"))));
	}
}

// "params" of a subgraph node: values its instance overrides.
void SetFixtureOverrides(UPCGGraphInstance& Instance, const FJsonObject& Spec)
{
	const TSharedPtr<FJsonObject>* Params = nullptr;
	if (!Spec.TryGetObjectField(TEXT("params"), Params))
		return;
	for (const auto& Param : (*Params)->Values)
	{
		const FPropertyBagPropertyDesc* Desc = Instance.ParametersOverrides.Parameters.FindPropertyDescByName(FName(Param.Key));
		if (Desc && Instance.ParametersOverrides.Parameters.StandInSetValueItems(Desc->Name, FixtureValueItems(Param.Value)) == EPropertyBagResult::Success)
			Instance.UpdatePropertyOverride(Desc->CachedProperty, true);
	}
}
} // namespace

UObject* UE::StandIn::MakeFixturePcgGraph(const FJsonObject& Entry)
{
	UPCGGraph* Graph = Cast<UPCGGraph>(UPCGGraph::StaticClass()->CreateInstance());
	AddFixtureParameters(Graph->StandInGetUserParameters(), Entry);
	const TArray<TSharedPtr<FJsonValue>>* Nodes = nullptr;
	if (!Entry.TryGetArrayField(TEXT("nodes"), Nodes))
		return Graph;
	for (const TSharedPtr<FJsonValue>& Value : *Nodes)
	{
		const TSharedPtr<FJsonObject> Spec = Value->AsObject();
		if (!Spec.IsValid())
			continue;
		FString SubgraphPath;
		const bool bSubgraph = Spec->TryGetStringField(TEXT("subgraph"), SubgraphPath);
		UPCGSettings* Settings = nullptr;
		UPCGNode* Node = Graph->AddNodeOfType(bSubgraph ? UPCGSubgraphSettings::StaticClass() : UPCGSettings::StaticClass(), Settings);
		FString Title;
		Spec->TryGetStringField(TEXT("title"), Title);
		Node->NodeTitle = FName(Title);
		const TArray<TSharedPtr<FJsonValue>>* Position = nullptr;
		if (Spec->TryGetArrayField(TEXT("position"), Position) && Position->Num() == 2)
		{
			Node->PositionX = (int32)(*Position)[0]->AsNumber();
			Node->PositionY = (int32)(*Position)[1]->AsNumber();
		}
		Spec->TryGetBoolField(TEXT("enabled"), Settings->bEnabled);
		TArray<FName> Pins[2] = {{FName(TEXT("In"))}, {FName(TEXT("Out"))}};
		const TCHAR* PinKeys[2] = {TEXT("inputs"), TEXT("outputs")};
		for (int32 Side = 0; Side < 2; ++Side)
		{
			const TArray<TSharedPtr<FJsonValue>>* Labels = nullptr;
			if (Spec->TryGetArrayField(PinKeys[Side], Labels))
			{
				Pins[Side].Reset();
				for (const TSharedPtr<FJsonValue>& Label : *Labels)
					Pins[Side].Add(FName(Label->AsString()));
			}
		}
		Graph->StandInSetPins(Node, Pins[0], Pins[1]);
		if (bSubgraph)
		{
			FString Package = SubgraphPath, Name;
			if (!SubgraphPath.Split(TEXT("."), &Package, &Name))
				Name = FPackageName::GetShortName(SubgraphPath);
			UPCGSubgraphSettings* Subgraph = Cast<UPCGSubgraphSettings>(Settings);
			Subgraph->SetSubgraph(Cast<UPCGGraphInterface>(UE::StandIn::FindAsset(Package + TEXT(".") + Name)));
			SetFixtureOverrides(*Subgraph->SubgraphInstance, *Spec);
		}
	}
	const TArray<TSharedPtr<FJsonValue>>* Edges = nullptr;
	if (Entry.TryGetArrayField(TEXT("edges"), Edges))
	{
		const TArray<TObjectPtr<UPCGNode>>& Added = Graph->GetNodes();
		for (const TSharedPtr<FJsonValue>& Value : *Edges)
		{
			const TArray<TSharedPtr<FJsonValue>>& Edge = Value->AsArray();
			if (Edge.Num() != 4)
				continue;
			const int32 From = (int32)Edge[0]->AsNumber(), To = (int32)Edge[2]->AsNumber();
			if (Added.IsValidIndex(From) && Added.IsValidIndex(To))
				Graph->AddEdge(Added[From], FName(Edge[1]->AsString()), Added[To], FName(Edge[3]->AsString()));
		}
	}
	return Graph;
}

void UE::StandIn::AddFixtureSpline(AActor* Actor, const FJsonObject& Entry)
{
	const TSharedPtr<FJsonObject>* Spline = nullptr;
	if (!Actor || !Entry.TryGetObjectField(TEXT("spline"), Spline))
		return;
	TArray<FVector> Points;
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	if ((*Spline)->TryGetArrayField(TEXT("points"), Items))
	{
		for (const TSharedPtr<FJsonValue>& Item : *Items)
		{
			const TArray<TSharedPtr<FJsonValue>>& P = Item->AsArray();
			Points.Add(FVector(P.Num() > 0 ? P[0]->AsNumber() : 0.0, P.Num() > 1 ? P[1]->AsNumber() : 0.0, P.Num() > 2 ? P[2]->AsNumber() : 0.0));
		}
	}
	USplineComponent* Component = NewObject<USplineComponent>(Actor, FName(TEXT("Spline")), RF_Transactional);
	Actor->SetRootComponent(Component);
	Actor->AddInstanceComponent(Component);
	Component->RegisterComponent();
	if (Points.Num() > 0)
		Component->SetWorldLocation(Points[0]);
	Component->SetSplinePoints(Points, ESplineCoordinateSpace::World, false);
	bool bLinear = false;
	(*Spline)->TryGetBoolField(TEXT("linear"), bLinear);
	for (int32 Index = 0; bLinear && Index < Points.Num(); ++Index)
		Component->SetSplinePointType(Index, ESplinePointType::Linear, false);
	bool bClosed = false;
	(*Spline)->TryGetBoolField(TEXT("closed"), bClosed);
	Component->SetClosedLoop(bClosed, false);
	Component->UpdateSpline();
}

namespace
{
using UE::StandIn::FBlueprintFieldDecl;
using UE::StandIn::FBlueprintStructDecl;
using FStructs = TMap<FString, std::shared_ptr<const FBlueprintStructDecl>>;

bool ReadFieldDecls(const FJsonObject& Owner, const FStructs& Structs, TArray<FBlueprintFieldDecl>& OutFields, FString& OutError)
{
	const TArray<TSharedPtr<FJsonValue>>* Fields = nullptr;
	if (!Owner.TryGetArrayField(TEXT("fields"), Fields))
		return true;
	for (const TSharedPtr<FJsonValue>& Value : *Fields)
	{
		const TSharedPtr<FJsonObject> Spec = Value->AsObject();
		if (!Spec.IsValid())
			continue;
		FBlueprintFieldDecl Field;
		Spec->TryGetStringField(TEXT("name"), Field.DisplayName);
		Spec->TryGetStringField(TEXT("internal"), Field.InternalName);
		Spec->TryGetBoolField(TEXT("array"), Field.bArray);
		FString Type;
		Spec->TryGetStringField(TEXT("type"), Type);
		static const TMap<FString, EStandInPropertyType> Kinds = {{TEXT("bool"), EStandInPropertyType::Bool},
			{TEXT("int"), EStandInPropertyType::Int32},
			{TEXT("float"), EStandInPropertyType::Float},
			{TEXT("double"), EStandInPropertyType::Double},
			{TEXT("string"), EStandInPropertyType::String},
			{TEXT("object"), EStandInPropertyType::Object},
			{TEXT("enum"), EStandInPropertyType::Enum},
			{TEXT("struct"), EStandInPropertyType::Struct},
			{TEXT("vector"), EStandInPropertyType::Struct},
			{TEXT("color"), EStandInPropertyType::Struct}};
		const EStandInPropertyType* Kind = Kinds.Find(Type);
		if (!Kind)
		{
			OutError = FString::Printf(TEXT("field %s has an unknown type %s"), *Field.DisplayName, *Type);
			return false;
		}
		Field.Type = *Kind;
		if (Type == TEXT("vector"))
			Field.Struct = UE::StandIn::GetVectorStructDecl();
		else if (Type == TEXT("color"))
			Field.Struct = UE::StandIn::GetLinearColorStructDecl();
		else if (Type == TEXT("struct"))
		{
			const std::shared_ptr<const FBlueprintStructDecl>* Struct = Structs.Find(Spec->GetStringField(TEXT("struct")));
			if (!Struct)
			{
				OutError = FString::Printf(TEXT("field %s names a structure not declared before it"), *Field.DisplayName);
				return false;
			}
			Field.Struct = *Struct;
		}
		FString ClassPath;
		if (Spec->TryGetStringField(TEXT("class"), ClassPath))
		{
			Field.ObjectClass = ClassPath == TEXT("StaticMesh") ? UStaticMesh::StaticClass()
																: StaticLoadClass(UObject::StaticClass(), nullptr, *ClassPath, nullptr, LOAD_Quiet);
			if (!Field.ObjectClass)
			{
				OutError = FString::Printf(TEXT("field %s refers to a class %s that is not loaded"), *Field.DisplayName, *ClassPath);
				return false;
			}
		}
		const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
		if (Spec->TryGetArrayField(TEXT("entries"), Entries))
		{
			for (const TSharedPtr<FJsonValue>& Entry : *Entries)
				Field.EnumEntries.Add(Entry->AsString());
		}
		OutFields.Add(MoveTemp(Field));
	}
	return true;
}
} // namespace

UObject* UE::StandIn::MakeFixtureBlueprintDataClass(const FJsonObject& Entry, const FString& Package, const FString& Name, FString& OutError)
{
	FStructs Structs;
	const TArray<TSharedPtr<FJsonValue>>* StructList = nullptr;
	if (Entry.TryGetArrayField(TEXT("structs"), StructList))
	{
		for (const TSharedPtr<FJsonValue>& Value : *StructList)
		{
			const TSharedPtr<FJsonObject> Spec = Value->AsObject();
			if (!Spec.IsValid())
				continue;
			auto Struct = std::make_shared<FBlueprintStructDecl>();
			Spec->TryGetStringField(TEXT("name"), Struct->Name);
			if (!ReadFieldDecls(*Spec, Structs, Struct->Fields, OutError))
				return nullptr;
			Structs.Add(Struct->Name, Struct);
		}
	}
	TArray<FBlueprintFieldDecl> Fields;
	if (!ReadFieldDecls(Entry, Structs, Fields, OutError))
		return nullptr;
	FString ParentPath;
	UClass* Parent = Entry.TryGetStringField(TEXT("parent"), ParentPath) ? StaticLoadClass(UDataAsset::StaticClass(), nullptr, *ParentPath, nullptr, LOAD_Quiet)
																		 : UDataAsset::StaticClass();
	UBlueprintGeneratedClass* Class = DeclareBlueprintDataClass(Package + TEXT(".") + Name + TEXT("_C"), Parent, Fields, OutError);
	if (!Class)
		return nullptr;
	UBlueprint* Blueprint = Cast<UBlueprint>(UBlueprint::StaticClass()->CreateInstance());
	Blueprint->GeneratedClass = Class;
	return Blueprint;
}

UObject* UE::StandIn::MakeFixtureDataAsset(const FString& ClassPath, FString& OutError)
{
	UClass* Class = StaticLoadClass(UDataAsset::StaticClass(), nullptr, *ClassPath, nullptr, LOAD_Quiet);
	UObject* Object = Class ? Class->CreateInstance() : nullptr;
	if (!Object)
		OutError = FString::Printf(TEXT("asset class %s is not a data asset class declared before it"), *ClassPath);
	return Object;
}

bool UE::StandIn::SetFixtureProperties(UObject* Object, const FJsonObject& Entry, FString& OutError)
{
	const TSharedPtr<FJsonObject>* Values = nullptr;
	if (!Entry.TryGetObjectField(TEXT("properties"), Values))
		return true;
	// The toolset takes top-level fields by internal name: a shown name is turned into it first.
	TSharedPtr<FJsonObject> ByInternalName = MakeShared<FJsonObject>();
	for (const auto& Value : (*Values)->Values)
	{
		FString Internal = Value.Key;
		for (TFieldIterator<FProperty> It(Object->GetClass()); It; ++It)
		{
			if (It->GetMetaData(TEXT("DisplayName")).Equals(Value.Key, ESearchCase::IgnoreCase))
				Internal = It->GetName();
		}
		ByInternalName->SetField(Internal, Value.Value);
	}
	FString Text;
	FJsonSerializer::Serialize(ByInternalName.ToSharedRef(), TJsonWriterFactory<>::Create(&Text));
	if (!UToolsetLibrary::SetObjectProperties(Object, Text, EBypassContainerCheck::Bypass))
	{
		OutError = FString::Printf(TEXT("the properties of %s do not fit its class"), *Object->GetPathName());
		return false;
	}
	Object->GetPackage()->SetDirtyFlag(false);
	return true;
}
