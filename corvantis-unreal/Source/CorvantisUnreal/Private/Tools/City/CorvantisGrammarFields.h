#pragma once

#include "CoreMinimal.h"
#include "City/CorvantisCityKit.h"
#include "Dom/JsonObject.h"

class UObject;
struct FKitMesh;

// The authored names of the object's Blueprint fields (its class's own first, then its bases'), at
// most 40, joined by ", " for messages; "(none)" when it has none.
FString ListBlueprintFields(const UObject* Object);

// The module description of one kit piece under a grammar symbol: its mesh, its size along its
// longer horizontal side and the axis the module runs along.
TSharedPtr<FJsonObject> MakeModuleInfo(const FKitMesh& Mesh, const FString& Symbol, bool bScalable);

// The record a rule asset's "rule" field holds: the rule text, its modules and neutral placement.
TSharedPtr<FJsonObject> MakeRuleRecord(const FString& RuleText, const TArray<TSharedPtr<FJsonValue>>& Modules);
