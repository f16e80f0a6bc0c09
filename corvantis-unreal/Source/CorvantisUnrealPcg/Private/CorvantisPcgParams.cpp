#include "CorvantisPcgParams.h"

#include "CorvantisGraphParams.h"
#include "City/CorvantisPcgJobs.h"
#include "CorvantisPcgVolumes.h"
#include "GameFramework/Actor.h"
#include "Helpers/PCGGraphParametersHelpers.h"
#include "Math/Rotator.h"
#include "PCGComponent.h"
#include "PCGGraph.h"
#include "ScopedTransaction.h"
#include "StructUtils/PropertyBag.h"
#include "Tools/CorvantisToolArgs.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <limits>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
using EParamType = EPropertyBagPropertyType;

const TCHAR* const ListNotAccepted = TEXT("the list was not accepted: check every item is an existing asset path of the expected type");

// Why a value was not written, or empty once it was.
using FParamWrite = FString;

FString ExpectedValue(const FString& TypeName)
{
	return FString::Printf(TEXT("expected a %s value"), *TypeName);
}

// The engine's per-type writes answer nothing: each is called only for a parameter of its own type,
// with a value that fits it, so a call is a write.
const FParamWrite ParamWritten;

template <typename FSetter, typename T>
FParamWrite WriteParam(FSetter Setter, UPCGGraphInterface& Graph, const FName Name, const T& Value)
{
	Setter(&Graph, Name, Value);
	return ParamWritten;
}

// Doubles at or beyond the type's limits give the limit: a plain cast of such a value is undefined.
int32 SaturateToInt32(double Value)
{
	if (Value >= 2147483647.0)
	{
		return std::numeric_limits<int32>::max();
	}
	return Value <= -2147483648.0 ? std::numeric_limits<int32>::min() : (int32)Value;
}

int64 SaturateToInt64(double Value)
{
	if (Value >= 9223372036854775808.0)
	{
		return std::numeric_limits<int64>::max();
	}
	return Value <= -9223372036854775808.0 ? std::numeric_limits<int64>::min() : (int64)Value;
}

float SaturateToFloat(double Value)
{
	const double Largest = (double)std::numeric_limits<float>::max();
	return (float)FMath::Clamp(Value, -Largest, Largest);
}

const FPropertyBagPropertyDesc* FindParamDesc(const FInstancedPropertyBag* Bag, const FString& Key)
{
	const UPropertyBag* Layout = Bag ? Bag->GetPropertyBagStruct() : nullptr;
	if (!Layout)
	{
		return nullptr;
	}
	for (const FPropertyBagPropertyDesc& Desc : Layout->GetPropertyDescs())
	{
		if (Desc.Name.ToString().Equals(Key, ESearchCase::IgnoreCase))
		{
			return Bag->FindPropertyDescByName(Desc.Name);
		}
	}
	return nullptr;
}

// The components of a vector or rotator, by position from an array or by field from an object;
// false when one is missing or not a finite number.
bool ReadComponents(const TSharedPtr<FJsonValue>& Value, const TArray<const TCHAR*>& Fields, TArray<double>& Out)
{
	Out.Reset();
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	const TSharedPtr<FJsonObject>* Object = nullptr;
	if (Value->TryGetArray(Items))
	{
		if (Items->Num() != Fields.Num())
		{
			return false;
		}
	}
	else if (!Value->TryGetObject(Object))
	{
		return false;
	}
	for (int32 Index = 0; Index < Fields.Num(); ++Index)
	{
		const TSharedPtr<FJsonValue> Item = Items ? (*Items)[Index] : (*Object)->TryGetField(Fields[Index]);
		double Number = 0.0;
		if (!Item.IsValid() || Item->Type != EJson::Number || !Item->TryGetNumber(Number) || !std::isfinite(Number))
		{
			return false;
		}
		Out.Add(Number);
	}
	return true;
}

// A text that becomes a name or an object path: the engine stops the editor on a name this long.
bool ReadNameText(const TSharedPtr<FJsonValue>& Value, FString& OutText)
{
	return Value->TryGetString(OutText) && FitsInAName(OutText);
}

