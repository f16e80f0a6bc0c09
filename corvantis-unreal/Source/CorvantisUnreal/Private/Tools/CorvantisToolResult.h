#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

// A new tool result with, in this order, "ok" = false, "code" and "message".
TSharedPtr<FJsonObject> MakeToolError(const FString& Code, const FString& Message);
// Sets "ok" to true and returns the same object.
TSharedPtr<FJsonObject> MarkToolOk(const TSharedPtr<FJsonObject>& Result);
// The answer of a tool whose handler is not part of this build: a failure, never a made-up success.
TSharedPtr<FJsonObject> MakeUnavailableResult(const FString& ToolName);
// Appends {"item", "message"} while Errors holds fewer than 10 entries; later ones are dropped, so
// handlers that report how many items failed count them themselves.
void AddItemError(TArray<TSharedPtr<FJsonValue>>& Errors, int32 Item, const FString& Message);
