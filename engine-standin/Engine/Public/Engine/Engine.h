#pragma once

#include "Engine/World.h"

struct FWorldContext
{
	UWorld* World() const { return ThisCurrentWorld; }
	void SetCurrentWorld(UWorld* InWorld) { ThisCurrentWorld = InWorld; }

private:
	UWorld* ThisCurrentWorld = nullptr;
};

class ENGINE_API UEngine : public UObject
{
};