FParamWrite WriteStructParam(UPCGGraphInterface& Graph, const FPropertyBagPropertyDesc& Desc, const TSharedPtr<FJsonValue>& Value, const FString& TypeName)
{
	const FString Refused = FString::Printf(TEXT("expected %s as [x, y, z] (or the struct's fields); other structs are edited in the graph"), *TypeName);
	TArray<double> Parts;
	if (Desc.ValueTypeObject && Desc.ValueTypeObject == TBaseStructure<FVector>::Get())
	{
		return ReadComponents(Value, {TEXT("x"), TEXT("y"), TEXT("z")}, Parts)
			? WriteParam(&UPCGGraphParametersHelpers::SetVectorParameter, Graph, Desc.Name, FVector(Parts[0], Parts[1], Parts[2]))
			: Refused;
	}
	if (Desc.ValueTypeObject && Desc.ValueTypeObject == TBaseStructure<FVector2D>::Get())
	{
		// The parameter helpers have no setter of a 2D vector: it is written as the struct's fields
		// through the toolset library, the route the lists take.
		if (!ReadComponents(Value, {TEXT("x"), TEXT("y")}, Parts))
		{
			return Refused;
		}
		TSharedPtr<FJsonObject> Fields = MakeShared<FJsonObject>();
		Fields->SetNumberField(TEXT("X"), Parts[0]);
		Fields->SetNumberField(TEXT("Y"), Parts[1]);
		TSharedPtr<FJsonObject> Param = MakeShared<FJsonObject>();
		Param->SetObjectField(Desc.Name.ToString(), Fields);
		return SetGraphInstanceParams(Cast<UPCGGraphInstance>(&Graph), Param) ? FString() : Refused;
	}
	if (Desc.ValueTypeObject && Desc.ValueTypeObject == TBaseStructure<FRotator>::Get())
	{
		return ReadComponents(Value, {TEXT("pitch"), TEXT("yaw"), TEXT("roll")}, Parts)
			? WriteParam(&UPCGGraphParametersHelpers::SetRotatorParameter, Graph, Desc.Name, FRotator(Parts[0], Parts[1], Parts[2]))
			: Refused;
	}
	return Refused;
}

// An entry of the enum other than its hidden last one, by value; INDEX_NONE when there is none.
int32 FindEnumEntryByValue(const UEnum& Enum, int64 Value)
{
	const int32 Index = Enum.GetIndexByValue(Value);
	return Index != INDEX_NONE && Index < Enum.NumEnums() - 1 ? Index : INDEX_NONE;
}

FParamWrite WriteEnumParam(UPCGGraphInterface& Graph, const FPropertyBagPropertyDesc& Desc, const TSharedPtr<FJsonValue>& Value, const FString& TypeName)
{
	const UEnum* Enum = Cast<UEnum>(Desc.ValueTypeObject);
	if (!Enum)
	{
		return ExpectedValue(TypeName);
	}
	int64 EnumValue = INDEX_NONE;
	FString Text;
	double Number = 0.0;
	if (Value->Type == EJson::String && ReadNameText(Value, Text))
	{
		EnumValue = Enum->GetValueByNameString(Text);
		if (EnumValue == INDEX_NONE)
		{
			EnumValue = Enum->GetValueByNameString(FString::Printf(TEXT("%s::%s"), *Enum->GetName(), *Text));
		}
	}
	else if (Value->TryGetNumber(Number) && std::isfinite(Number))
	{
		EnumValue = SaturateToInt64(std::trunc(Number));
	}
	// Only a value of one of its entries is written, and it is written as one byte.
	if (FindEnumEntryByValue(*Enum, EnumValue) == INDEX_NONE || EnumValue < 0 || EnumValue > 255)
	{
		return ExpectedValue(TypeName);
	}
	UPCGGraphParametersHelpers::SetEnumParameter(&Graph, Desc.Name, (uint8)EnumValue, Enum);
	return ParamWritten;
}

// A whole number held to the parameter's own range, written through the widest integer write: a
// narrower write would cut values the parameter can hold.
FParamWrite WriteWholeNumber(UPCGGraphInterface& Graph, const FName Name, double Whole, int64 Min, int64 Max)
{
	return WriteParam(&UPCGGraphParametersHelpers::SetInt64Parameter, Graph, Name, (int64)FMath::Clamp(Whole, (double)Min, (double)Max));
}

FParamWrite WriteNumberParam(UPCGGraphInterface& Graph, const FPropertyBagPropertyDesc& Desc, double Number, const FString& TypeName)
{
	if (!std::isfinite(Number))
	{
		return ExpectedValue(TypeName);
	}
	switch (Desc.ValueType)
	{
		case EParamType::Byte:
			return WriteParam(&UPCGGraphParametersHelpers::SetByteParameter, Graph, Desc.Name, (uint8)std::trunc(FMath::Clamp(Number, 0.0, 255.0)));
		case EParamType::Int8:
			return WriteWholeNumber(Graph, Desc.Name, std::trunc(Number), -128, 127);
		case EParamType::Int16:
			return WriteWholeNumber(Graph, Desc.Name, std::floor(Number + 0.5), -32768, 32767);
		case EParamType::UInt16:
			return WriteWholeNumber(Graph, Desc.Name, std::floor(Number + 0.5), 0, 65535);
		case EParamType::UInt32:
			return WriteWholeNumber(Graph, Desc.Name, std::floor(Number + 0.5), 0, std::numeric_limits<uint32>::max());
		case EParamType::Int32:
			// Halves go up: 2.5 is 3, -2.5 is -2.
			return WriteParam(&UPCGGraphParametersHelpers::SetInt32Parameter, Graph, Desc.Name, SaturateToInt32(std::floor(Number + 0.5)));
		case EParamType::Int64:
			return WriteParam(&UPCGGraphParametersHelpers::SetInt64Parameter, Graph, Desc.Name, SaturateToInt64(std::trunc(Number)));
		case EParamType::UInt64:
			// The widest write takes a signed value, so that is the top.
			return WriteParam(&UPCGGraphParametersHelpers::SetInt64Parameter, Graph, Desc.Name, SaturateToInt64(std::trunc(FMath::Max(Number, 0.0))));
		case EParamType::Float:
			return WriteParam(&UPCGGraphParametersHelpers::SetFloatParameter, Graph, Desc.Name, SaturateToFloat(Number));
		default:
			return WriteParam(&UPCGGraphParametersHelpers::SetDoubleParameter, Graph, Desc.Name, Number);
	}
}

