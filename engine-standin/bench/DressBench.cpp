// The city dressing pass on simulated generated cities of about 30,000 and 300,000 instances (stacked
// facade walls, sidewalks and lanes along streets), each against GatherPcgInstances alone on the same
// city in the same rounds: the pass should take at most 3 times the reading of the instances, and the
// larger city's time per instance at most 1.3 times the smaller's. With BENCH_SMOKE=1 it dresses
// cities of about 300 and 3,000 instances once and judges nothing. Times are the thread's processor
// time, so that a busy machine's preemptions do not weigh on the longer runs more than on the short.
// A second reference does part of the work the placement rules cannot skip as well: the reading, then
// each facade piece's storey tier from a grid of the facade pieces, as the pass finds it; the pass is
// shown against it too.
// Each round times the pass and both references on each city, the pass last in one round and first in
// the next; each ratio judged is the median of the rounds' own, so that a moment of others' work slows
// both sides of a round or moves one round only. The best times are shown for information.
// Each round dresses a city with no undo step kept from an earlier round, as the first dressing in an
// editor does. Kept, the steps held every earlier round's dress (9 MB of instances a round), the heap
// grew by as much, and the pass and the tiers reference wrote thousands of fresh pages a round that the
// reading did not: a page's first touch cost this virtual machine 15 to 30 microseconds, more when it
// was loaded, and such rounds measured the pass at up to 4.2 times the reading with 8 busy loops
// beside it. Others' work still weighs more on the pass than on the reading (its grid lookups miss the
// shared caches, the reading mostly works out sines): with 8 busy loops and a test run beside it, at a
// load of 15 to 20, the median was 2.6 to 2.9 on the 8-core machine, the first round (a cold heap) 3.5 to 6.
#include "Tools/City/CorvantisCityDressPass.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "BenchEditor.h"
#include "BenchSize.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "PCGComponent.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "Tools/Kit/CorvantisKit.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace
{
double ThreadSeconds()
{
	timespec Now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
	return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

constexpr double MaxPassRatio = 3.0;
constexpr double MaxGrowthRatio = 1.3;

FString KitPath(const TCHAR* Name)
{
	return FString::Printf(TEXT("/Game/Bench/%s.%s"), Name, Name);
}

FKitMesh KitPiece(const TCHAR* Name, const TCHAR* Category, const TCHAR* Part, const FVector& Size)
{
	FKitMesh Piece;
	Piece.Name = Name;
	Piece.Path = KitPath(Name);
	Piece.Category = Category;
	Piece.Part = Part;
	Piece.Size = Size;
	return Piece;
}

// Walls with an awning on the ground storey and a balcony above; lamps and benches along the sidewalks.
FKit MakeBenchKit()
{
	FKit Kit;
	Kit.Name = TEXT("Bench");
	Kit.Analysis = MakeShared<FJsonObject>();
	Kit.Meshes.Add(KitPiece(TEXT("SM_Wall"), TEXT("facade_module"), TEXT("wall"), FVector(400, 20, 300)));
	Kit.Meshes.Add(KitPiece(TEXT("SM_Awning"), TEXT("prop"), TEXT("facade"), FVector(400, 80, 40)));
	Kit.Meshes.Add(KitPiece(TEXT("SM_Balcony"), TEXT("prop"), TEXT("facade"), FVector(300, 100, 30)));
	Kit.Meshes.Add(KitPiece(TEXT("SM_Sidewalk"), TEXT("road_piece"), TEXT("sidewalk"), FVector(400, 300, 20)));
	Kit.Meshes.Add(KitPiece(TEXT("SM_Lane"), TEXT("road_piece"), TEXT("lane"), FVector(400, 400, 10)));
	Kit.Meshes.Add(KitPiece(TEXT("SM_Lamp"), TEXT("prop"), TEXT("street"), FVector(40, 40, 500)));
	Kit.Meshes.Add(KitPiece(TEXT("SM_Bench"), TEXT("prop"), TEXT("street"), FVector(150, 50, 80)));
	const FString Rules = FString::Printf(TEXT(R"({"learned": {"hosts": [
		{"host": "%s", "tier": "ground", "sets": [{"p": 1, "items": [{"mesh": "%s", "kind": "attach", "loc": [0, -60, 250]}]}]},
		{"host": "%s", "tier": "upper", "sets": [{"p": 0.5, "items": [{"mesh": "%s", "kind": "attach", "loc": [0, -60, 0]}]}]}]}})"),
		*KitPath(TEXT("SM_Wall")),
		*KitPath(TEXT("SM_Awning")),
		*KitPath(TEXT("SM_Wall")),
		*KitPath(TEXT("SM_Balcony")));
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Rules), Kit.Placement);
	return Kit;
}

