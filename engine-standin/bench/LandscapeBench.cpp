// create_landscape with noise at 8161 x 8161 vertices and 8 octaves, against the bare loop of the same
// noise calls in the same run: what the tool adds around the noise itself. Three rounds, the two taking
// turns being first, judged on the median of the rounds' own ratios: one round of each once read 1.32
// beside other work, where a quiet machine's rounds read 1.06-1.11. Each round's landscape is undone and
// the undo history cleared outside the timing, so that no round builds on the ones before it.
#include "Server/CorvantisMcpServer.h"
#include "Startup/CorvantisUnreal.h"
#include "Dom/JsonObject.h"
#include "Math/Vector2D.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "BenchEditor.h"
#include "BenchSize.h"
#include "Editor.h"
#include "StandIn/EditorTransactions.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace
{
// Components of one section each, along each side; the vertices along a side follow from them.
const int Components = BenchSize(32, 2);
const int QuadsPerSection = BenchSize(255, 63);
const int Vertices = Components * QuadsPerSection + 1;
constexpr int Octaves = 8;
constexpr double QuadCm = 100.0;
constexpr double Frequency = 2.0;

// The same noise calls the tool makes, summed so that none is left out, with offsets of the same size.
double BareNoiseLoop()
{
	double Step[Octaves], Offset[Octaves], Weight[Octaves];
	for (int K = 0; K < Octaves; ++K)
	{
		Step[K] = QuadCm * (Frequency * std::pow(2.0, K) / 100000.0);
		Offset[K] = -5000.0 + 1234.5 * K;
		Weight[K] = std::pow(0.5, K);
	}
	double Total = 0.0;
	for (int Row = 0; Row < Vertices; ++Row)
	{
		for (int Column = 0; Column < Vertices; ++Column)
		{
			double Sum = 0.0;
			for (int K = 0; K < Octaves; ++K)
				Sum += Weight[K] * FMath::PerlinNoise2D(FVector2D(Column * Step[K] + Offset[K], Row * Step[K] - Offset[K]));
			Total += Sum;
		}
	}
	return Total;
}

double Seconds(Clock::time_point Since)
{
	return std::chrono::duration<double>(Clock::now() - Since).count();
}
} // namespace

int main()
{
	FBenchEditor Editor;
	if (!Editor.Start("corvantis-landscape-bench"))
	{
		return 1;
	}

	TSharedPtr<FJsonObject> Args;
	FJsonSerializer::Deserialize(
		TJsonReaderFactory<>::Create(
			FString::Printf(TEXT(R"({"components": %d, "quads_per_section": %d, "sections_per_component": 1, "height": {"mode": "noise", "octaves": %d}})"),
				Components,
				QuadsPerSection,
				Octaves)),
		Args);
	// One landscape made by the tool, its time; false, with the reason on stderr, when it failed.
	auto RunTool = [&Args](double& OutSeconds)
	{
		const Clock::time_point T0 = Clock::now();
		const FCorvantisToolResult Result = FCorvantisUnrealModule::Get().GetServer()->DispatchTool(TEXT("create_landscape"), Args);
		OutSeconds = Seconds(T0);
		const TSharedPtr<FJsonObject>* Resolution = nullptr;
		double VerticesX = 0;
		const bool bMade = Result.IsOk() && Result.ToJson()->TryGetObjectField(TEXT("resolution"), Resolution) &&
			(*Resolution)->TryGetNumberField(TEXT("vertices_x"), VerticesX) && VerticesX == Vertices;
		if (!bMade)
		{
			std::fprintf(stderr, "create_landscape failed: %s\n", TCHAR_TO_UTF8(*Result.GetMessage()));
		}
		GEditor->UndoTransaction();
		UE::StandIn::ResetTransactions();
		// The undone landscape leaves the level but stays in memory until the next collection.
		CollectGarbage(GARBAGE_COLLECTION_KEEPFLAGS);
		return bMade;
	};

	const int Rounds = BenchSize(3, 1);
	std::vector<double> Ratios;
	double Bare = 1e300, Tool = 1e300, Checksum = 0;
	for (int Round = 0; Round < Rounds; ++Round)
	{
		double RoundBare = 0, RoundTool = 0;
		for (int Side = 0; Side < 2; ++Side)
		{
			if ((Side == 0) == (Round % 2 == 0))
			{
				const Clock::time_point T0 = Clock::now();
				Checksum = BareNoiseLoop();
				RoundBare = Seconds(T0);
			}
			else if (!RunTool(RoundTool))
			{
				return 1;
			}
		}
		Bare = std::min(Bare, RoundBare);
		Tool = std::min(Tool, RoundTool);
		Ratios.push_back(RoundTool / RoundBare);
	}
	const auto [Low, High] = std::minmax_element(Ratios.begin(), Ratios.end());
	std::printf("create_landscape, noise, %d x %d vertices, %d octaves (%.0f million noise calls), %d rounds in turn\n",
		Vertices,
		Vertices,
		Octaves,
		(double)Vertices * Vertices * Octaves / 1e6,
		Rounds);
	std::printf("  bare noise loop (reference)  %7.2f s  (best; checksum %.3g)\n", Bare, Checksum);
	std::printf("  create_landscape             %7.2f s  (best; the tool waits at most 240 s)\n", Tool);
	const double Goal = 1.3, Ratio = Median(Ratios);
	std::printf("  ratio create_landscape/bare loop: %.2f (median of the rounds', %.2f-%.2f; goal <= %.1f)%s\n",
		Ratio,
		*Low,
		*High,
		Goal,
		IsSmokeRun() ? " (smoke: not judged)" : "");
	std::fflush(stdout);
	return Ratio <= Goal || IsSmokeRun() ? 0 : 1;
}
