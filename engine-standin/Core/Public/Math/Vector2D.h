#pragma once

#include "CoreTypes.h"

// Two doubles, as the engine's large-world 2-D vector.
struct FVector2D
{
	double X = 0.0;
	double Y = 0.0;

	FVector2D() = default;
	constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
};
