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

private:
	AActor* Owner = nullptr;
};
