// The kit sample in the in-process editor: the facade, sidewalk and street furniture it lays out in
// the frame facing the camera, the draws it makes, its picture, its undo steps and the room, station
// and nature samples that keep the previous sample when their builder refuses.
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "Tools/Kit/Build/CorvantisKitSample.h"
#include "Tools/Kit/Build/CorvantisScenePicture.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Editor.h"
#include "Engine/SceneCapture2D.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Components/SceneCaptureComponent2D.h"
#include "Components/StaticMeshComponent.h"
#include "TextureResource.h"
#include "EngineUtils.h"
#include "IImageWrapperModule.h"
#include "LevelEditorViewport.h"
#include "Misc/Base64.h"
#include "Modules/ModuleManager.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace TestSupport;
using KitTest::json;

namespace
{
struct FSamplePiece
{
	const char* Name;
	double X, Y, Z;
	const char* Role;
	// The centre of the bounds when the pivot is not at the bottom middle.
	std::array<double, 3> Origin = {0, 0, 0};
	bool bBottom = true;
};
const FSamplePiece SamplePieces[] = {
	{"SM_Door", 300, 20, 300, "facade_module:door"},
	{"SM_Window", 300, 20, 300, "facade_module:window"},
	{"SM_Wall", 300, 20, 300, "facade_module:wall"},
	{"SM_Roof", 300, 40, 60, "facade_module:roof"},
	{"SM_Huge", 1000, 20, 300, "facade_module:window"},
	{"SM_Tall", 300, 20, 600, "facade_module:wall"},
	{"SM_Narrow", 280, 20, 300, "facade_module:wall"},
	{"SM_Sidewalk", 200, 400, 20, "road_piece:sidewalk"},
	{"SM_SidewalkTile", 100, 100, 20, "road_piece:sidewalk"},
	{"SM_Lamp_A", 40, 40, 500, "prop:street"},
	{"SM_Lamp_B", 40, 40, 500, "prop:street"},
	{"SM_Lamp_C", 40, 40, 500, "prop:street"},
	{"SM_Bench_A", 150, 50, 80, "prop:street", {60, 0, 40}, false},
	{"SM_Bench_B", 150, 50, 80, "prop:street", {60, 0, 40}, false},
	{"SM_Balcony", 300, 100, 30, "prop:facade"},
	{"SM_Floor", 400, 400, 20, "interior:floor"},
	{"SM_RoomWall", 250, 20, 300, "interior:wall"},
	{"SM_Track", 600, 300, 40, "structure:track"},
	{"SM_Oak", 200, 200, 800, "tree"},
};

std::string SamplePath(const char* Name)
{
	return std::string("/Game/Sample/") + Name + "." + Name;
}

FKit SampleKit(std::initializer_list<const char*> Names, const json& Placement = json::object())
{
	FKit Kit;
	Kit.Name = TEXT("Blocks");
	for (const char* Name : Names)
	{
		for (const FSamplePiece& Piece : SamplePieces)
		{
			if (std::string(Piece.Name) != Name)
				continue;
			FKitMesh Mesh = KitTest::MakeMesh({Piece.Name, Piece.X, Piece.Y, Piece.Z, "", Piece.Role});
			Mesh.Path = FString(SamplePath(Piece.Name).c_str());
			Kit.Meshes.Add(Mesh);
		}
	}
	Kit.Placement = KitTest::ParseObject(Placement.dump());
	return Kit;
}

// A sample actor as the tests read it: its mesh, sub-folder and where it stands in the sample frame
// of a camera at -X: the facade runs along world +Y and its front (+Front) faces world -X.
struct FSampleActor
{
	std::string Mesh;
	std::string Folder;
	double Along, Front, Z, Yaw;
};

json SampleGround(double Half = 50000.0)
{
	return {{"class", "Actor"}, {"label", "Ground"}, {"collision_box", {{"min", {-Half, -Half, -100}}, {"max", {Half, Half, 0}}}}};
}

json DrawnLine(const char* Tag, std::vector<std::array<double, 3>> Points, bool bClosed)
{
	json P = json::array();
	for (const auto& Point : Points)
		P.push_back({Point[0], Point[1], Point[2]});
	return {{"class", "Actor"}, {"label", std::string("Line_") + Tag}, {"tags", {Tag}}, {"spline", {{"points", P}, {"linear", true}, {"closed", bClosed}}}};
}

json BalconyRule(const char* Host, const char* Mesh, double P, std::vector<const char*> Tiers)
{
	json Entry = {{"host", SamplePath(Host)}, {"mesh", SamplePath(Mesh)}, {"offset_cm", {0, 60, -30}}, {"p", P}};
	if (!Tiers.empty())
		Entry["tiers"] = Tiers;
	return Entry;
}

class KitSample : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }
	void TearDown() override
	{
		GCurrentLevelEditingViewportClient = nullptr;
		FPluginTest::TearDown();
	}

	void Load(const json& Actors = json::array({SampleGround()}))
	{
		json Assets = json::array();
		for (const FSamplePiece& Piece : SamplePieces)
		{
			json Asset = {{"path", std::string("/Game/Sample/") + Piece.Name}, {"class", "StaticMesh"}, {"size", {Piece.X, Piece.Y, Piece.Z}}};
			if (Piece.bBottom)
				Asset["pivot"] = "bottom";
			else
				Asset["origin"] = Piece.Origin;
			Assets.push_back(Asset);
		}
		FString Error;
		const json Fixture = {{"map", "Blocks"}, {"assets", Assets}, {"actors", Actors}};
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(Fixture.dump().c_str()), Error)) << Utf8(Error);
		UE::StandIn::ResetTransactions();
	}

	UWorld* World() { return GEditor->GetEditorWorldContext().World(); }
	std::string Level() { return Utf8(World()->StandInDescribeLevels()); }

	json Sample(const FKit& Kit, FKitSampleOptions Options, std::string* Error = nullptr)
	{
		TSharedPtr<FJsonObject> Result;
		FString Text;
		BuildKitSample(Result, Kit, Options, Text);
		if (Error)
			*Error = Utf8(Text);
		else
			EXPECT_EQ(Utf8(Text), "");
		return KitTest::ToJson(Result);
	}

	static FKitSampleOptions At(int32 Floors, int32 Modules, const char* Purpose = "")
	{
		FKitSampleOptions Options;
		Options.Floors = Floors;
		Options.Modules = Modules;
		Options.bHasCenter = true;
		Options.Purpose = FString(Purpose);
		return Options;
	}

	// The sample actors in the order they were spawned (by the number in their label).
	std::vector<FSampleActor> Placed()
	{
		std::vector<std::pair<int, FSampleActor>> Numbered;
		for (TActorIterator<AStaticMeshActor> It(World()); It; ++It)
		{
			if (!It->Tags.Contains(FName(TEXT("NorwenthalSample"))))
				continue;
			const std::string Label = Utf8(It->GetActorLabel());
			const FVector L = It->GetActorLocation();
			const std::string Folder = Utf8(It->GetFolderPath().ToString());
			const int Number = std::stoi(Label.substr(Label.rfind('_') + 1));
			double Yaw = std::fmod(It->GetActorRotation().Yaw - 90.0 + 720.0, 360.0);
			if (Yaw > 359.999)
				Yaw -= 360.0;
			Numbered.push_back(
				{Number, {Utf8(It->GetStaticMeshComponent()->GetStaticMesh()->GetName()), Folder.substr(Folder.rfind('/') + 1), L.Y, -L.X, L.Z, Yaw}});
		}
		std::sort(Numbered.begin(), Numbered.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
		std::vector<FSampleActor> Out;
		for (const auto& Entry : Numbered)
			Out.push_back(Entry.second);
		return Out;
	}

	std::vector<FSampleActor> InFolder(const char* Folder)
	{
		std::vector<FSampleActor> Out;
		for (const FSampleActor& P : Placed())
			if (P.Folder == Folder)
				Out.push_back(P);
		return Out;
	}

	// The facade piece's mesh name at storey and module, read from where it stands.
	std::string FacadeAt(int Storey, int Module)
	{
		for (const FSampleActor& P : InFolder("Facade"))
			if (std::abs(P.Z - 300.0 * Storey) < 1e-6 && std::abs(P.Along - (300.0 * Module + 150.0)) < 1e-6)
				return P.Mesh;
		return "";
	}

	template <typename FBuild>
	void ExpectRefused(FBuild&& Build, const std::string& Expected)
	{
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		std::string Error;
		Build(&Error);
		EXPECT_EQ(Error, Expected);
		EXPECT_EQ(Level(), Before);
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps);
	}
};

