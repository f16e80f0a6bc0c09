#include "Engine/World.h"

#include "Engine/Engine.h"
#include "Modules/ModuleManager.h"

#include <algorithm>

UWorld::~UWorld()
{
	for (AActor* Actor : Actors) delete Actor;
}

AActor* UWorld::StandInSpawnActor(const FName& Folder)
{
	AActor* Actor = new AActor();
	Actor->StandInSetWorld(this);
	Actor->SetFolderPath(Folder);
	Actors.Add(Actor);
	return Actor;
}

bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel, const FCollisionQueryParams& Params) const
{
	// Slab test of the segment against every blocking box; the smallest entry fraction wins.
	double BestT = 2.0;
	const AActor* BestActor = nullptr;
	const double Dir[3] = {End.X - Start.X, End.Y - Start.Y, End.Z - Start.Z};
	const double From[3] = {Start.X, Start.Y, Start.Z};
	for (AActor* Actor : Actors)
	{
		FVector Min, Max;
		if (!Actor->StandInGetCollisionBox(Min, Max) || Params.IgnoredActors.Contains(Actor)) continue;
		const double Lo[3] = {Min.X, Min.Y, Min.Z};
		const double Hi[3] = {Max.X, Max.Y, Max.Z};
		double Enter = 0.0, Leave = 1.0;
		bool bMiss = false;
		for (int Axis = 0; Axis < 3 && !bMiss; ++Axis)
		{
			if (Dir[Axis] == 0.0)
			{
				bMiss = From[Axis] < Lo[Axis] || From[Axis] > Hi[Axis];
				continue;
			}
			double T0 = (Lo[Axis] - From[Axis]) / Dir[Axis];
			double T1 = (Hi[Axis] - From[Axis]) / Dir[Axis];
			if (T0 > T1) std::swap(T0, T1);
			Enter = std::max(Enter, T0);
			Leave = std::min(Leave, T1);
			bMiss = Enter > Leave;
		}
		if (!bMiss && Enter < BestT)
		{
			BestT = Enter;
			BestActor = Actor;
		}
	}
	OutHit = FHitResult();
	if (!BestActor) return false;
	OutHit.bBlockingHit = true;
	OutHit.Location = Start + FVector(Dir[0], Dir[1], Dir[2]) * BestT;
	OutHit.ImpactPoint = OutHit.Location;
	OutHit.HitActor = const_cast<AActor*>(BestActor);
	return true;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, Engine)
