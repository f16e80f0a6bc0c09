#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class ENGINE_API UStaticMesh : public UObject
{
public:
	static UClass* StaticClass();
	// Origin and half extent of the mesh at scale 1, relative to its pivot.
	FBoxSphereBounds GetBounds() const { return Bounds; }
	FBox GetBoundingBox() const { return Bounds.GetBox(); }
	void StandInSetBounds(const FBoxSphereBounds& InBounds) { Bounds = InBounds; }
	// False for a mesh whose render data was never built: it draws nothing, its thumbnail included.
	bool HasValidRenderData() const { return bHasRenderData; }
	void StandInSetHasRenderData(bool bInHasRenderData) { bHasRenderData = bInHasRenderData; }
	// "ApproxSize": the three extents as whole numbers joined by "x".
	void StandInGetAssetRegistryTags(TMap<FString, FString>& OutTags) const override
	{
		const FVector Size = Bounds.BoxExtent * 2.0;
		OutTags.Add(TEXT("ApproxSize"), FString::Printf(TEXT("%dx%dx%d"), FMath::RoundToInt(Size.X), FMath::RoundToInt(Size.Y), FMath::RoundToInt(Size.Z)));
	}

private:
	FBoxSphereBounds Bounds;
	bool bHasRenderData = true;
};
