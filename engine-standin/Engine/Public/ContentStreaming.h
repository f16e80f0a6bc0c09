#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

// The engine's streaming of texture mips. A mesh's textures are out when the mesh is first loaded and
// come in over the streaming ticks (the engine's tick runs one a frame) while something wants them: a
// view that sees the mesh, or the mesh made resident (UStaticMesh::SetForceMipLevelsToBeResident).
// Until they are in, what the mesh draws is dark.
struct ENGINE_API IStreamingManager
{
	static IStreamingManager& Get();
	virtual ~IStreamingManager() = default;
	// One streaming update: what is wanted comes one step nearer.
	void Tick(float DeltaTime, bool bProcessEverything = false);
	// How many resources still want to stream in: those wanted that are not in yet.
	virtual int32 GetNumWantingResources() const;
};
