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
	for (UStaticMesh* Mesh : Streaming().Array())
		Mesh->StandInSetStreamingTicksLeft(bProcessEverything ? 0 : Mesh->StandInGetStreamingTicksLeft() - 1);
}

int32 IStreamingManager::GetNumWantingResources() const
{
	return Streaming().Num();
}

namespace
{
FShaderCompilingManager ShaderCompilingManager;
} // namespace

FShaderCompilingManager* GShaderCompilingManager = &ShaderCompilingManager;
