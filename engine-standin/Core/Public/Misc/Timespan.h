#pragma once

#include "CoreTypes.h"

class FTimespan
{
public:
	FTimespan() = default;
	explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
	FTimespan(int32 Hours, int32 Minutes, int32 Seconds) : Ticks(((int64)Hours * 3600 + (int64)Minutes * 60 + Seconds) * TicksPerSecond) {}
	static FTimespan FromSeconds(double Seconds) { return FTimespan((int64)(Seconds * TicksPerSecond)); }
	static FTimespan FromMilliseconds(double Ms) { return FTimespan((int64)(Ms * 10000.0)); }
	double GetTotalSeconds() const { return (double)Ticks / TicksPerSecond; }
	double GetTotalMilliseconds() const { return (double)Ticks / 10000.0; }
	int64 GetTicks() const { return Ticks; }

	static constexpr int64 TicksPerSecond = 10000000;

private:
	int64 Ticks = 0; // 100 ns each
};
