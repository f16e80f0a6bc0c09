#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

// The engine's streaming of texture mips. A mesh's textures start streaming when the mesh is first
// loaded and come in over the following streaming ticks (the engine's tick runs one a frame); until
// they are in, what the mesh draws is dark.
struct ENGINE_API IStreamingManager
{
	static IStreamingManager& Get();
	virtual ~IStreamingManager() = default;
	// One streaming update: what is wanted comes one step nearer.
	void Tick(float DeltaTime, bool bProcessEverything = false);
	// How many resources still want to stream in.
	virtual int32 GetNumWantingResources() const;
};
