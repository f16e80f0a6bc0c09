#pragma once

#include "CoreMinimal.h"
#include "Tools/CorvantisToolResult.h"

// execute_python: the code run by the editor's Python plug-in inside one undo step.
FCorvantisToolResult HandleExecutePython(const TSharedPtr<FJsonObject>& Arguments);