FParamWrite WriteSingleParam(UPCGGraphInterface& Graph, const FPropertyBagPropertyDesc& Desc, const TSharedPtr<FJsonValue>& Value)
{
	const FString TypeName = PcgParamTypeName(Desc);
	double Number = 0.0;
	FString Text;
	switch (Desc.ValueType)
	{
		case EParamType::Bool:
		{
			bool bValue = false;
			if (Value->TryGetBool(bValue))
			{
				return WriteParam(&UPCGGraphParametersHelpers::SetBoolParameter, Graph, Desc.Name, bValue);
			}
			// NaN compares unequal to 0, so it counts as true.
			return Value->TryGetNumber(Number) ? WriteParam(&UPCGGraphParametersHelpers::SetBoolParameter, Graph, Desc.Name, Number != 0.0)
											   : ExpectedValue(TypeName);
		}
		case EParamType::Byte:
		case EParamType::Int32:
		case EParamType::Int64:
		case EParamType::Float:
		case EParamType::Double:
		case EParamType::Int8:
		case EParamType::Int16:
		case EParamType::UInt16:
		case EParamType::UInt32:
		case EParamType::UInt64:
			return Value->TryGetNumber(Number) ? WriteNumberParam(Graph, Desc, Number, TypeName) : ExpectedValue(TypeName);
		case EParamType::Name:
			if (!ReadNameText(Value, Text))
			{
				return ExpectedValue(TypeName);
			}
			return WriteParam(&UPCGGraphParametersHelpers::SetNameParameter, Graph, Desc.Name, FName(Text));
		case EParamType::String:
			return Value->TryGetString(Text) ? WriteParam(&UPCGGraphParametersHelpers::SetStringParameter, Graph, Desc.Name, Text) : ExpectedValue(TypeName);
		case EParamType::Enum:
			return WriteEnumParam(Graph, Desc, Value, TypeName);
		case EParamType::Struct:
			return WriteStructParam(Graph, Desc, Value, TypeName);
		case EParamType::Object:
		{
			if (!ReadNameText(Value, Text))
			{
				return ExpectedValue(TypeName);
			}
			UObject* Asset = StaticLoadObject(UObject::StaticClass(), nullptr, *Text, nullptr, LOAD_NoWarn | LOAD_Quiet);
			if (!Asset)
			{
				return FString::Printf(TEXT("asset %s not found"), *Text);
			}
			// The write takes only an object of the parameter's class and would refuse another in silence.
			const UClass* Class = Cast<UClass>(Desc.ValueTypeObject);
			return !Class || Asset->GetClass()->IsChildOf(Class) ? WriteParam(&UPCGGraphParametersHelpers::SetObjectParameter, Graph, Desc.Name, Asset)
																 : ExpectedValue(TypeName);
		}
		case EParamType::SoftObject:
			return ReadNameText(Value, Text)
				? WriteParam(&UPCGGraphParametersHelpers::SetSoftObjectParameter, Graph, Desc.Name, TSoftObjectPtr<UObject>(FSoftObjectPath(Text)))
				: ExpectedValue(TypeName);
		default:
			return FString::Printf(TEXT("%s parameters are edited in the graph (Epic MCP, PCG Toolset)"), *TypeName);
	}
}

FParamWrite WriteListParam(UPCGGraphInterface& Graph, const FPropertyBagPropertyDesc& Desc, const TSharedPtr<FJsonValue>& Value)
{
	if (Value->Type != EJson::Array)
	{
		return FString::Printf(TEXT("expected a list (%s), e.g. [\"/Game/Kit/SM_A.SM_A\"]"), *PcgParamTypeName(Desc));
	}
	TSharedPtr<FJsonObject> List = MakeShared<FJsonObject>();
	List->SetField(Desc.Name.ToString(), Value);
	return SetGraphInstanceParams(Cast<UPCGGraphInstance>(&Graph), List) ? FString() : FString(ListNotAccepted);
}