void AddGenerated(AActor* Owner, const TCHAR* Mesh, const TArray<FTransform>& Transforms)
{
	UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Owner, NAME_None, RF_Transactional);
	Component->SetStaticMesh(Cast<UStaticMesh>(UE::StandIn::FindAsset(KitPath(Mesh))));
	Component->ComponentTags.Add(FName(TEXT("PCG Generated Component")));
	Owner->AddInstanceComponent(Component);
	Component->RegisterComponent();
	Component->AddInstances(Transforms, false, true);
}

// Streets along X, 40 m apart: a lane, a sidewalk beside it and a facade of four storeys behind it,
// one piece of each every 4 m. Six instances per 4 m of street; about Instances in all.
void GenerateCity(AActor* City, int32 Instances)
{
	const int32 Steps = FMath::Max(1, Instances / 6);
	const int32 PerStreet = 250;
	TArray<FTransform> Walls, Sidewalks, Lanes;
	for (int32 Step = 0; Step < Steps; ++Step)
	{
		const double X = (Step % PerStreet) * 400.0;
		const double Y = (Step / PerStreet) * 4000.0;
		Lanes.Add(FTransform(FVector(X, Y + 600.0, 0.0)));
		Sidewalks.Add(FTransform(FVector(X, Y + 250.0, 0.0)));
		for (int32 Storey = 0; Storey < 4; ++Storey)
		{
			Walls.Add(FTransform(FVector(X, Y, Storey * 300.0)));
		}
	}
	AddGenerated(City, TEXT("SM_Wall"), Walls);
	AddGenerated(City, TEXT("SM_Sidewalk"), Sidewalks);
	AddGenerated(City, TEXT("SM_Lane"), Lanes);
}

struct FTimes
{
	double Gather = 1e30;
	double Tiers = 1e30;
	double Pass = 1e30;
	// Each round's own ratios, pass over the reading and pass over the reading with the tiers, and
	// each round's pass time per instance.
	std::vector<double> PassRatios;
	std::vector<double> TiersRatios;
	std::vector<double> PassPerInstance;
	int32 Instances = 0;
	int32 Placed = 0;
};

// The instances read, then the storey tier of each facade piece among the others; the tiers summed, so
// that the work is not left out.
int64 ReadWithStoreyTiers(UWorld* World, AActor* City, UActorComponent* Component, const FKit& Kit)
{
	FPcgInstances Read;
	GatherPcgInstances(World, City, Component, Read);
	TArray<uint8> IsFacade;
	for (const FString& Path : Read.MeshPaths)
	{
		IsFacade.Add(Path.Equals(KitPath(TEXT("SM_Wall")), ESearchCase::CaseSensitive) ? 1 : 0);
	}
	TArray<FVector> Facades;
	Facades.Reserve(Read.Instances.Num());
	for (const FPcgInstance& Instance : Read.Instances)
	{
		if (IsFacade[Instance.Mesh])
		{
			Facades.Add(Instance.Transform.GetTranslation());
		}
	}
	FPlacedPointGrid Placed(Kit.GetStoreyCm());
	Placed.Reserve(Facades.Num());
	for (const FVector& Point : Facades)
	{
		Placed.Add(Point);
	}
	int64 Tiers = 0;
	FPlacedPointGrid::FStoreyTiers StoreyTiers(Placed);
	for (const FVector& Point : Facades)
	{
		Tiers += StoreyTiers.Get(Point);
	}
	return Tiers;
}

