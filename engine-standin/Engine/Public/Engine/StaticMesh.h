#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class ENGINE_API UStaticMesh : public UObject
{
public:
	static UClass* StaticClass();
	~UStaticMesh() override;
	// Origin and half extent of the mesh at scale 1, relative to its pivot.
	FBoxSphereBounds GetBounds() const { return Bounds; }
	FBox GetBoundingBox() const { return Bounds.GetBox(); }
	void StandInSetBounds(const FBoxSphereBounds& InBounds);
	// False for a mesh whose render data was never built: it draws nothing, its thumbnail included.
	bool HasValidRenderData() const { return bHasRenderData; }
	void StandInSetHasRenderData(bool bInHasRenderData) { bHasRenderData = bInHasRenderData; }
	// A mesh just loaded compiles in the background and draws nothing (its thumbnail included) until
	// the compiling manager has finished it: at the editor's next tick, or when asked to finish it.
	bool IsCompiling() const { return bCompiling; }
	void StandInSetCompiling(bool bInCompiling);
	// How many streaming ticks its textures still need (IStreamingManager); 0 once they are in. They
	// stream only while wanted: a view sees the mesh, or it was made resident (the stand-in has no views).
	int32 StandInGetStreamingTicksLeft() const { return StreamingTicksLeft; }
	void StandInSetStreamingTicksLeft(int32 Ticks);
	// Wants the mesh's textures in whatever sees it, for Seconds (the streaming ticks bring them in).
	void SetForceMipLevelsToBeResident(float Seconds, int32 CinematicLODGroupMask = 0);
	bool StandInIsForcedResident() const { return bForcedResident; }
	// A thumbnail size of the mesh's own renderer, which then ignores the asked size; 0 × 0 for none.
	void StandInSetThumbnailSize(int32 Width, int32 Height)
	{
		ThumbnailWidth = Width;
		ThumbnailHeight = Height;
	}
	int32 StandInGetThumbnailWidth() const { return ThumbnailWidth; }
	int32 StandInGetThumbnailHeight() const { return ThumbnailHeight; }
	// "ApproxSize": the three extents as whole numbers joined by "x".
	void StandInGetAssetRegistryTags(TMap<FString, FString>& OutTags) const override
	{
		const FVector Size = Bounds.BoxExtent * 2.0;
		OutTags.Add(TEXT("ApproxSize"), FString::Printf(TEXT("%dx%dx%d"), FMath::RoundToInt(Size.X), FMath::RoundToInt(Size.Y), FMath::RoundToInt(Size.Z)));
	}

private:
	FBoxSphereBounds Bounds;
	bool bHasRenderData = true;
	bool bCompiling = false;
	int32 StreamingTicksLeft = 0;
	bool bForcedResident = false;
	int32 ThumbnailWidth = 0;
	int32 ThumbnailHeight = 0;
};
