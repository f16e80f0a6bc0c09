#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

// The editor's manager of every asset compiling in the background (here: static meshes). The editor's
// tick processes it; a caller that needs compiled assets at once finishes them.
class ENGINE_API FAssetCompilingManager
{
public:
	static FAssetCompilingManager& Get();
	int32 GetNumRemainingAssets() const;
	// Blocks until every asset compiling now is compiled.
	void FinishAllCompilation();
	// What the editor's tick does.
	void ProcessAsyncTasks(bool bLimitExecutionTime = false);
};
