#pragma once

#include "GameFramework/Actor.h"

class ENGINE_API ACameraActor : public AActor
{
public:
	static UClass* StaticClass();
	ACameraActor();
};
