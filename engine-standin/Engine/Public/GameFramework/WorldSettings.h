#pragma once

#include "GameFramework/Actor.h"

class ENGINE_API AWorldSettings : public AActor
{
public:
	static UClass* StaticClass();
};
