// The road-kind services, called directly on small fixture levels in the in-process editor: words,
// tags and purposes, marking and unmarking spline actors, spawning and drawing roads, describing
// and counting them, and the ground probe.
#include "PluginTestSupport.h"

#include "Components/SplineComponent.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "LevelEditorViewport.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "Styling/StyleColors.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "Tools/Level/CorvantisRoadKinds.h"

#include <cmath>
#include <nlohmann/json.hpp>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
// Ground from -50000 to 50000 cm with its top at z 0; splines of each state; a mesh actor.
const char* RoadFixture = R"({
  "map": "Roads",
  "assets": [{"path": "/Game/Props/SM_Box", "class": "StaticMesh"}],
  "actors": [
    {"class": "Actor", "label": "Ground", "collision_box": {"min": [-50000, -50000, -100], "max": [50000, 50000, 0]}},
    {"class": "Actor", "label": "OldRoad", "tags": ["Keep", "CorvantisRoad", "Other"],
     "spline": {"points": [[0, 0, 0], [1000, 0, 0]], "linear": true}},
    {"class": "Actor", "label": "Open", "spline": {"points": [[0, 0, 0], [1000, 0, 0], [1000, 1000, 0]], "linear": true}},
    {"class": "Actor", "label": "Second", "spline": {"points": [[0, 0, 0], [0, 500, 0]]}},
    {"class": "Actor", "label": "TaggedNoSpline", "tags": ["CorvantisStreet"]},
    {"class": "StaticMeshActor", "label": "Box", "mesh": "/Game/Props/SM_Box"}
  ]
})";

const FLinearColor Avenue(1.0f, 0.45f, 0.05f, 1.0f);
const FLinearColor Area(0.2f, 0.85f, 0.35f, 1.0f);

json AsJson(const TSharedPtr<FJsonObject>& Object)
{
	FString Text;
	FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return json::parse(Utf8(Text));
}

std::vector<std::string> TagsOf(const AActor* Actor)
{
	std::vector<std::string> Tags;
	for (const FName& Tag : Actor->Tags)
		Tags.push_back(Utf8(Tag.ToString()));
	return Tags;
}
} // namespace

class RoadKinds : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(RoadFixture), Error)) << Utf8(Error);
		UE::StandIn::ResetTransactions();
		Changed = OnCitySetupChanged().AddLambda([this] { ++Broadcasts; });
	}
	void TearDown() override
	{
		OnCitySetupChanged().Remove(Changed);
		GCurrentLevelEditingViewportClient = nullptr;
		FPluginTest::TearDown();
	}

	UWorld* World() { return GEditor->GetEditorWorldContext().World(); }
	AActor* Find(const char* Label)
	{
		for (TActorIterator<AActor> It(World()); It; ++It)
		{
			if (It->GetActorLabel() == FString(Label))
				return *It;
		}
		return nullptr;
	}
	USplineComponent* SplineOf(const char* Label) { return Find(Label)->FindComponentByClass<USplineComponent>(); }
	TArray<AActor*> Selected()
	{
		TArray<AActor*> Actors;
		USelection* Selection = GEditor->GetSelectedActors();
		for (int32 Index = 0; Index < Selection->Num(); ++Index)
			Actors.Add(Cast<AActor>(Selection->GetSelectedObject(Index)));
		return Actors;
	}
	// A viewport whose perspective view looks from Location with Rotation (the orthographic view
	// looks elsewhere, so a wrong view shows).
	void LookFrom(const FVector& Location, const FRotator& Rotation, bool bPerspective = true)
	{
		Viewport.StandInSetPerspective(!bPerspective);
		Viewport.SetViewLocation(FVector(-30000.0, -30000.0, 99.0));
		Viewport.SetViewRotation(FRotator(0.0, 180.0, 0.0));
		Viewport.StandInSetPerspective(bPerspective);
		Viewport.SetViewLocation(Location);
		Viewport.SetViewRotation(Rotation);
		GCurrentLevelEditingViewportClient = &Viewport;
	}

	FLevelEditorViewportClient Viewport;
	FDelegateHandle Changed;
	int32 Broadcasts = 0;
};