const json BalconyRules = {
	{"overrides", {{"companions", {BalconyRule("SM_Window", "SM_Balcony", 0.75, {"upper", "top"})}}}},
};
} // namespace

TEST(KitSampleHelpers, PivotOffsetDirectionAndWeightedPicks)
{
	struct FCase
	{
		const char* Name;
		FBox Bounds;
		FVector2D Expected;
	};
	const FCase Cases[] = {
		{"invalid", FBox(), FVector2D(0, 0)},
		{"centred", FBox(FVector(-200, -50, 0), FVector(200, 50, 300)), FVector2D(0, 0)},
		{"15 cm off", FBox(FVector(-185, -50, 0), FVector(215, 50, 300)), FVector2D(0, 0)},
		{"30 cm off, half size 200", FBox(FVector(-170, -50, 0), FVector(230, 50, 300)), FVector2D(0, 0)},
		{"60 cm off, half size 200", FBox(FVector(-140, -50, 0), FVector(260, 50, 300)), FVector2D(1, 0)},
		{"36 by 48 cm off, small", FBox(FVector(26, 38, 0), FVector(46, 58, 10)), FVector2D(0.6, 0.8)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FVector2D D = GetPivotOffsetDirection(Case.Bounds);
		EXPECT_NEAR(D.X, Case.Expected.X, 1e-9);
		EXPECT_NEAR(D.Y, Case.Expected.Y, 1e-9);
	}

	FRandomStream Stream(5);
	EXPECT_EQ(PickWeightedCandidate({}, {}, Stream), nullptr);
	EXPECT_EQ(Stream.GetCurrentSeed(), FRandomStream(5).GetCurrentSeed()) << "no draw for no candidates";
	FKitMesh A, B;
	A.Path = TEXT("/Game/K/a.a");
	B.Path = TEXT("/Game/K/b.b");
	const TArray<const FKitMesh*> Candidates = {&A, &B};
	TMap<FString, int32> Counts;
	Counts.Add(TEXT("A"), 3); // short names, letter case ignored
	int32 PickedA = 0;
	for (int32 Seed = 0; Seed < 4000; ++Seed)
	{
		FRandomStream Picker(Seed), Reference(Seed);
		const FKitMesh* Picked = PickWeightedCandidate(Candidates, Counts, Picker);
		ASSERT_EQ(Picked, Reference.GetFraction() * 5.0 <= 4.0 ? &A : &B) << Seed;
		ASSERT_EQ(Picker.GetCurrentSeed(), Reference.GetCurrentSeed()) << "one draw";
		PickedA += Picked == &A;
	}
	EXPECT_NEAR(PickedA / 4000.0, 0.8, 0.03);
}

TEST_F(KitSample, WholeModulePiecesAndTheModuleTheSampleUses)
{
	Load();
	const FKit Kit = SampleKit({"SM_Door", "SM_Window", "SM_Huge", "SM_Tall", "SM_Narrow"});
	TArray<const FKitMesh*> All;
	for (const FKitMesh& Mesh : Kit.Meshes)
		All.Add(&Mesh);
	FKitMesh Missing = Kit.Meshes[0];
	Missing.Path = TEXT("/Game/Sample/SM_Gone.SM_Gone");
	All.Add(&Missing);
	std::vector<std::string> Passed;
	for (const FKitMesh* Piece : FilterWholeModulePieces(300.0, 300.0, All))
		Passed.push_back(Utf8(Piece->Name));
	// 1000 cm is past 2.1 modules, 600 cm past 1.6 storeys; 280 cm is within 0.9 modules; a mesh that
	// does not load never passes.
	EXPECT_EQ(Passed, (std::vector<std::string>{"SM_Door", "SM_Window", "SM_Narrow"}));
	struct FCase
	{
		double ModuleCm, StoreyCm;
		std::vector<std::string> Expected;
	};
	const FCase Cases[] = {
		{140.0, 300.0, {"SM_Narrow"}}, // 126 to 294 cm across
		{476.2, 300.0, {"SM_Huge"}}, // 428.6 to 1000.02 cm across
		{300.0, 375.0, {"SM_Door", "SM_Window", "SM_Tall", "SM_Narrow"}}, // up to 600 cm high
		{300.0, 187.0, {}}, // up to 299.2 cm high
	};
	for (const FCase& Case : Cases)
	{
		std::vector<std::string> Names;
		for (const FKitMesh* Piece : FilterWholeModulePieces(Case.ModuleCm, Case.StoreyCm, All))
			Names.push_back(Utf8(Piece->Name));
		EXPECT_EQ(Names, Case.Expected) << Case.ModuleCm << " " << Case.StoreyCm;
	}

	// An analysis module of 30 cm is no module: 300 cm is used and the 3 m pieces pass.
	FKit Small = SampleKit({"SM_Window", "SM_Wall"});
	Small.Analysis = KitTest::ParseObject(R"({"module_cm": 30})");
	EXPECT_EQ(Sample(Small, At(1, 2))["facade_pieces"], 2);
	FKit Wide = Small;
	Wide.Analysis = KitTest::ParseObject(R"({"module_cm": 100})");
	ExpectRefused([&](std::string* Error) { Sample(Wide, At(1, 2), Error); },
		"The kit has no whole-module facade piece (wall or window) to build a sample with: see analyze_kit.");
}

TEST_F(KitSample, StoreysTiersAndTheDoorInTheMiddle)
{
	Load();
	// Each tier leans hard on a different piece, so a storey built from the wrong tier shows.
	const json Tiers = {{"learned", {{"tiers", {{"ground", {{"SM_Door", 5000}}}, {"upper", {{"SM_Wall", 5000}}}, {"top", {{"SM_Window", 5000}}}}}}}};
	const FKit Kit = SampleKit({"SM_Door", "SM_Window", "SM_Wall"}, Tiers);
	struct FCase
	{
		int32 Floors, Modules;
		std::vector<std::string> Expected; // per storey: what every module is
	};
	const FCase Cases[] = {
		{1, 5, {"SM_Door"}},
		{1, 4, {"SM_Door"}},
		{2, 5, {"SM_Door", "SM_Window"}},
		{3, 4, {"SM_Door", "SM_Wall", "SM_Window"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::to_string(Case.Floors) + " x " + std::to_string(Case.Modules));
		const json Result = Sample(Kit, At(Case.Floors, Case.Modules));
		EXPECT_EQ(Result["facade_pieces"], Case.Floors * Case.Modules);
		EXPECT_EQ(InFolder("Facade").size(), (size_t)(Case.Floors * Case.Modules));
		EXPECT_EQ(FacadeAt(0, 2), "SM_Door");
		for (int Storey = 0; Storey < Case.Floors; ++Storey)
		{
			for (int Module = 0; Module < Case.Modules; ++Module)
			{
				EXPECT_EQ(FacadeAt(Storey, Module), Case.Expected[Storey]) << Storey << " " << Module;
			}
		}
	}

	// Without counts for the top storey, the upper storey's are used.
	const FKit NoTop = SampleKit({"SM_Door", "SM_Window", "SM_Wall"}, {{"learned", {{"tiers", {{"upper", {{"SM_Wall", 5000}}}}}}}});
	Sample(NoTop, At(2, 3));
	for (int Module = 0; Module < 3; ++Module)
		EXPECT_EQ(FacadeAt(1, Module), "SM_Wall");

	// Walls alone fill the ground storey as well; no door stands in the middle.
	const json Walls = Sample(SampleKit({"SM_Wall"}), At(2, 3));
	EXPECT_EQ(Walls["facade_pieces"], 6);
	for (int Module = 0; Module < 3; ++Module)
		EXPECT_EQ(FacadeAt(0, Module), "SM_Wall");
}

TEST_F(KitSample, TheSameKitAndRulesPlaceWhatAnIndependentReferenceOfTheDrawsPlaces)
{
	Load();
	const FKit Kit = SampleKit({"SM_Door", "SM_Window", "SM_Wall", "SM_Balcony", "SM_Roof"}, BalconyRules);
	const json First = Sample(Kit, At(4, 5));

	// The reference: one stream seeded 1234 for the facade picks (weights all 1: no tiers learned),
	// and one stream per facade piece for its companion rule, seeded from the storey, the module and
	// the string hash of the piece's path.
	FRandomStream Stream(1234);
	const std::vector<std::string> Ground = {"SM_Door", "SM_Window"}, Upper = {"SM_Window", "SM_Wall"};
	std::vector<std::string> Facade;
	int Balconies = 0, UpperWindows = 0;
	for (int Storey = 0; Storey < 4; ++Storey)
	{
		for (int Module = 0; Module < 5; ++Module)
		{
			const std::vector<std::string> Candidates = Storey == 0 && Module == 2 ? std::vector<std::string>{"SM_Door"} : (Storey == 0 ? Ground : Upper);
			const double R = Stream.GetFraction() * (double)Candidates.size();
			const std::string Mesh = Candidates[std::min<size_t>((size_t)std::ceil(R) == 0 ? 0 : (size_t)std::ceil(R) - 1, Candidates.size() - 1)];
			Facade.push_back(Mesh);
			const std::string Path = SamplePath(Mesh.c_str());
			const uint32 Seed = (uint32)((Storey * 100 + Module) * 7919) + ReferenceStringHash(std::u16string(Path.begin(), Path.end()));
			UpperWindows += Mesh == "SM_Window" && Storey > 0;
			if (Mesh == "SM_Window" && Storey > 0 && FRandomStream((int32)Seed).GetFraction() < 0.75)
				++Balconies;
		}
	}
	std::vector<std::string> Built;
	for (int Storey = 0; Storey < 4; ++Storey)
		for (int Module = 0; Module < 5; ++Module)
			Built.push_back(FacadeAt(Storey, Module));
	EXPECT_EQ(Built, Facade);
	EXPECT_EQ(First["companions"], Balconies);
	// Neither every window nor none: the draw decides.
	EXPECT_GT(Balconies, 0);
	EXPECT_LT(Balconies, UpperWindows);
	// Each balcony hangs 60 cm in front of its window, 30 cm below it.
	for (const FSampleActor& P : InFolder("Companions"))
	{
		EXPECT_EQ(P.Mesh, "SM_Balcony");
		EXPECT_NEAR(P.Front, 60.0, 1e-6);
		EXPECT_EQ(FacadeAt((int)std::lround((P.Z + 30.0) / 300.0), (int)std::lround((P.Along - 150.0) / 300.0)), "SM_Window");
	}
	// Roof trim along the top: five 300 cm pieces over the 1500 cm facade.
	EXPECT_EQ(First["facade_pieces"], 25);

	// Again: the same pieces in the same places.
	std::vector<std::string> Before;
	for (const FSampleActor& P : Placed())
		Before.push_back(P.Mesh + P.Folder + std::to_string(P.Along) + std::to_string(P.Front) + std::to_string(P.Z));
	const json Again = Sample(Kit, At(4, 5));
	std::vector<std::string> After;
	for (const FSampleActor& P : Placed())
		After.push_back(P.Mesh + P.Folder + std::to_string(P.Along) + std::to_string(P.Front) + std::to_string(P.Z));
	EXPECT_EQ(After, Before);
	EXPECT_EQ(Again["replaced"], (int)Before.size());
}

TEST_F(KitSample, SidewalkCornerAndStreetFurniture)
{
	Load();
	// Three lamps and two benches give one of each; lamps A and B are switched off.
	const json Placement = {{"overrides", {{"disabled", {"street:sm_lamp_a", "street:sm_lamp_b"}}}}};
	const FKit Kit = SampleKit({"SM_Window", "SM_Sidewalk", "SM_SidewalkTile", "SM_Lamp_A", "SM_Lamp_B", "SM_Lamp_C", "SM_Bench_A", "SM_Bench_B"}, Placement);
	const json Result = Sample(Kit, At(1, 5));
	EXPECT_EQ(Result["street_items"], 2);
	EXPECT_EQ(Result["facade_front"], "+Y");

	// The larger tile, turned so that its 400 cm side runs along the facade: 4 tiles cover 1500 cm
	// and the run ends at 1600; three tiles turned back leave the street at the corner.
	const std::vector<FSampleActor> Sidewalk = InFolder("Sidewalk");
	ASSERT_EQ(Sidewalk.size(), 7u);
	for (int Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Sidewalk[Index].Mesh, "SM_Sidewalk");
		EXPECT_NEAR(Sidewalk[Index].Along, 400.0 * Index + 200.0, 1e-6);
		EXPECT_NEAR(Sidewalk[Index].Front, 110.0, 1e-6);
		EXPECT_NEAR(Sidewalk[Index].Z, -20.0, 1e-6);
		EXPECT_NEAR(Sidewalk[Index].Yaw, 90.0, 1e-6);
	}
	for (int Row = 0; Row < 3; ++Row)
	{
		EXPECT_NEAR(Sidewalk[4 + Row].Along, 1700.0, 1e-6);
		EXPECT_NEAR(Sidewalk[4 + Row].Front, 400.0 * (Row + 0.5) + 10.0, 1e-6);
		EXPECT_NEAR(Sidewalk[4 + Row].Yaw, 180.0, 1e-6);
	}

	// Two groups at one and two thirds of the facade: the lamp at the curb, the bench (which leans
	// +X from its pivot) at the building line, turned so that it leans towards the street.
	const std::vector<FSampleActor> Street = InFolder("Street");
	ASSERT_EQ(Street.size(), 2u);
	EXPECT_EQ(Street[0].Mesh, "SM_Lamp_C");
	EXPECT_NEAR(Street[0].Along, 500.0, 1e-6);
	EXPECT_NEAR(Street[0].Front, 200.0 + 10.0 - 45.0, 1e-6);
	EXPECT_NEAR(Street[0].Yaw, 0.0, 1e-6);
	EXPECT_TRUE(Street[1].Mesh == "SM_Bench_A" || Street[1].Mesh == "SM_Bench_B") << Street[1].Mesh;
	EXPECT_NEAR(Street[1].Along, 1000.0, 1e-6);
	EXPECT_NEAR(Street[1].Front, 65.0, 1e-6);
	EXPECT_NEAR(Street[1].Yaw, 90.0, 1e-6);

	// A lamp rule at the corner stands 60 cm past the end of the run; with one group it would stand
	// at half the facade otherwise.
	const json Corner = {{"overrides", {{"street", {{"SM_Lamp_C", {{"at", "corner"}}}}}, {"disabled", {"street:sm_lamp_a", "street:sm_lamp_b"}}}}};
	Sample(SampleKit({"SM_Window", "SM_Sidewalk", "SM_Lamp_A", "SM_Lamp_B", "SM_Lamp_C"}, Corner), At(1, 5));
	ASSERT_EQ(InFolder("Street").size(), 1u);
	EXPECT_NEAR(InFolder("Street")[0].Along, 1660.0, 1e-6);

	// No sidewalk piece: no sidewalk, no corner, no street items; the facade and its companions stand.
	const FKit Bare = SampleKit({"SM_Window", "SM_Wall", "SM_Balcony", "SM_Lamp_C", "SM_Bench_A"}, BalconyRules);
	const json NoWalk = Sample(Bare, At(3, 5));
	EXPECT_EQ(NoWalk["street_items"], 0);
	EXPECT_TRUE(InFolder("Sidewalk").empty());
	EXPECT_TRUE(InFolder("Street").empty());
	EXPECT_EQ(InFolder("Facade").size(), 15u);
	EXPECT_EQ(NoWalk["companions"], (int)InFolder("Companions").size());
}

TEST_F(KitSample, PurposesRebuildUndoClearAndRefusals)
{
	Load();
	const FKit Kit = SampleKit({"SM_Door", "SM_Window", "SM_Wall", "SM_Sidewalk", "SM_Lamp_C"});
	const std::string Empty = Level();

	// Clearing nothing removes nothing and leaves no undo step.
	EXPECT_EQ(ClearKitSample(), 0);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 0);

	// "dressing" and "city" build the facade; each build is one undo step, clearing included.
	const json First = Sample(Kit, At(2, 3, "dressing"));
	EXPECT_EQ(First["facade_pieces"], 6);
	const int Count = (int)Placed().size();
	EXPECT_EQ(First["replaced"], 0);
	const std::string FirstLevel = Level();
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 1);
	const json Second = Sample(Kit, At(3, 4, "City"));
	EXPECT_EQ(Second["facade_pieces"], 12);
	EXPECT_EQ(Second["replaced"], Count);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 2);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis: kit sample");
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Level(), FirstLevel);

	// The keys in order, and "next".
	std::vector<std::string> Keys;
	for (const auto& Entry : Second.items())
		Keys.push_back(Entry.key());
	EXPECT_EQ(
		Keys, (std::vector<std::string>{"folder", "facade_pieces", "companions", "street_items", "replaced", "facade_front", "placement", "location", "next"}));
	EXPECT_EQ(Second["folder"], "Norwenthal/KitSample");
	EXPECT_EQ(Second["next"].get<std::string>().rfind("Look at the picture: is every piece where it belongs", 0), 0u);

	// A kit without whole-module pieces, and a room sample of a kit without a floor piece, keep the
	// previous sample and leave no undo step.
	ExpectRefused(
		[&](std::string* Error) {
			Sample(SampleKit({"SM_Huge", "SM_Roof"}), At(2, 3), Error);
		},
		"The kit has no whole-module facade piece (wall or window) to build a sample with: see analyze_kit.");
	ExpectRefused([&](std::string* Error) { Sample(SampleKit({"SM_RoomWall"}), At(2, 3, "interior"), Error); },
		"The kit has no floor piece for a room (analyze_kit: interior:floor). Give the floor mesh that role with set_kit_roles.");
	ExpectRefused([&](std::string* Error) { Sample(SampleKit({"SM_Oak"}), At(2, 3, "station"), Error); },
		"The kit has no track piece (analyze_kit: structure:track). Give the track mesh that role with set_kit_roles.");

	// clear_kit_sample: one undo step that brings the sample back.
	const int32 Steps = UE::StandIn::GetUndoCount();
	EXPECT_EQ(KitTest::ToJson(HandleClearKitSample(nullptr).ToJson()), json({{"removed", Count}, {"ok", true}}));
	EXPECT_EQ(Level(), Empty);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 1);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis: remove the kit sample");
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Level(), FirstLevel);
}