void TimeCity(UWorld* World, AActor* City, UActorComponent* Component, const FKit& Kit, bool bPassFirst, FTimes& Times)
{
	// The previous round's dress and its undo step go outside the timing.
	RemoveCityDress(City);
	UE::StandIn::ResetTransactions();
	double Pass = 0.0;
	TSharedPtr<FJsonObject> Result;
	const auto TimePass = [&]()
	{
		const double Start = ThreadSeconds();
		Result = DressCityFromKit(World, City, Component, Kit);
		Pass = ThreadSeconds() - Start;
	};
	if (bPassFirst)
	{
		TimePass();
	}
	double Start = ThreadSeconds();
	FPcgInstances Read;
	GatherPcgInstances(World, City, Component, Read);
	const double Gather = ThreadSeconds() - Start;
	Times.Instances = Read.Instances.Num();
	Start = ThreadSeconds();
	const int64 Tiers = ReadWithStoreyTiers(World, City, Component, Kit);
	const double TiersTime = ThreadSeconds() - Start;
	if (Tiers <= 0)
	{
		std::fprintf(stderr, "no facade piece had a storey above or below it: the tiers reference measures nothing\n");
	}
	if (!bPassFirst)
	{
		TimePass();
	}
	Times.Gather = std::min(Times.Gather, Gather);
	Times.Tiers = std::min(Times.Tiers, TiersTime);
	Times.Pass = std::min(Times.Pass, Pass);
	Times.PassRatios.push_back(Pass / std::max(Gather, 1e-9));
	Times.TiersRatios.push_back(Pass / std::max(TiersTime, 1e-9));
	Times.PassPerInstance.push_back(Pass / FMath::Max(1, Times.Instances));
	Times.Placed = int32(Result->GetNumberField(TEXT("instances")));
}

AActor* FindActor(UWorld* World, const TCHAR* Label)
{
	for (AActor* Actor : World->StandInGetActors())
	{
		if (Actor->GetActorLabel() == Label)
		{
			return Actor;
		}
	}
	return nullptr;
}
} // namespace