TEST(RoadKindWords, ParseFormatAndPurposes)
{
	const struct
	{
		const char* Word;
		ERoadKind Kind;
	} Parses[] = {{"avenue", ERoadKind::Avenue},
		{"AVENUE", ERoadKind::Avenue},
		{"aVeNuE", ERoadKind::Avenue},
		{"street", ERoadKind::Street},
		{"area", ERoadKind::Area},
		{"Track", ERoadKind::Track},
		{"trail", ERoadKind::Trail},
		{"stream", ERoadKind::Stream},
		{"corridor", ERoadKind::Corridor},
		{"road", ERoadKind::None},
		{"zone", ERoadKind::None},
		{"", ERoadKind::None},
		{" avenue", ERoadKind::None}};
	for (const auto& Case : Parses)
		EXPECT_EQ(ParseRoadKind(FString(Case.Word)), Case.Kind) << Case.Word;

	EXPECT_EQ(Utf8(RoadKindToWord(ERoadKind::Area)), "area");
	EXPECT_EQ(Utf8(RoadKindToTag(ERoadKind::Area).ToString()), "CorvantisCityArea");
	EXPECT_EQ(Utf8(RoadKindToTag(ERoadKind::Corridor).ToString()), "CorvantisCorridor");
	for (const ERoadKind Unknown : {ERoadKind::None, (ERoadKind)8, (ERoadKind)255})
	{
		EXPECT_TRUE(RoadKindToWord(Unknown).IsEmpty());
		EXPECT_TRUE(RoadKindToTag(Unknown).IsNone());
	}

	const struct
	{
		const char* Purpose;
		std::vector<ERoadKind> Kinds;
	} Purposes[] = {{"station", {ERoadKind::Track}},
		{"NATURE", {ERoadKind::Trail, ERoadKind::Stream}},
		{"Nature", {ERoadKind::Trail, ERoadKind::Stream}},
		{"interior", {ERoadKind::Corridor}},
		{"Dressing", {}},
		{"city", {ERoadKind::Avenue, ERoadKind::Street}},
		{"", {ERoadKind::Avenue, ERoadKind::Street}},
		{"harbour", {ERoadKind::Avenue, ERoadKind::Street}}};
	for (const auto& Case : Purposes)
	{
		const TArray<ERoadKind> Kinds = RoadKindsForPurpose(FString(Case.Purpose));
		EXPECT_EQ(std::vector<ERoadKind>(Kinds.begin(), Kinds.end()), Case.Kinds) << Case.Purpose;
		const TArray<ERoadKind> Same = GetPurposeLineKinds(FString(Case.Purpose));
		EXPECT_EQ(std::vector<ERoadKind>(Same.begin(), Same.end()), Case.Kinds) << Case.Purpose;
	}
}

TEST_F(RoadKinds, TheFirstRoadTagInReadingOrderDecides)
{
	const struct
	{
		std::vector<const char*> Tags;
		ERoadKind Kind;
	} Cases[] = {{{}, ERoadKind::None},
		{{"Keep"}, ERoadKind::None},
		{{"CorvantisRoad"}, ERoadKind::Avenue},
		{{"CorvantisAvenue", "CorvantisStreet"}, ERoadKind::Street},
		{{"CorvantisTrack", "CorvantisCityArea"}, ERoadKind::Area},
		{{"CorvantisCorridor", "CorvantisRoad"}, ERoadKind::Avenue},
		{{"CorvantisStream", "CorvantisTrail"}, ERoadKind::Trail},
		{{"CorvantisArea"}, ERoadKind::None}};
	AActor* Actor = Find("Second");
	for (const auto& Case : Cases)
	{
		Actor->Tags.Empty();
		for (const char* Tag : Case.Tags)
			Actor->Tags.Add(FName(Tag));
		EXPECT_EQ(GetActorRoadKind(Actor), Case.Kind) << (Case.Tags.empty() ? "" : Case.Tags[0]);
	}
	EXPECT_EQ(GetActorRoadKind(nullptr), ERoadKind::None);
}

TEST_F(RoadKinds, MarkingReplacesEveryRoadTagAsOneUndoStep)
{
	AActor* Old = Find("OldRoad");
	EXPECT_EQ(GetActorRoadKind(Old), ERoadKind::Avenue);
	const std::string Before = Utf8(World()->StandInDescribeLevels());

	EXPECT_EQ(MarkSelectedRoadKind({Old}, ERoadKind::Street), 1);
	EXPECT_EQ(TagsOf(Old), (std::vector<std::string>{"Keep", "Other", "CorvantisStreet"}));
	EXPECT_EQ(SplineOf("OldRoad")->GetUnselectedSplineSegmentColor(), FLinearColor(0.15f, 0.55f, 1.0f, 1.0f));
	EXPECT_GT(SplineOf("OldRoad")->StandInGetRenderStateDirtyCount(), 0);
	EXPECT_EQ(Broadcasts, 1);
	EXPECT_EQ(UE::StandIn::GetUndoTitles(), TArray<FString>({TEXT("Corvantis Mark Road")}));

	// The same kind again leaves the tag once.
	EXPECT_EQ(MarkSelectedRoadKind({Old}, ERoadKind::Street), 1);
	EXPECT_EQ(TagsOf(Old), (std::vector<std::string>{"Keep", "Other", "CorvantisStreet"}));
	EXPECT_EQ(Broadcasts, 2);

	ASSERT_TRUE(GEditor->UndoTransaction());
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Utf8(World()->StandInDescribeLevels()), Before);
}

