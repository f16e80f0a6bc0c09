#pragma once

#include "CoreTypes.h"

#include <cstring>

// The engine's seeded generator: a 32-bit linear congruential state; a fraction is the float in
// [1, 2) whose mantissa is the state's top 23 bits, less one. Same seed, same sequence, everywhere.
class FRandomStream
{
public:
	FRandomStream() = default;
	FRandomStream(int32 InSeed) { Initialize(InSeed); }

	void Initialize(int32 InSeed)
	{
		InitialSeed = InSeed;
		Seed = uint32(InSeed);
	}
	void Reset() const { Seed = uint32(InitialSeed); }
	int32 GetInitialSeed() const { return InitialSeed; }
	uint32 GetCurrentSeed() const { return Seed; }

	float GetFraction() const
	{
		MutateSeed();
		const uint32 Bits = 0x3F800000u | (Seed >> 9);
		float Result;
		std::memcpy(&Result, &Bits, sizeof(Result));
		return Result - 1.0f;
	}
	float FRand() const { return GetFraction(); }
	float FRandRange(float Min, float Max) const { return Min + (Max - Min) * FRand(); }

private:
	void MutateSeed() const { Seed = (Seed * 196314165u) + 907633515u; }

	int32 InitialSeed = 0;
	mutable uint32 Seed = 0;
};