TEST_F(KitSample, RoomStationAndNatureSamplesStaySmallBesideDrawnLinesAndReplaceInOneStep)
{
	// A drawn room far bigger than the sample, and a long drawn track: the samples ignore both.
	Load(json::array({SampleGround(),
		DrawnLine("CorvantisCityArea", {{-5000, -5000, 0}, {5000, -5000, 0}, {5000, 5000, 0}, {-5000, 5000, 0}}, true),
		DrawnLine("CorvantisTrack", {{-20000, 3000, 0}, {20000, 3000, 0}}, false)}));
	const FKit Kit = SampleKit({"SM_Window", "SM_Floor", "SM_RoomWall", "SM_Track", "SM_Oak"});
	Sample(Kit, At(1, 2));
	const int Facade = (int)Placed().size();
	struct FCase
	{
		const char* Purpose;
		const char* Folder;
		double MaxSpanCm;
		const char* Picture;
	};
	const FCase Cases[] = {
		{"interior", "Room", 800.0, "Left: the room from three quarters (the ceiling may hide it: hide the ceiling to look). Right: closer."},
		{"Station", "Station", 4600.0, "Left: the stretch of station from three quarters. Right: the platform close up."},
		{"nature", "Nature", 2300.0, "Left: the clearing from above at three quarters. Right: the ground close up."},
	};
	int Previous = Facade;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Purpose);
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		FKitSampleOptions Options = At(1, 1, Case.Purpose);
		Options.bPicture = true;
		const json Result = Sample(Kit, Options);
		EXPECT_EQ(Result["replaced"], Previous);
		EXPECT_EQ(Result["folder"], "Norwenthal/KitSample");
		EXPECT_EQ(Result["picture"], Case.Picture);
		EXPECT_EQ(Result["image_mime"], "image/jpeg");
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 1);
		EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis: kit sample");
		const std::vector<FSampleActor> Now = Placed();
		ASSERT_FALSE(Now.empty());
		FBox Box;
		for (const FSampleActor& P : Now)
		{
			EXPECT_EQ(P.Folder, Case.Folder);
			Box += FVector(P.Along, P.Front, 0.0);
		}
		EXPECT_LE(FMath::Max(Box.GetSize().X, Box.GetSize().Y), Case.MaxSpanCm);
		for (TActorIterator<AActor> It(World()); It; ++It)
		{
			EXPECT_FALSE(Utf8(It->GetActorLabel()).rfind("Norwenthal_", 0) == 0) << Utf8(It->GetActorLabel());
			EXPECT_EQ(Cast<ASceneCapture2D>(*It), nullptr);
		}
		ASSERT_TRUE(GEditor->UndoTransaction());
		EXPECT_EQ(Level(), Before);
		ASSERT_TRUE(GEditor->RedoTransaction());
		Previous = (int)Now.size();
	}
}