// A spline that is not the actor's root is recorded only by its own Modify: undoing a mark puts
// its colour and loop back with the tags.
TEST_F(RoadKinds, MarkingASplineBelowAnotherRootUndoesItsColourWithTheTags)
{
	AActor* Actor = World()->SpawnActor<AActor>(FVector(0, 0, 0), FRotator::ZeroRotator, FActorSpawnParameters());
	USceneComponent* Root = NewObject<USceneComponent>(Actor, FName(TEXT("Root")), RF_Transactional);
	Actor->SetRootComponent(Root);
	Actor->AddInstanceComponent(Root);
	Root->RegisterComponent();
	USplineComponent* Spline = NewObject<USplineComponent>(Actor, FName(TEXT("Path")), RF_Transactional);
	Actor->AddInstanceComponent(Spline);
	Spline->RegisterComponent();
	Spline->SetSplinePoints({FVector(0, 0, 0), FVector(1000, 0, 0), FVector(1000, 1000, 0)}, ESplineCoordinateSpace::World, true);
	Actor->Tags.Add(FName(TEXT("CorvantisStreet")));
	ColorRoadSpline(Spline, ERoadKind::Street);
	ASSERT_NE(Actor->GetRootComponent(), Spline);
	UE::StandIn::ResetTransactions();
	const std::string Before = Utf8(World()->StandInDescribeLevels());

	EXPECT_EQ(MarkSelectedRoadKind({Actor}, ERoadKind::Area), 1);
	EXPECT_EQ(Spline->GetUnselectedSplineSegmentColor(), Area);
	EXPECT_TRUE(Spline->IsClosedLoop());
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(TagsOf(Actor), (std::vector<std::string>{"CorvantisStreet"}));
	EXPECT_EQ(Spline->GetUnselectedSplineSegmentColor(), FLinearColor(0.15f, 0.55f, 1.0f, 1.0f));
	EXPECT_FALSE(Spline->IsClosedLoop());
	EXPECT_EQ(Utf8(World()->StandInDescribeLevels()), Before);
}

TEST_F(RoadKinds, AnAreaClosesItsLoopAndUnmarkingKeepsItClosedAndWhite)
{
	AActor* Open = Find("Open");
	USplineComponent* Spline = SplineOf("Open");
	ASSERT_FALSE(Spline->IsClosedLoop());
	const double OpenLength = Spline->GetSplineLength();
	const std::string Before = Utf8(World()->StandInDescribeLevels());

	EXPECT_EQ(MarkSelectedRoadKind({Open}, ERoadKind::Area), 1);
	EXPECT_TRUE(Spline->IsClosedLoop());
	// The loop's closing segment counts once the spline is updated.
	EXPECT_NEAR(Spline->GetSplineLength(), OpenLength + 1000.0 * std::sqrt(2.0), 1e-3);
	EXPECT_EQ(Spline->GetUnselectedSplineSegmentColor(), Area);
	EXPECT_EQ(TagsOf(Open), (std::vector<std::string>{"CorvantisCityArea"}));

	// A theme whose white is not pure white shows the colour comes from the theme.
	UE::StandIn::SetThemeColor(EStyleColor::White, FLinearColor(0.9f, 0.9f, 0.9f, 1.0f));
	EXPECT_EQ(MarkSelectedRoadKind({Open}, ERoadKind::None), 1);
	UE::StandIn::SetThemeColor(EStyleColor::White, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
	EXPECT_TRUE(Spline->IsClosedLoop());
	EXPECT_TRUE(Open->Tags.IsEmpty());
	EXPECT_EQ(Spline->GetUnselectedSplineSegmentColor(), FLinearColor(0.9f, 0.9f, 0.9f, 1.0f));
	EXPECT_EQ(GetActorRoadKind(Open), ERoadKind::None);

	ASSERT_TRUE(GEditor->UndoTransaction());
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_FALSE(Spline->IsClosedLoop());
	EXPECT_EQ(Utf8(World()->StandInDescribeLevels()), Before);
}

TEST_F(RoadKinds, OnlySplineActorsAreMarkedAndNoneMarkedLeavesNoUndoStep)
{
	EXPECT_EQ(MarkSelectedRoadKind({Find("Open"), nullptr, Find("Box"), Find("Second")}, ERoadKind::Avenue), 2);
	EXPECT_EQ(Broadcasts, 1);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 1);
	EXPECT_TRUE(Find("Box")->Tags.IsEmpty());
	EXPECT_EQ(SplineOf("Second")->GetUnselectedSplineSegmentColor(), Avenue);

	const std::string Before = Utf8(World()->StandInDescribeLevels());
	EXPECT_EQ(MarkSelectedRoadKind({Find("Box"), Find("TaggedNoSpline")}, ERoadKind::Street), 0);
	EXPECT_EQ(MarkSelectedRoadKind({}, ERoadKind::None), 0);
	EXPECT_EQ(Broadcasts, 1);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 1);
	EXPECT_EQ(Utf8(World()->StandInDescribeLevels()), Before);
}

