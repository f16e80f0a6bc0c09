#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Templates/Function.h"
#include "Tools/CorvantisToolResult.h"

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// Reads its own arguments from the call's arguments object (never null) and answers; runs on the game thread.
using FCorvantisToolHandler = TFunction<FCorvantisToolResult(const TSharedPtr<FJsonObject>& Arguments)>;

// The core declares every tool, so that tools/list is the same whichever modules are loaded. A tool
// whose handler needs another module (PCG) is declared without one, naming the engine plug-in it
// needs; that module lends the handler when it starts and takes it back when it shuts down. While
// nothing is lent the tool fails with the code "unavailable" and a text that names the plug-in to
// enable ("build_pcg_city needs the PCG plug-in: enable PCG in Edit > Plugins and restart the editor.").
// Both run on the game thread, where every tool call runs: a module never goes while its handler runs.

// Lends Handler to the declared tool ToolName (any case) on behalf of the module Owner. False, lending
// nothing, when no tool has that name, when the tool has a handler of its own or one lent already,
// or when Handler is empty; the refusal is logged.
CORVANTISUNREAL_API bool LendToolHandler(FName Owner, const FString& ToolName, FCorvantisToolHandler Handler);
// Takes back every handler Owner lent; their tools say again which plug-in they need.
CORVANTISUNREAL_API void TakeBackToolHandlers(FName Owner);
