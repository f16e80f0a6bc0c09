// The street dressing builder over 2,000 and over 20,000 kit pieces standing on one grid, in the same
// run: the time per piece should hardly grow with the number of pieces, since every prop's spacing
// test asks the grid cells around it and never the props planned before. With BENCH_SMOKE=1 it runs
// once on 200 pieces and judges nothing.
#include "Tools/Kit/Build/CorvantisDressingBuilder.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "BenchEditor.h"
#include "BenchSize.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace
{
constexpr double SpacingCm = 400.0;
constexpr double MaxRatio = 1.3;

FString PathOf(const char* Name)
{
	return FString(TEXT("/Game/Kit/")) + FString(Name) + TEXT(".") + FString(Name);
}

FKitMesh& AddMesh(FKit& Kit, const char* Name, const char* Category, const char* Part, const FVector& Size)
{
	FKitMesh& Mesh = Kit.Meshes.AddDefaulted_GetRef();
	Mesh.Name = FString(Name);
	Mesh.Path = PathOf(Name);
	Mesh.Category = FString(Category);
	Mesh.Part = FString(Part);
	Mesh.Size = Size;
	return Mesh;
}

// The pieces as instances of one component that traces pass through, so that a trace costs the same
// however many pieces stand: the stand-in's traces ask every actor, the engine's do not.
void StandPieces(UInstancedStaticMeshComponent* Pieces, int32 Count)
{
	Pieces->ClearInstances();
	const int32 Side = (int32)std::ceil(std::sqrt((double)Count));
	TArray<FTransform> Transforms;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const double X = (Index % Side - Side / 2) * SpacingCm;
		const double Y = (Index / Side - Side / 2) * SpacingCm;
		Transforms.Add(FTransform(FRotator(0, (Index % 4) * 90.0, 0), FVector(X, Y, 0)));
	}
	Pieces->AddInstances(Transforms, false, true);
}

struct FRun
{
	double Seconds = 0.0;
	int32 Hosts = 0;
	int32 Props = 0;
};

bool Dress(const FKit& Kit, FRun& Out)
{
	FDressingBuildOptions Options;
	Options.SizeM = 800.0;
	const Clock::time_point Start = Clock::now();
	const FCorvantisToolResult Built = BuildDressing(Kit, Options);
	Out.Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
	// Undo steps would keep every round's output alive.
	UE::StandIn::ResetTransactions();
	if (!Built.IsOk())
	{
		std::fprintf(stderr, "BuildDressing failed: %s\n", TCHAR_TO_UTF8(*Built.GetMessage()));
		return false;
	}
	Out.Hosts = (int32)Built.ToJson()->GetNumberField(TEXT("hosts_seen"));
	Out.Props = (int32)Built.ToJson()->GetNumberField(TEXT("instances"));
	return true;
}
} // namespace

