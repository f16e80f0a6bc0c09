// A smoke run (BENCH_SMOKE=1, as `./dev bench --smoke` sets it) runs a benchmark once at a small size:
// it shows that the benchmark still works from end to end, and no goal is judged on its figures.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

inline bool IsSmokeRun()
{
	const char* Value = std::getenv("BENCH_SMOKE");
	return Value && std::strcmp(Value, "1") == 0;
}

template <typename T>
T BenchSize(T Full, T Smoke)
{
	return IsSmokeRun() ? Smoke : Full;
}

// "load 1.2 0.9 0.7 on 8 cores": printed beside a benchmark's figures, so a reader can tell a busy
// machine's run from a quiet one's.
inline std::string MachineLoadText()
{
	double Load[3] = {0, 0, 0};
	if (FILE* File = std::fopen("/proc/loadavg", "r"))
	{
		if (std::fscanf(File, "%lf %lf %lf", &Load[0], &Load[1], &Load[2]) != 3)
			Load[0] = Load[1] = Load[2] = 0;
		std::fclose(File);
	}
	char Text[96];
	std::snprintf(Text, sizeof(Text), "load %.1f %.1f %.1f on %ld cores", Load[0], Load[1], Load[2], sysconf(_SC_NPROCESSORS_ONLN));
	return Text;
}

// The median of rounds' own figures (the upper middle of an even count; 0 for none): what a benchmark
// judges, so that a moment of others' work on one side of one round cannot decide.
inline double Median(std::vector<double> Values)
{
	std::sort(Values.begin(), Values.end());
	return Values.empty() ? 0.0 : Values[Values.size() / 2];
}
