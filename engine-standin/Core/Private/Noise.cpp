// The engine's 2-D gradient noise in our own form: a fixed permutation of 256 lattice hashes, eight
// gradient directions and the quintic fade. Equal inputs give equal outputs on every run.
#include "Math/UnrealMathUtility.h"
#include "Math/Vector2D.h"

namespace
{
struct FPermutation
{
	uint8 Table[512];
	FPermutation()
	{
		uint8 Base[256];
		for (int32 Index = 0; Index < 256; ++Index)
			Base[Index] = (uint8)Index;
		// A fixed shuffle (the same generator on every run) so the lattice never changes between builds.
		uint32 State = 0x2545F491u;
		for (int32 Index = 255; Index > 0; --Index)
		{
			State = State * 1664525u + 1013904223u;
			const int32 Other = (int32)((State >> 8) % (uint32)(Index + 1));
			const uint8 Swap = Base[Index];
			Base[Index] = Base[Other];
			Base[Other] = Swap;
		}
		for (int32 Index = 0; Index < 512; ++Index)
			Table[Index] = Base[Index & 255];
	}
};

const FPermutation Permutation;

inline float Fade(float T)
{
	return T * T * T * (T * (T * 6.0f - 15.0f) + 10.0f);
}

inline float Gradient(uint8 Hash, float X, float Y)
{
	switch (Hash & 7)
	{
		case 0:
			return X + Y;
		case 1:
			return X - Y;
		case 2:
			return -X + Y;
		case 3:
			return -X - Y;
		case 4:
			return X;
		case 5:
			return -X;
		case 6:
			return Y;
		default:
			return -Y;
	}
}
} // namespace

float FMath::PerlinNoise2D(const FVector2D& Location)
{
	if (!std::isfinite(Location.X) || !std::isfinite(Location.Y))
		return 0.0f;
	const double FloorX = std::floor(Location.X);
	const double FloorY = std::floor(Location.Y);
	// The lattice repeats every 256 cells; the wrap is taken in double so that far coordinates
	// never go through an out-of-range integer conversion.
	const int32 Xi = (int32)(FloorX - 256.0 * std::floor(FloorX / 256.0));
	const int32 Yi = (int32)(FloorY - 256.0 * std::floor(FloorY / 256.0));
	const float Xf = (float)(Location.X - FloorX);
	const float Yf = (float)(Location.Y - FloorY);
	const uint8* P = Permutation.Table;
	const int32 A = P[Xi] + Yi;
	const int32 B = P[Xi + 1] + Yi;
	const float U = Fade(Xf);
	const float V = Fade(Yf);
	const float Bottom = Gradient(P[A], Xf, Yf) + U * (Gradient(P[B], Xf - 1.0f, Yf) - Gradient(P[A], Xf, Yf));
	const float Top = Gradient(P[A + 1], Xf, Yf - 1.0f) + U * (Gradient(P[B + 1], Xf - 1.0f, Yf - 1.0f) - Gradient(P[A + 1], Xf, Yf - 1.0f));
	const float Value = Bottom + V * (Top - Bottom);
	return Value < -1.0f ? -1.0f : (Value > 1.0f ? 1.0f : Value);
}