TEST_F(KitSample, ThePictureIsTwoViewsSideBySideAndNeverPartOfTheUndoStep)
{
	Load();
	const FKit Kit = SampleKit({"SM_Door", "SM_Window", "SM_Wall", "SM_Sidewalk", "SM_Lamp_C"});
	FKitSampleOptions Options = At(3, 4);
	Options.bPicture = false;
	const json Plain = Sample(Kit, Options);
	EXPECT_FALSE(Plain.contains("image_base64") || Plain.contains("image_mime") || Plain.contains("picture"));

	Options.bPicture = true;
	const std::string Before = Level();
	std::vector<const AActor*> Replaced;
	for (TActorIterator<AActor> It(World()); It; ++It)
		Replaced.push_back(*It);
	const json Result = Sample(Kit, Options);
	EXPECT_EQ(Result["image_mime"], "image/jpeg");
	// No view looks at the sample, so nothing would want its textures: its meshes were made resident
	// and the picture waited for them.
	int32 Pieces = 0;
	for (TActorIterator<AActor> It(World()); It; ++It)
	{
		TArray<UStaticMeshComponent*> Components;
		if (It->Tags.Contains(FName(TEXT("NorwenthalSample"))))
			It->GetComponents(Components);
		for (const UStaticMeshComponent* Component : Components)
		{
			const UStaticMesh* Mesh = Component->GetStaticMesh();
			ASSERT_NE(Mesh, nullptr);
			EXPECT_TRUE(Mesh->StandInIsForcedResident()) << Utf8(Mesh->GetName());
			EXPECT_EQ(Mesh->StandInGetStreamingTicksLeft(), 0) << Utf8(Mesh->GetName());
			++Pieces;
		}
	}
	EXPECT_GT(Pieces, 0);
	// The sample's undo step holds the pieces it placed and those it replaced, and nothing else.
	for (const AActor* Held : UE::StandIn::GetNewestUndoActors())
	{
		const bool bPiece = std::find(Replaced.begin(), Replaced.end(), Held) != Replaced.end() || Held->Tags.Contains(FName(TEXT("NorwenthalSample")));
		EXPECT_TRUE(bPiece) << Utf8(Held->GetClass()->GetName());
	}
	EXPECT_EQ(Result["picture"], "Left: the whole sample from three quarters. Right: the ground floor and the sidewalk close up.");
	std::vector<std::string> Keys;
	for (const auto& Entry : Result.items())
		Keys.push_back(Entry.key());
	EXPECT_EQ(std::vector<std::string>(Keys.end() - 4, Keys.end()), (std::vector<std::string>{"image_mime", "image_base64", "picture", "next"}));

	// No capture stays in the level and one undo step takes back exactly the sample; its redo brings
	// back the sample and no capture.
	auto ExpectNoCapture = [this]()
	{
		for (TActorIterator<AActor> It(World()); It; ++It)
			EXPECT_EQ(Cast<ASceneCapture2D>(*It), nullptr);
	};
	ExpectNoCapture();
	const std::string After = Level();
	ASSERT_TRUE(GEditor->UndoTransaction());
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 0);
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(Level(), Before);
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(Level(), After);
	ExpectNoCapture();

	// Decoded by libjpeg: 1280 x 480, whose halves are the two views of the sample's box from the
	// camera side (-X), made here from the positions worked out independently.
	TArray<uint8> Jpeg;
	ASSERT_TRUE(FBase64::Decode(FString(Result["image_base64"].get<std::string>().c_str()), Jpeg));
	const TSharedPtr<IImageWrapper> Decoder =
		FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper"))).CreateImageWrapper(EImageFormat::JPEG);
	ASSERT_TRUE(Decoder->SetCompressed(Jpeg.GetData(), Jpeg.Num()));
	ASSERT_EQ(Decoder->GetWidth(), 1280);
	ASSERT_EQ(Decoder->GetHeight(), 480);
	TArray64<uint8> Raw;
	ASSERT_TRUE(Decoder->GetRaw(ERGBFormat::BGRA, 8, Raw));

	FBox Box;
	for (TActorIterator<AActor> It(World()); It; ++It)
		if (It->Tags.Contains(FName(TEXT("NorwenthalSample"))))
			Box += It->GetComponentsBoundingBox(true);
	const FVector P = Box.GetCenter();
	const double D = FMath::Max(Box.GetExtent().Size(), 300.0);
	const double Yaw0 = 180.0;
	const FVector WideAt = P + FRotator(18, Yaw0 + 35, 0).Vector() * (1.6 * D);
	const FVector Target(P.X, P.Y, Box.Min.Z + 250.0);
	const FVector CloseAt = Target + FRotator(8, Yaw0 - 30, 0).Vector() * (0.75 * D);
	TArray<FColor> Wide, Close;
	// Exposed by hand: a one-shot capture left to automatic exposure would come out darker.
	TArray<FColor> Exposed;
	ASSERT_TRUE(SpawnCaptureActor(World(), P - FVector(2.0 * D, 0.0, 0.0), FRotator::ZeroRotator, Exposed));
	{
		UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
		Target->InitAutoFormat(640, 480);
		Target->UpdateResourceImmediate(true);
		FActorSpawnParameters Params;
		Params.ObjectFlags = RF_Transient;
		ASceneCapture2D* Camera = World()->SpawnActor<ASceneCapture2D>(P - FVector(2.0 * D, 0.0, 0.0), FRotator::ZeroRotator, Params);
		Camera->GetCaptureComponent2D()->FOVAngle = 55.0f;
		Camera->GetCaptureComponent2D()->TextureTarget = Target;
		Camera->GetCaptureComponent2D()->CaptureScene();
		TArray<FColor> Automatic;
		ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Automatic));
		Camera->Destroy(false, false);
		Target->ReleaseResource();
		int64 ExposedSum = 0, AutomaticSum = 0;
		for (int32 Pixel = 0; Pixel < Exposed.Num(); ++Pixel)
		{
			ExposedSum += Exposed[Pixel].R + Exposed[Pixel].G + Exposed[Pixel].B;
			AutomaticSum += Automatic[Pixel].R + Automatic[Pixel].G + Automatic[Pixel].B;
		}
		EXPECT_GT(ExposedSum, 2 * AutomaticSum);
	}
	ASSERT_TRUE(SpawnCaptureActor(World(), WideAt, (P - WideAt).Rotation(), Wide));
	ASSERT_TRUE(SpawnCaptureActor(World(), CloseAt, (Target - CloseAt).Rotation(), Close));
	ASSERT_EQ(Wide.Num(), 307200);
	// The mean difference per channel against each view, and against the view of the other half.
	auto Difference = [&Raw](const TArray<FColor>& View, int32 Left)
	{
		double Sum = 0.0;
		for (int32 Y = 0; Y < 480; ++Y)
		{
			for (int32 X = 0; X < 640; ++X)
			{
				const uint8* Pixel = &Raw[((int64)Y * 1280 + Left + X) * 4];
				const FColor& C = View[Y * 640 + X];
				Sum += std::abs(Pixel[0] - C.B) + std::abs(Pixel[1] - C.G) + std::abs(Pixel[2] - C.R);
				EXPECT_EQ(Pixel[3], 255);
			}
		}
		return Sum / (640.0 * 480.0 * 3.0);
	};
	// Taken once the sample's meshes had compiled and their textures streamed in: not one piece is
	// drawn in the flat grey of a mesh still compiling (the sky and the lit pieces are never grey).
	int64 Grey = 0;
	for (int64 Pixel = 0; Pixel < (int64)1280 * 480; ++Pixel)
	{
		const uint8* P = &Raw[Pixel * 4];
		Grey += std::abs(P[0] - 128) <= 6 && std::abs(P[1] - 128) <= 6 && std::abs(P[2] - 128) <= 6 ? 1 : 0;
	}
	EXPECT_LT(Grey, 1280 * 480 / 200) << Grey << " grey pixels";
	EXPECT_LT(Difference(Wide, 0), 3.0);
	EXPECT_LT(Difference(Close, 640), 3.0);
	EXPECT_GT(Difference(Close, 0), 3.0 * Difference(Wide, 0));
	EXPECT_NE(Wide, Close);

	// Nothing to look at: no picture.
	TArray64<uint8> None;
	EXPECT_FALSE(CaptureScenePicture(World(), FBox(), FVector(-1, 0, 0), None));
	EXPECT_EQ(None.Num(), 0);
}