TEST_F(RoadKinds, SpawnedRoadsAreLabelledTaggedAndFiledUnderRoads)
{
	EXPECT_EQ(SpawnRoadSplineActor(World(), {FVector(0, 0, 0)}, ERoadKind::Street, false, false, FString()), nullptr);
	EXPECT_EQ(SpawnRoadSplineActor(nullptr, {FVector(0, 0, 0), FVector(1, 0, 0)}, ERoadKind::Street, false, false, FString()), nullptr);
	EXPECT_EQ(Broadcasts, 0);

	const struct
	{
		ERoadKind Kind;
		const char* Label;
		const char* Expected;
		std::vector<std::string> Tags;
	} Cases[] = {{ERoadKind::Street, "", "Road_street", {"CorvantisStreet"}},
		{ERoadKind::None, "", "Road_spline", {}},
		{ERoadKind::Avenue, "Avenida_Norte", "Avenida_Norte", {"CorvantisAvenue"}}};
	int32 Spawned = 0;
	for (const auto& Case : Cases)
	{
		UE::StandIn::BeginTransaction(FText::FromString(TEXT("Test")));
		AActor* Road = SpawnRoadSplineActor(
			World(), {FVector(500, 600, 10), FVector(1500, 600, 20), FVector(1500, 1600, 30)}, Case.Kind, false, true, FString(Case.Label));
		UE::StandIn::EndTransaction();
		ASSERT_NE(Road, nullptr);
		EXPECT_EQ(Broadcasts, ++Spawned);
		EXPECT_EQ(Utf8(Road->GetActorLabel()), Case.Expected);
		EXPECT_EQ(TagsOf(Road), Case.Tags);
		EXPECT_EQ(Utf8(Road->GetFolderPath().ToString()), "PCG/Roads");
		EXPECT_EQ(Road->GetClass(), AActor::StaticClass());
		USplineComponent* Spline = Road->FindComponentByClass<USplineComponent>();
		ASSERT_NE(Spline, nullptr);
		EXPECT_EQ(Road->GetRootComponent(), Spline);
		// Made as the editor's Add Component makes one, so the user can rename or remove it in Details.
		EXPECT_EQ(Spline->CreationMethod, EComponentCreationMethod::Instance);
		EXPECT_TRUE(Spline->IsRegistered());
		EXPECT_TRUE(Spline->HasAnyFlags(RF_Transactional));
		EXPECT_EQ(Utf8(Spline->GetName()), "RoadSpline");
		EXPECT_EQ(Spline->StandInGetUpdateCount(), 1);
		EXPECT_EQ(Road->GetActorLocation(), FVector(500, 600, 10));
		EXPECT_EQ(Spline->GetLocationAtSplinePoint(2, ESplineCoordinateSpace::World), FVector(1500, 1600, 30));
		EXPECT_EQ(Spline->GetSplinePointType(1), ESplinePointType::Linear);
		EXPECT_NEAR(Spline->GetSplineLength(), std::sqrt(1000.0 * 1000.0 + 100.0) * 2.0, 1e-3);
	}

	// Closed and curved: the default point type, the loop closed.
	AActor* Ring = SpawnRoadSplineActor(World(), {FVector(0, 0, 0), FVector(1000, 0, 0), FVector(0, 1000, 0)}, ERoadKind::Avenue, true, false, FString());
	USplineComponent* Spline = Ring->FindComponentByClass<USplineComponent>();
	EXPECT_TRUE(Spline->IsClosedLoop());
	EXPECT_EQ(Spline->GetSplinePointType(0), Spline->DefaultPointType);
	EXPECT_NE(Spline->GetSplinePointType(0), ESplinePointType::Linear);
}

