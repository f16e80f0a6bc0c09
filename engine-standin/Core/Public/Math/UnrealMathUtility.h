#pragma once

#include "CoreTypes.h"
#include <cmath>

struct FMath
{
	template <typename T>
	static constexpr T Clamp(const T X, const T Lo, const T Hi) { return X < Lo ? Lo : X > Hi ? Hi : X; }
	template <typename T>
	static constexpr T Min(const T A, const T B) { return A < B ? A : B; }
	template <typename T>
	static constexpr T Max(const T A, const T B) { return A > B ? A : B; }
	template <typename T>
	static constexpr T Abs(const T A) { return A < 0 ? -A : A; }
	static bool IsFinite(double A) { return std::isfinite(A); }
	static bool IsNaN(double A) { return std::isnan(A); }
	static double FloorToDouble(double F) { return std::floor(F); }
};
