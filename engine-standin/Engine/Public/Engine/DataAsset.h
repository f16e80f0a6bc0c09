#pragma once

#include "UObject/Class.h"

#ifndef ENGINE_API
#define ENGINE_API DLLEXPORT
#endif

// An asset that only holds data; Blueprint classes derived from it give its fields.
class ENGINE_API UDataAsset : public UObject
{
public:
	static UClass* StaticClass();
};
