#pragma once

#include "CoreMinimal.h"

class UActorFactory;
class UObject;

// One asset path resolved for placing: what it is, which factory places it and how big it is.
struct FPlaceableAsset
{
	FString Path;
	FString Name;
	FString ClassName;
	UObject* Object = nullptr;
	UActorFactory* Factory = nullptr;
	bool bSizeKnown = false;
	FVector SizeCm = FVector::ZeroVector;
	double PivotToBottomCm = 0.0;
	// Empty on success; "asset is empty" or "asset not found: <path>".
	FString Error;
};

FPlaceableAsset ResolvePlaceableAsset(const FString& Path);
// The "type" words of list_assets: empty, a class name, mesh/model, bp, material, texture.
bool MatchesAssetType(const FString& ClassName, const FString& Type);

// Resolutions for one tool call, failures included, keyed by normalized path ignoring case.
class FAssetCache
{
public:
	FPlaceableAsset FindOrLoad(const FString& Path);

private:
	TMap<FString, FPlaceableAsset> Assets;
};
