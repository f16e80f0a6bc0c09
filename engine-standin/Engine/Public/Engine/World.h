#pragma once

#include "CollisionQueryParams.h"
#include "Engine/HitResult.h"
#include "GameFramework/Actor.h"

class ENGINE_API UWorld : public UObject
{
public:
	~UWorld() override;

	// The nearest blocking hit along the segment; simple collision only in this stand-in.
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
		const FCollisionQueryParams& Params = FCollisionQueryParams()) const;

	AActor* StandInSpawnActor(const FName& Folder = NAME_None);
	const TArray<AActor*>& StandInGetActors() const { return Actors; }

private:
	TArray<AActor*> Actors;
};