TEST_F(RoadKinds, DescriptionRoundsLengthAndBoundsHalvesUp)
{
	// A 12345 cm straight road whose low bounds corner is (-149.9, 250).
	AActor* Road = SpawnRoadSplineActor(World(), {FVector(-149.9, 250, 0), FVector(-149.9 + 12345.0, 250, 0)}, ERoadKind::Street, false, true, FString());
	ASSERT_NE(Road, nullptr);
	const json Street = AsJson(DescribeRoadSpline(Road, Road->FindComponentByClass<USplineComponent>(), ERoadKind::Street));
	EXPECT_EQ(Street,
		json::parse(
			R"({"label":"Road_street","kind":"street","tag":"CorvantisStreet","length_m":123.5,"closed":false,"points":2,"min_m":[-1,3],"max_m":[122,3]})"))
		<< Street.dump();

	// Kind none has no kind or tag.
	const json Plain = AsJson(DescribeRoadSpline(Find("Open"), SplineOf("Open"), ERoadKind::None));
	EXPECT_EQ(Plain, json::parse(R"({"label":"Open","length_m":20,"closed":false,"points":3,"min_m":[0,0],"max_m":[10,10]})")) << Plain.dump();

	const struct
	{
		double X, Y;
		std::vector<double> Metres;
	} Points[] = {{-149.9, 250.0, {-1, 3}}, {-150.0, 249.9, {-1, 2}}, {-150.1, 50.0, {-2, 1}}, {0.0, -50.0, {0, 0}}};
	for (const auto& Case : Points)
	{
		const TSharedPtr<FJsonValue> Value = PointXYToJson(FVector(Case.X, Case.Y, 999.0));
		const TArray<TSharedPtr<FJsonValue>>& XY = Value->AsArray();
		ASSERT_EQ(XY.Num(), 2);
		EXPECT_EQ((std::vector<double>{XY[0]->AsNumber(), XY[1]->AsNumber()}), Case.Metres) << Case.X << ", " << Case.Y;
	}
}

TEST_F(RoadKinds, CountsOnlyMarkedSplineActors)
{
	TArray<int32> Counts = CountRoadSplinesByKind(World());
	EXPECT_EQ(std::vector<int32>(Counts.begin(), Counts.end()), (std::vector<int32>{1, 0, 0, 0, 0, 0, 0}));
	MarkSelectedRoadKind({Find("Open")}, ERoadKind::Area);
	MarkSelectedRoadKind({Find("Second")}, ERoadKind::Street);
	Counts = CountRoadSplinesByKind(World());
	EXPECT_EQ(std::vector<int32>(Counts.begin(), Counts.end()), (std::vector<int32>{1, 1, 1, 0, 0, 0, 0}));
	Counts = CountRoadSplinesByKind(nullptr);
	EXPECT_EQ(std::vector<int32>(Counts.begin(), Counts.end()), (std::vector<int32>(7, 0)));
}

TEST_F(RoadKinds, GroundProbeTakesTheFirstSurfaceFromAboveElseTheFallback)
{
	const int32 Before = UE::StandIn::GetSceneQueryCount(FName(TEXT("CorvantisRoadGround")));
	EXPECT_EQ(TraceRoadGroundZ(World(), 100.0, 100.0, 777.0), 0.0);
	EXPECT_EQ(TraceRoadGroundZ(World(), 60000.0, 0.0, 777.0), 777.0);
	EXPECT_EQ(TraceRoadGroundZ(nullptr, 100.0, 100.0, -3.5), -3.5);
	EXPECT_TRUE(UE::StandIn::IsSceneQueryStatRegistered(FName(TEXT("CorvantisRoadGround"))));
	EXPECT_EQ(UE::StandIn::GetSceneQueryCount(FName(TEXT("CorvantisRoadGround"))), Before + 2);
}