void AddRejected(TArray<TSharedPtr<FJsonValue>>& Rejected, const FString& Name, const FString& Reason)
{
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("name"), Name);
	Entry->SetStringField(TEXT("reason"), Reason);
	Rejected.Add(MakeShared<FJsonValueObject>(Entry));
}
} // namespace

void ApplyGraphParams(UPCGGraphInterface* Graph, const FInstancedPropertyBag* Bag, const TSharedPtr<FJsonObject>& Values,
	TArray<TSharedPtr<FJsonValue>>& OutApplied, TArray<TSharedPtr<FJsonValue>>& OutRejected)
{
	if (!Graph || !Values.IsValid())
	{
		return;
	}
	for (const auto& Member : Values->Values)
	{
		const FPropertyBagPropertyDesc* Desc = FindParamDesc(Bag, Member.Key);
		if (!Desc)
		{
			AddRejected(OutRejected, Member.Key, TEXT("no parameter with that name on this graph (see describe_pcg_graph)"));
			continue;
		}
		// Read before the write: the write may change the bag the description lives in.
		const FString Name = Desc->Name.ToString();
		const FParamWrite Reason = !Member.Value.IsValid() ? ExpectedValue(PcgParamTypeName(*Desc))
			: Desc->ContainerTypes.IsEmpty()               ? WriteSingleParam(*Graph, *Desc, Member.Value)
														   : WriteListParam(*Graph, *Desc, Member.Value);
		if (Reason.IsEmpty())
		{
			OutApplied.Add(MakeShared<FJsonValueString>(Name));
		}
		else
		{
			AddRejected(OutRejected, Member.Key, Reason);
		}
	}
}

FCorvantisToolResult HandleSetPcgParams(const TSharedPtr<FJsonObject>& Args)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const TSharedPtr<FJsonObject>* Params = nullptr;
	if (!Args.IsValid() || !Args->TryGetObjectField(TEXT("params"), Params) || !Params->IsValid() || (*Params)->Values.Num() == 0)
	{
		return MakeToolError(
			CorvantisToolCode::BadArgs, TEXT("params is required: an object { ParameterName: value } with names from describe_pcg_graph or list_pcg_volumes."));
	}
	const FString TooMany = FindOverBatchArg(Args, {TEXT("params")});
	if (!TooMany.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, TooMany);
	}
	AActor* Actor = nullptr;
	FString Message;
	UPCGComponent* Component = ResolvePcgVolume(World, GetStringArgCopy(Args, TEXT("volume")), Actor, Message);
	if (!Component)
	{
		return MakeToolError(CorvantisToolCode::NotFound, Message);
	}
	UPCGGraphInstance* Instance = Component->GetGraphInstance();
	if (!Instance || !Instance->GetGraph())
	{
		return MakeToolError(CorvantisToolCode::NoGraph, TEXT("That PCG volume has no graph."));
	}
	TArray<TSharedPtr<FJsonValue>> Applied;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	{
		FScopedTransaction Transaction(TEXT("Corvantis"), LOCTEXT("SetPcgParams", "Corvantis Set PCG Params"), Component);
		Component->Modify();
		Instance->Modify();
		ApplyGraphParams(Instance, Instance->GetUserParametersStruct(), *Params, Applied, Rejected);
		if (Applied.Num() == 0)
		{
			Transaction.Cancel();
		}
	}
	// Started once the undo step is closed: what the clean-up removes and the generation makes
	// belongs to the job, not to the step that undoes the parameters.
	const bool bRegenerate = Applied.Num() > 0 && GetBoolArg(Args, TEXT("regenerate"), true);
	if (bRegenerate)
	{
		RegeneratePcgComponent(Component);
	}
	TSharedPtr<FJsonObject> Result = VolumeSummaryToJson(Actor, Component);
	Result->SetArrayField(TEXT("applied"), Applied);
	SetCappedListField(*Result, TEXT("rejected"), Rejected);
	if (bRegenerate)
	{
		StartPcgJob(Result, Actor->GetActorLabel(), true);
		Result->SetStringField(TEXT("next"), TEXT("Regenerating in the background: pcg_job_status with this job_id says when it is done."));
	}
	if (Applied.Num() > 0)
	{
		return MarkToolOk(Result);
	}
	// The summary and both lists stay beside the failure: they say what this graph takes.
	Result->SetBoolField(TEXT("ok"), false);
	Result->SetStringField(TEXT("code"), CorvantisToolCode::BadArgs);
	Result->SetStringField(
		TEXT("message"), TEXT("No parameter was changed: see rejected for each reason, and params for the names and types this graph takes."));
	return FCorvantisToolResult::FromJson(Result);
}

#undef LOCTEXT_NAMESPACE
