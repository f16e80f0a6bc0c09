#pragma once

#include "CoreMinimal.h"

#ifndef ENGINE_API
#define ENGINE_API DLLEXPORT
#endif

enum ECollisionChannel : int32
{
	ECC_WorldStatic,
	ECC_WorldDynamic,
	ECC_Pawn,
	ECC_Visibility,
	ECC_Camera,
};
