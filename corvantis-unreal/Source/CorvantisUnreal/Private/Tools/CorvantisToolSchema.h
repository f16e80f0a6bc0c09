#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

// Argument name -> property object, in the order the schema lists them. A set may be copied and
// extended for another tool.
using FToolProperties = TMap<FString, TSharedPtr<FJsonValue>>;

TSharedPtr<FJsonValue> MakeToolEntry(const FString& Name, const FString& Description, const TSharedPtr<FJsonObject>& InputSchema);
// "required" is written only when at least one argument is required.
TSharedPtr<FJsonObject> MakeInputSchema(const FToolProperties& Properties, const TArray<TSharedPtr<FJsonValue>>& Required);
TArray<TSharedPtr<FJsonValue>> MakeRequiredList(const TArray<FString>& Names);

TSharedPtr<FJsonValue> StringProp(const FString& Description);
TSharedPtr<FJsonValue> NumberProp(const FString& Description);
TSharedPtr<FJsonValue> BoolProp(const FString& Description);
TSharedPtr<FJsonValue> EnumProp(const FString& Description, const TArray<FString>& Allowed);
TSharedPtr<FJsonValue> StringArrayProp(const FString& Description);
TSharedPtr<FJsonValue> NumberArrayProp(const FString& Description);
TSharedPtr<FJsonValue> MapProp(const FString& Description);
TSharedPtr<FJsonValue> ObjectProp(const FString& Description, const FToolProperties& Properties);
TSharedPtr<FJsonValue> ObjectArrayProp(const FString& Description, const FToolProperties& ItemProperties);

// Sets {HintKey: true} as the "annotations" of every entry named ToolName (ignoring case),
// replacing what it had; a name that matches nothing changes nothing.
void AddToolAnnotations(TArray<TSharedPtr<FJsonValue>>& Tools, const FString& ToolName, const FString& HintKey);

// Appends one tool entry built from a property set and its required names.
void AddTool(TArray<TSharedPtr<FJsonValue>>& Tools, const FString& Name, const FString& Description, const FToolProperties& Properties,
	const TArray<FString>& Required = {});