namespace
{
class KitSampleTool : public KitSample
{
protected:
	void SaveKit(const json& Placement = json::object())
	{
		FKit Kit;
		Kit.Name = TEXT("Blocks");
		Kit.Folders.Add(TEXT("/Game/Sample"));
		for (const FSamplePiece& Piece : SamplePieces)
		{
			const bool bKept = std::string(Piece.Name) == "SM_Door" || std::string(Piece.Name) == "SM_Window" || std::string(Piece.Name) == "SM_Wall";
			Kit.HandRoles.Add(FString(SamplePath(Piece.Name).c_str()), bKept ? FString(Piece.Role) : FString(TEXT("excluded")));
		}
		Kit.Placement = KitTest::ParseObject(Placement.dump());
		ASSERT_TRUE(SaveKitProfile(Kit));
	}

	json Call(json Args)
	{
		Args["kit"] = "Blocks";
		return KitTest::ToJson(HandleBuildKitSample(KitTest::ParseObject(Args.dump())).ToJson());
	}
};
} // namespace

TEST_F(KitSampleTool, ArgumentsAreClampedBeforeRoundingAndXWithoutYIsInFrontOfTheCamera)
{
	Load();
	SaveKit();
	struct FCase
	{
		json Args;
		int Pieces;
	};
	const FCase Cases[] = {
		{{{"floors", 0}, {"modules", 2}}, 2},
		{{{"floors", 20}, {"modules", 1}}, 12},
		{{{"floors", 2.5}, {"modules", 1}}, 3},
		{{{"floors", 1e300}, {"modules", 1}}, 12},
		{{{"floors", -1e300}, {"modules", 1}}, 1},
		{{{"floors", 1}, {"modules", 30}}, 16},
		{{{"floors", 1}, {"modules", 0.4}}, 1},
		{{{"floors", "three"}, {"modules", 1}}, 4},
		{json::object(), 20},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Args.dump());
		json Args = Case.Args;
		Args["picture"] = false;
		Args["x"] = 0;
		Args["y"] = 0;
		const json Result = Call(Args);
		EXPECT_EQ(Result["ok"], true) << Result.dump();
		EXPECT_EQ(Result["facade_pieces"], Case.Pieces);
		EXPECT_EQ(Result["kit"], "Blocks");
	}

	// x without y: no centre, the sample goes 25 m in front of the camera, on the ground. The camera
	// then moves 50 cm along the facade: the rebuild's ground trace there passes through the sample
	// it replaces and still finds the ground.
	FLevelEditorViewportClient Viewport;
	Viewport.SetViewRotation(FRotator(-20, 0, 0));
	GCurrentLevelEditingViewportClient = &Viewport;
	for (int Round = 0; Round < 2; ++Round)
	{
		Viewport.SetViewLocation(FVector(0, 50.0 * Round, 800));
		const json Result = Call({{"x", 9000}, {"z", 700}, {"floors", 2}, {"modules", 1}, {"picture", false}});
		ASSERT_EQ(Result["ok"], true) << Result.dump();
		EXPECT_EQ(Result["replaced"], Round == 0 ? 20 : 2);
		for (TActorIterator<AStaticMeshActor> It(World()); It; ++It)
		{
			EXPECT_NEAR(It->GetActorLocation().X, 2500.0, 1.0);
			EXPECT_GE(It->GetActorLocation().Z, -1e-6);
		}
		EXPECT_EQ(Result["location"], json({2500, 150 + 50 * Round, 300})) << Round;
	}
	// The errors the tool answers.
	EXPECT_EQ(KitTest::ToJson(HandleBuildKitSample(KitTest::ParseObject(R"({"kit": "Nope"})")).ToJson())["code"], "not_found");
}