int main()
{
	const char* Smoke = std::getenv("BENCH_SMOKE");
	const bool bSmoke = Smoke && std::string(Smoke) == "1";
	FBenchEditor Editor;
	if (!Editor.Start("corvantis-builders-bench"))
	{
		return 1;
	}
	FString Error;
	const char* Fixture = R"({"map": "Builders", "assets": [
		{"path": "/Game/Kit/SM_Block", "class": "StaticMesh", "size": [300, 200, 300], "pivot": "bottom"},
		{"path": "/Game/Kit/SM_Barrel", "class": "StaticMesh", "size": [60, 60, 100], "pivot": "bottom"},
		{"path": "/Game/Kit/SM_Bench", "class": "StaticMesh", "size": [150, 50, 80], "pivot": "bottom"},
		{"path": "/Game/Kit/SM_Crate", "class": "StaticMesh", "size": [80, 80, 80], "pivot": "bottom"},
		{"path": "/Game/Kit/SM_Bin", "class": "StaticMesh", "size": [50, 50, 100], "pivot": "bottom"}],
	  "actors": [{"class": "Actor", "label": "Ground", "collision_box": {"min": [-100000, -100000, -100], "max": [100000, 100000, 0]}}]})";
	if (!UE::StandIn::LoadFixture(FString(Fixture), Error))
	{
		std::fprintf(stderr, "%s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	FKit Kit;
	Kit.Name = TEXT("BenchDressing");
	AddMesh(Kit, "SM_Block", "facade_module", "wall", FVector(300, 200, 300));
	TArray<TSharedPtr<FJsonValue>> Rules;
	for (const char* Prop : {"SM_Barrel", "SM_Bench", "SM_Crate", "SM_Bin"})
	{
		AddMesh(Kit, Prop, "prop", "dressing", FVector(60, 60, 100));
		TSharedPtr<FJsonObject> Rule = MakeShared<FJsonObject>();
		Rule->SetStringField(TEXT("prop"), PathOf(Prop));
		Rule->SetStringField(TEXT("host"), TEXT("*"));
		Rule->SetNumberField(TEXT("radius_cm"), 150.0);
		Rule->SetNumberField(TEXT("share"), 0.12);
		Rules.Add(MakeShared<FJsonValueObject>(Rule));
	}
	TSharedPtr<FJsonObject> Taught = MakeShared<FJsonObject>();
	Taught->SetArrayField(TEXT("rules"), Rules);
	TSharedPtr<FJsonObject> Overrides = MakeShared<FJsonObject>();
	Overrides->SetObjectField(TEXT("taught_dressing"), Taught);
	Kit.Placement = MakeShared<FJsonObject>();
	Kit.Placement->SetObjectField(TEXT("overrides"), Overrides);

	UWorld* World = GEditor->GetEditorWorldContext().World();
	AActor* Holder = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
	UInstancedStaticMeshComponent* Pieces = NewObject<UInstancedStaticMeshComponent>(Holder, FName(TEXT("Pieces")), RF_Transactional);
	Pieces->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Kit/SM_Block.SM_Block")));
	Pieces->StandInSetCollisionEnabled(false);
	Holder->SetRootComponent(Pieces);
	Holder->AddInstanceComponent(Pieces);
	Pieces->RegisterComponent();

	const int32 Small = bSmoke ? 200 : 2000;
	const int32 Large = 20000;
	const int32 Rounds = bSmoke ? 1 : 9;
	FRun BestSmall, BestLarge;
	BestSmall.Seconds = BestLarge.Seconds = 1e30;
	// Alternating sizes, the best of each, so a busy machine weighs on both alike.
	for (int32 Round = 0; Round < Rounds; ++Round)
	{
		for (const int32 Count : {Small, Large})
		{
			if (bSmoke && Count == Large)
				continue;
			StandPieces(Pieces, Count);
			FRun Run;
			if (!Dress(Kit, Run))
				return 1;
			FRun& Best = Count == Small ? BestSmall : BestLarge;
			if (Run.Seconds < Best.Seconds)
				Best = Run;
		}
	}

	std::printf(
		"street dressing builder (best of %d rounds; %s)%s\n", Rounds, MachineLoadText().c_str(), bSmoke ? " [smoke: one small run, nothing judged]" : "");
	const double PerSmall = BestSmall.Seconds / std::max(BestSmall.Hosts, 1);
	std::printf("  %6d pieces  %6d props  %8.4f s  %7.2f us per piece (reference)\n", BestSmall.Hosts, BestSmall.Props, BestSmall.Seconds, PerSmall * 1e6);
	if (bSmoke)
	{
		return BestSmall.Hosts == Small && BestSmall.Props > 0 ? 0 : 1;
	}
	const double PerLarge = BestLarge.Seconds / std::max(BestLarge.Hosts, 1);
	std::printf("  %6d pieces  %6d props  %8.4f s  %7.2f us per piece\n", BestLarge.Hosts, BestLarge.Props, BestLarge.Seconds, PerLarge * 1e6);
	const double Ratio = PerLarge / PerSmall;
	std::printf("  ratio per piece %d/%d: %.2f (at most %.1f)\n", Large, Small, Ratio, MaxRatio);
	std::fflush(stdout);
	if (BestSmall.Hosts != Small || BestLarge.Hosts != Large || BestLarge.Props == 0)
	{
		std::fprintf(stderr, "the builder did not see every piece: the figures do not measure it\n");
		return 1;
	}
	return Ratio <= MaxRatio ? 0 : 1;
}