int main()
{
	const bool bSmoke = IsSmokeRun();
	// The editor's allocator keeps the memory a pass freed for the next. Left to return every large
	// block to the system, each round would touch fresh pages again, and the first touch of a page
	// costs far more on a virtual machine than the work measured.
	mallopt(M_MMAP_MAX, 0);
	mallopt(M_TRIM_THRESHOLD, INT_MAX);
	FBenchEditor Editor;
	if (!Editor.Start("corvantis-dress-bench"))
	{
		return 1;
	}
	FString Error;
	const char* Fixture = R"({"map": "Dress", "assets": [
		{"path": "/Game/Bench/SM_Wall", "class": "StaticMesh", "size": [400, 20, 300], "pivot": "bottom"},
		{"path": "/Game/Bench/SM_Awning", "class": "StaticMesh", "size": [400, 80, 40]},
		{"path": "/Game/Bench/SM_Balcony", "class": "StaticMesh", "size": [300, 100, 30]},
		{"path": "/Game/Bench/SM_Sidewalk", "class": "StaticMesh", "size": [400, 300, 20]},
		{"path": "/Game/Bench/SM_Lane", "class": "StaticMesh", "size": [400, 400, 10]},
		{"path": "/Game/Bench/SM_Lamp", "class": "StaticMesh", "size": [40, 40, 500], "pivot": "bottom"},
		{"path": "/Game/Bench/SM_Bench", "class": "StaticMesh", "size": [150, 50, 80], "origin": [60, 0, 40]},
		{"path": "/Game/Norwenthal/Cities/Bench/CityGraph", "class": "PCGGraph"}],
	  "actors": [{"class": "PCGVolume", "label": "PCG_City_Small", "graph": "/Game/Norwenthal/Cities/Bench/CityGraph.CityGraph"},
	             {"class": "PCGVolume", "label": "PCG_City_Large", "graph": "/Game/Norwenthal/Cities/Bench/CityGraph.CityGraph"}]})";
	if (!UE::StandIn::LoadFixture(FString(Fixture), Error) ||
		!FFileHelper::SaveStringToFile(
			FString(TEXT(R"({"__kit": "Bench", "__dress_after": "1"})")), *(FPaths::ProjectSavedDir() + TEXT("Norwenthal/Cities/Bench.json"))))
	{
		std::fprintf(stderr, "the bench city did not load: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	UWorld* World = GEditor->GetEditorWorldContext().World();
	AActor* Small = FindActor(World, TEXT("PCG_City_Small"));
	AActor* Large = FindActor(World, TEXT("PCG_City_Large"));
	if (!Small || !Large)
	{
		std::fprintf(stderr, "the bench volumes are missing\n");
		return 1;
	}
	GenerateCity(Small, BenchSize(30000, 300));
	GenerateCity(Large, BenchSize(300000, 3000));
	const FKit Kit = MakeBenchKit();
	const int32 Rounds = BenchSize(15, 1);
	FTimes SmallTimes, LargeTimes;
	std::vector<double> Growths;
	// The cities and, in each, the pass and the references alternate, so a busy machine weighs on all alike.
	for (int32 Round = 0; Round < Rounds; ++Round)
	{
		const bool bPassFirst = Round % 2 == 1;
		TimeCity(World, Small, Small->FindComponentByClass<UPCGComponent>(), Kit, bPassFirst, SmallTimes);
		TimeCity(World, Large, Large->FindComponentByClass<UPCGComponent>(), Kit, bPassFirst, LargeTimes);
		Growths.push_back(LargeTimes.PassPerInstance.back() / std::max(SmallTimes.PassPerInstance.back(), 1e-15));
	}
	std::printf("city dressing pass (%d alternating rounds, ratios the median of the rounds', times the best; %s)%s\n",
		Rounds,
		MachineLoadText().c_str(),
		bSmoke ? " [smoke: one small run, nothing judged]" : "");
	bool bPassed = true;
	for (const FTimes* Times : {&SmallTimes, &LargeTimes})
	{
		const double Ratio = Median(Times->PassRatios);
		std::printf(
			"  %7d instances  gather %8.4f s (reference)  pass %8.4f s  %6.3f us an instance  %7d placed  ratio %.2f (at most %.1f; rounds %.2f to %.2f)\n",
			Times->Instances,
			Times->Gather,
			Times->Pass,
			1e6 * Times->Pass / FMath::Max(1, Times->Instances),
			Times->Placed,
			Ratio,
			MaxPassRatio,
			*std::min_element(Times->PassRatios.begin(), Times->PassRatios.end()),
			*std::max_element(Times->PassRatios.begin(), Times->PassRatios.end()));
		std::printf("  %7d instances  read with storey tiers %8.4f s (reference with the tiers)  pass / it %.2f  (it / gather %.2f)\n",
			Times->Instances,
			Times->Tiers,
			Median(Times->TiersRatios),
			Times->Tiers / Times->Gather);
		bPassed &= Ratio <= MaxPassRatio;
	}
	const double Growth = Median(Growths);
	std::printf("  time per instance %d / %d: %.2f (at most %.1f)\n", LargeTimes.Instances, SmallTimes.Instances, Growth, MaxGrowthRatio);
	std::fflush(stdout);
	if (SmallTimes.Placed == 0 || LargeTimes.Placed == 0)
	{
		std::fprintf(stderr, "a city was not dressed: the figures do not measure the pass\n");
		return 1;
	}
	return bSmoke || (bPassed && Growth <= MaxGrowthRatio) ? 0 : 1;
}