TEST_F(RoadKinds, ADrawnRoadCrossesTheViewCentredOnTheGroundHit)
{
	// Straight down: the heading falls back to X, so the road runs along Y through the point below.
	LookFrom(FVector(1000.0, 2000.0, 5000.0), FRotator(-90.0, 0.0, 0.0));
	AActor* Road = CreateRoadFromDrawing(ERoadKind::Street);
	ASSERT_NE(Road, nullptr);
	USplineComponent* Spline = Road->FindComponentByClass<USplineComponent>();
	ASSERT_EQ(Spline->GetNumberOfSplinePoints(), 2);
	const FVector A = Spline->GetLocationAtSplinePoint(0, ESplineCoordinateSpace::World);
	const FVector B = Spline->GetLocationAtSplinePoint(1, ESplineCoordinateSpace::World);
	EXPECT_NEAR(A.X, 1000.0, 1e-6);
	EXPECT_NEAR(A.Y, -3000.0, 1e-6);
	EXPECT_NEAR(B.X, 1000.0, 1e-6);
	EXPECT_NEAR(B.Y, 7000.0, 1e-6);
	EXPECT_EQ(A.Z, 0.0);
	EXPECT_EQ(B.Z, 0.0);
	EXPECT_FALSE(Spline->IsClosedLoop());
	EXPECT_EQ(Spline->GetSplinePointType(0), Spline->DefaultPointType);
	EXPECT_EQ(Selected(), TArray<AActor*>({Road}));
	EXPECT_EQ(UE::StandIn::GetUndoTitles(), TArray<FString>({TEXT("Corvantis New Road")}));
	EXPECT_EQ(Broadcasts, 1);
	EXPECT_GT(UE::StandIn::GetSceneQueryCount(FName(TEXT("CorvantisNewRoad"))), 0);

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Find("Road_street"), nullptr);
}

TEST_F(RoadKinds, ADrawnAreaIsAWorldAlignedClosedSquareWhateverTheHeading)
{
	// The orthographic view is in use here; it looks down at a slant with a heading of 37 degrees.
	LookFrom(FVector(0.0, 0.0, 10000.0), FRotator(-45.0, 37.0, 0.0), /*bPerspective=*/false);
	AActor* Area = CreateRoadFromDrawing(ERoadKind::Area);
	ASSERT_NE(Area, nullptr);
	USplineComponent* Spline = Area->FindComponentByClass<USplineComponent>();
	ASSERT_EQ(Spline->GetNumberOfSplinePoints(), 4);
	EXPECT_TRUE(Spline->IsClosedLoop());
	const double Radians = 37.0 * 3.14159265358979323846 / 180.0;
	// The view ray meets the ground 100 m ahead (45 degrees down from 100 m up).
	const FVector Centre(10000.0 * std::cos(Radians), 10000.0 * std::sin(Radians), 0.0);
	const double Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		const FVector P = Spline->GetLocationAtSplinePoint(Index, ESplineCoordinateSpace::World);
		EXPECT_NEAR(P.X, Centre.X + Signs[Index][0] * 10000.0, 1e-6) << Index;
		EXPECT_NEAR(P.Y, Centre.Y + Signs[Index][1] * 10000.0, 1e-6) << Index;
		EXPECT_EQ(P.Z, 0.0) << Index;
		EXPECT_EQ(Spline->GetSplinePointType(Index), ESplinePointType::Linear);
	}
	EXPECT_NEAR(Spline->GetSplineLength(), 80000.0, 1e-6);
	EXPECT_EQ(Utf8(Area->GetActorLabel()), "Road_area");
}

TEST_F(RoadKinds, ADrawnRoadOverEmptySpaceLies100MetresAheadAtCameraHeight)
{
	LookFrom(FVector(70000.0, 0.0, 300.0), FRotator(0.0, 90.0, 0.0));
	AActor* Road = CreateRoadFromDrawing(ERoadKind::Trail);
	ASSERT_NE(Road, nullptr);
	USplineComponent* Spline = Road->FindComponentByClass<USplineComponent>();
	const FVector A = Spline->GetLocationAtSplinePoint(0, ESplineCoordinateSpace::World);
	const FVector B = Spline->GetLocationAtSplinePoint(1, ESplineCoordinateSpace::World);
	// Heading +Y: across is -X.
	EXPECT_NEAR(A.X, 75000.0, 1e-6);
	EXPECT_NEAR(B.X, 65000.0, 1e-6);
	EXPECT_NEAR(A.Y, 10000.0, 1e-6);
	EXPECT_EQ(A.Z, 300.0);
	EXPECT_EQ(B.Z, 300.0);
}
