// Ordinary log lines through the global log with the PCG log capture registered, against the same lines
// without it, in the same run: the capture turns away other categories before it copies or locks
// anything, so it should cost at most a tenth more. With BENCH_SMOKE=1 it runs 10,000 lines once and
// judges nothing.
#include "BenchSize.h"
#include "Misc/OutputDevice.h"
#include "Tools/City/CorvantisPcgLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace
{
constexpr double MaxRatio = 1.1;

double LogLines(int Count)
{
	const FName Category(TEXT("LogTemp"));
	const FString Line(TEXT("[Somewhere - Something]: an ordinary line of the editor's log"));
	const Clock::time_point Start = Clock::now();
	for (int Index = 0; Index < Count; ++Index)
		GetGlobalLogSingleton()->Serialize(*Line, ELogVerbosity::Log, Category);
	return std::chrono::duration<double>(Clock::now() - Start).count();
}
} // namespace

int main()
{
	// Short rounds in turn, each judged against its own reference and the goal on their median: a line is
	// mostly a write to standard error, whose cost moves with the machine's load by more than the capture
	// costs, and three long rounds, best of each, once read 1.13 on a busy machine and 1.02-1.05 quiet.
	const int Lines = BenchSize(200000, 10000);
	const int Rounds = BenchSize(15, 1);
	std::vector<double> Ratios;
	double Without = 1e300, With = 1e300;
	for (int Round = 0; Round < Rounds; ++Round)
	{
		double RoundWithout = 0, RoundWith = 0;
		for (int Side = 0; Side < 2; ++Side)
		{
			// The two sides take turns being first.
			if ((Side == 0) == (Round % 2 == 0))
			{
				RemovePcgLogCapture();
				RoundWithout = LogLines(Lines);
			}
			else
			{
				TSharedPtr<FJsonObject> Status = MakeShared<FJsonObject>();
				StartPcgJob(Status, TEXT("PCG_City_Bench"), true);
				RoundWith = LogLines(Lines);
				RemovePcgLogCapture();
			}
		}
		Without = std::min(Without, RoundWithout);
		With = std::min(With, RoundWith);
		Ratios.push_back(RoundWith / RoundWithout);
	}
	const double Ratio = Median(Ratios);
	const auto [Low, High] = std::minmax_element(Ratios.begin(), Ratios.end());
	std::printf("pcglog: %d rounds of %d lines in turn, best without the capture %.3f s, with it %.3f s, ratio %.3f "
				"(median of the rounds', %.2f-%.2f; goal <= %.1f)\n",
		Rounds,
		Lines,
		Without,
		With,
		Ratio,
		*Low,
		*High,
		MaxRatio);
	if (IsSmokeRun())
		return 0;
	return Ratio <= MaxRatio ? 0 : 1;
}
