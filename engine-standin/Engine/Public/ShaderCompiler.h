#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

// The editor's background compiler of shaders. The stand-in's materials need none, so nothing is
// ever left to compile.
class ENGINE_API FShaderCompilingManager
{
public:
	bool IsCompiling() const { return false; }
	int32 GetNumRemainingJobs() const { return 0; }
	void FinishAllCompilation() {}
};

extern ENGINE_API FShaderCompilingManager* GShaderCompilingManager;
