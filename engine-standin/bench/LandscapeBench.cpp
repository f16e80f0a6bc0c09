// create_landscape with noise at 8161 x 8161 vertices and 8 octaves, against the bare loop of the same
// noise calls in the same run: what the tool adds around the noise itself.
#include "Server/CorvantisMcpServer.h"
#include "Startup/CorvantisUnreal.h"
#include "Dom/JsonObject.h"
#include "Math/Vector2D.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "BenchEditor.h"
#include "BenchSize.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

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

	auto T0 = Clock::now();
	const double Checksum = BareNoiseLoop();
	const double Bare = Seconds(T0);

	TSharedPtr<FJsonObject> Args;
	FJsonSerializer::Deserialize(
		TJsonReaderFactory<>::Create(
			FString::Printf(TEXT(R"({"components": %d, "quads_per_section": %d, "sections_per_component": 1, "height": {"mode": "noise", "octaves": %d}})"),
				Components,
				QuadsPerSection,
				Octaves)),
		Args);
	T0 = Clock::now();
	const FCorvantisToolResult Result = FCorvantisUnrealModule::Get().GetServer()->DispatchTool(TEXT("create_landscape"), Args);
	const double Tool = Seconds(T0);
	const TSharedPtr<FJsonObject>* Resolution = nullptr;
	double VerticesX = 0;
	if (!Result.IsOk() || !Result.ToJson()->TryGetObjectField(TEXT("resolution"), Resolution) ||
		!(*Resolution)->TryGetNumberField(TEXT("vertices_x"), VerticesX) || VerticesX != Vertices)
	{
		std::fprintf(stderr, "create_landscape failed: %s\n", TCHAR_TO_UTF8(*Result.GetMessage()));
		return 1;
	}
	std::printf("create_landscape, noise, %d x %d vertices, %d octaves (%.0f million noise calls)\n",
		Vertices,
		Vertices,
		Octaves,
		(double)Vertices * Vertices * Octaves / 1e6);
	std::printf("  bare noise loop (reference)  %7.2f s  (checksum %.3g)\n", Bare, Checksum);
	std::printf("  create_landscape             %7.2f s  (the tool waits at most 240 s)\n", Tool);
	const double Goal = 1.3, Ratio = Tool / Bare;
	std::printf("  ratio create_landscape/bare loop: %.2f (goal <= %.1f)%s\n", Ratio, Goal, IsSmokeRun() ? " (smoke: not judged)" : "");
	std::fflush(stdout);
	return Ratio <= Goal || IsSmokeRun() ? 0 : 1;
}
