#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class AActor;

class ENGINE_API UActorComponent : public UObject
{
public:
	static UClass* StaticClass();
	AActor* GetOwner() const { return Owner; }
	void StandInSetOwner(AActor* InOwner) { Owner = InOwner; }
	// A component counts in the world (bounds, traces) only once registered, which happens when its
	// actor enters a level: a class default object's components never are, nor a Blueprint's templates.
	bool IsRegistered() const { return bRegistered; }
	void StandInSetRegistered(bool bInRegistered) { bRegistered = bInRegistered; }

private:
	AActor* Owner = nullptr;
	bool bRegistered = false;
};
