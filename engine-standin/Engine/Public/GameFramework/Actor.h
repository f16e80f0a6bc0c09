#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class UWorld;

// An actor of the stand-in world. Its simple collision is one axis-aligned box, when it has one.
class ENGINE_API AActor : public UObject
{
public:
	// The World Outliner folder; None for an actor outside any folder.
	FName GetFolderPath() const { return FolderPath; }
	void SetFolderPath(const FName& NewFolderPath) { FolderPath = NewFolderPath; }
	UWorld* GetWorld() const { return World; }

	void StandInSetWorld(UWorld* InWorld) { World = InWorld; }
	// A blocking box in world space, in centimetres, that visibility traces hit.
	void StandInSetCollisionBox(const FVector& Min, const FVector& Max)
	{
		BoxMin = Min;
		BoxMax = Max;
		bHasCollision = true;
	}
	bool StandInGetCollisionBox(FVector& OutMin, FVector& OutMax) const
	{
		OutMin = BoxMin;
		OutMax = BoxMax;
		return bHasCollision;
	}

private:
	FName FolderPath;
	UWorld* World = nullptr;
	FVector BoxMin;
	FVector BoxMax;
	bool bHasCollision = false;
};
