#include "Helpers/PCGGraphParametersHelpers.h"

#include "Logging/LogMacros.h"
#include "PCGGraph.h"

DEFINE_LOG_CATEGORY_STATIC(LogPCGGraphParameters, Log, All);

template <typename FWrite>
void UPCGGraphParametersHelpers::Write(UPCGGraphInterface* GraphInterface, const FName Name, FWrite&& Write)
{
	FInstancedPropertyBag* Bag = GraphInterface ? GraphInterface->GetMutableUserParametersStruct() : nullptr;
	const EPropertyBagResult Result = Bag ? Write(*Bag) : EPropertyBagResult::PropertyNotFound;
	if (Result == EPropertyBagResult::Success)
		GraphInterface->StandInOnParameterSet(Name);
	else
		UE_LOG(LogPCGGraphParameters, Error, TEXT("Graph parameter %s was not set."), *Name.ToString());
}

void UPCGGraphParametersHelpers::SetFloatParameter(UPCGGraphInterface* GraphInterface, const FName Name, const float Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueFloat(Name, Value); });
}

void UPCGGraphParametersHelpers::SetDoubleParameter(UPCGGraphInterface* GraphInterface, const FName Name, const double Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueDouble(Name, Value); });
}

void UPCGGraphParametersHelpers::SetBoolParameter(UPCGGraphInterface* GraphInterface, const FName Name, const bool bValue)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueBool(Name, bValue); });
}

void UPCGGraphParametersHelpers::SetByteParameter(UPCGGraphInterface* GraphInterface, const FName Name, const uint8 Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueByte(Name, Value); });
}

void UPCGGraphParametersHelpers::SetInt32Parameter(UPCGGraphInterface* GraphInterface, const FName Name, const int32 Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueInt32(Name, Value); });
}

void UPCGGraphParametersHelpers::SetInt64Parameter(UPCGGraphInterface* GraphInterface, const FName Name, const int64 Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueInt64(Name, Value); });
}

void UPCGGraphParametersHelpers::SetNameParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FName Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueName(Name, Value); });
}

void UPCGGraphParametersHelpers::SetStringParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FString Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueString(Name, Value); });
}

void UPCGGraphParametersHelpers::SetEnumParameter(UPCGGraphInterface* GraphInterface, const FName Name, const uint8 Value, const UEnum* Enum)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueEnum(Name, Value, Enum); });
}

void UPCGGraphParametersHelpers::SetSoftObjectParameter(UPCGGraphInterface* GraphInterface, const FName Name, const TSoftObjectPtr<UObject>& Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueSoftPath(Name, Value.ToSoftObjectPath()); });
}

void UPCGGraphParametersHelpers::SetObjectParameter(UPCGGraphInterface* GraphInterface, const FName Name, UObject* Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueObject(Name, Value); });
}

void UPCGGraphParametersHelpers::SetVectorParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FVector& Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueStruct(Name, Value); });
}

void UPCGGraphParametersHelpers::SetRotatorParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FRotator& Value)
{
	Write(GraphInterface, Name, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueStruct(Name, Value); });
}
