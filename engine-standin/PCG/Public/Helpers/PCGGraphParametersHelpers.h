#pragma once

#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "UObject/SoftObjectPtr.h"

class UEnum;
class UObject;
class UPCGGraphInterface;

#ifndef PCG_API
#define PCG_API DLLEXPORT
#endif

// The engine's library of graph parameter writes, one per value type. A write that does not fit the
// parameter (no such name, another type) changes nothing and says so only in the log, as the
// engine's does. The stand-in offers the writes the plug-in uses.
class PCG_API UPCGGraphParametersHelpers
{
public:
	static void SetFloatParameter(UPCGGraphInterface* GraphInterface, const FName Name, const float Value);
	static void SetDoubleParameter(UPCGGraphInterface* GraphInterface, const FName Name, const double Value);
	static void SetBoolParameter(UPCGGraphInterface* GraphInterface, const FName Name, const bool bValue);
	static void SetByteParameter(UPCGGraphInterface* GraphInterface, const FName Name, const uint8 Value);
	static void SetInt32Parameter(UPCGGraphInterface* GraphInterface, const FName Name, const int32 Value);
	static void SetInt64Parameter(UPCGGraphInterface* GraphInterface, const FName Name, const int64 Value);
	static void SetNameParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FName Value);
	static void SetStringParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FString Value);
	static void SetEnumParameter(UPCGGraphInterface* GraphInterface, const FName Name, const uint8 Value, const UEnum* Enum);
	static void SetSoftObjectParameter(UPCGGraphInterface* GraphInterface, const FName Name, const TSoftObjectPtr<UObject>& Value);
	static void SetObjectParameter(UPCGGraphInterface* GraphInterface, const FName Name, UObject* Value);
	static void SetVectorParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FVector& Value);
	static void SetRotatorParameter(UPCGGraphInterface* GraphInterface, const FName Name, const FRotator& Value);

private:
	template <typename FWrite>
	static void Write(UPCGGraphInterface* GraphInterface, const FName Name, FWrite&& Write);
};
