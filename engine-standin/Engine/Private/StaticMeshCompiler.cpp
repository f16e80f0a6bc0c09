#include "StaticMeshCompiler.h"

#include "AssetCompilingManager.h"
#include "ContentStreaming.h"
#include "ShaderCompiler.h"

#include "StandIn/ObjectLoading.h"
#include "StandInTraceIndex.h"

namespace
{
TSet<UStaticMesh*>& Compiling()
{
	static TSet<UStaticMesh*> Meshes;
	return Meshes;
}

TSet<UStaticMesh*>& Streaming()
{
	static TSet<UStaticMesh*> Meshes;
	return Meshes;
}

// Textures of a mesh just loaded take this many streaming ticks to come in.
constexpr int32 TextureStreamingTicks = 3;

void BeginCompilingLoadedMesh(UObject* Object)
{
	if (UStaticMesh* Mesh = Cast<UStaticMesh>(Object))
	{
		Mesh->StandInSetCompiling(true);
		Mesh->StandInSetStreamingTicksLeft(TextureStreamingTicks);
	}
}

const bool GHookAdded = (UE::StandIn::AddFirstLoadHook(&BeginCompilingLoadedMesh), true);
} // namespace

UStaticMesh::~UStaticMesh()
{
	Compiling().Remove(this);
	Streaming().Remove(this);
}

void UStaticMesh::SetForceMipLevelsToBeResident(float Seconds, int32)
{
	bForcedResident = Seconds > 0.0f;
}

void UStaticMesh::StandInSetStreamingTicksLeft(int32 Ticks)
{
	StreamingTicksLeft = FMath::Max(0, Ticks);
	if (StreamingTicksLeft > 0)
		Streaming().Add(this);
	else
		Streaming().Remove(this);
}

void UStaticMesh::StandInSetBounds(const FBoxSphereBounds& InBounds)
{
	Bounds = InBounds;
	// Any component in any world may show this mesh.
	UE::StandIn::NoteSharedShapesChanged();
}

void UStaticMesh::StandInSetCompiling(bool bInCompiling)
{
	bCompiling = bInCompiling;
	if (bCompiling)
		Compiling().Add(this);
	else
		Compiling().Remove(this);
}

FStaticMeshCompilingManager& FStaticMeshCompilingManager::Get()
{
	static FStaticMeshCompilingManager Manager;
	return Manager;
}

void FStaticMeshCompilingManager::FinishCompilation(const TArray<UStaticMesh*>& InStaticMeshes)
{
	for (UStaticMesh* Mesh : InStaticMeshes)
	{
		if (Mesh)
			Mesh->StandInSetCompiling(false);
	}
}

void FStaticMeshCompilingManager::FinishAllCompilation()
{
	const TArray<UStaticMesh*> Meshes = Compiling().Array();
	FinishCompilation(Meshes);
}

int32 FStaticMeshCompilingManager::GetNumRemainingMeshes() const
{
	return Compiling().Num();
}

void FStaticMeshCompilingManager::ProcessAsyncTasks(bool)
{
	FinishAllCompilation();
}

FAssetCompilingManager& FAssetCompilingManager::Get()
{
	static FAssetCompilingManager Manager;
	return Manager;
}

int32 FAssetCompilingManager::GetNumRemainingAssets() const
{
	return FStaticMeshCompilingManager::Get().GetNumRemainingMeshes();
}

void FAssetCompilingManager::FinishAllCompilation()
{
	FStaticMeshCompilingManager::Get().FinishAllCompilation();
}

void FAssetCompilingManager::ProcessAsyncTasks(bool bLimitExecutionTime)
{
	FStaticMeshCompilingManager::Get().ProcessAsyncTasks(bLimitExecutionTime);
}

IStreamingManager& IStreamingManager::Get()
{
	static IStreamingManager Manager;
	return Manager;
}

void IStreamingManager::Tick(float, bool bProcessEverything)
{
	// Only what is wanted streams: with no view at a mesh, a mesh not made resident stays out.
	for (UStaticMesh* Mesh : Streaming().Array())
		if (Mesh->StandInIsForcedResident())
			Mesh->StandInSetStreamingTicksLeft(bProcessEverything ? 0 : Mesh->StandInGetStreamingTicksLeft() - 1);
}

int32 IStreamingManager::GetNumWantingResources() const
{
	int32 Wanting = 0;
	for (const UStaticMesh* Mesh : Streaming())
		Wanting += Mesh->StandInIsForcedResident() ? 1 : 0;
	return Wanting;
}

namespace
{
FShaderCompilingManager ShaderCompilingManager;
} // namespace

FShaderCompilingManager* GShaderCompilingManager = &ShaderCompilingManager;
