#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

// A new tool result with, in this order, "ok" = false, "code" and "message".
TSharedPtr<FJsonObject> MakeToolError(const FString& Code, const FString& Message);
// Sets "ok" to true and returns the same object.
TSharedPtr<FJsonObject> MarkToolOk(const TSharedPtr<FJsonObject>& Result);
