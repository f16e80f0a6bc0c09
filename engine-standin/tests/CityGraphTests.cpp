// Choosing, copying and cleaning up city graphs, the content-name rule of their folders, and the
// city graph record: against fixture graphs, volumes and record files in the in-process editor.
#include "PluginTestSupport.h"

#include "CorvantisCityGraphs.h"
#include "CorvantisGraphLinks.h"
#include "CorvantisGraphParams.h"
#include "Engine/DataAsset.h"
#include "Serialization/JsonSerializer.h"
#include "StructUtils/PropertyBag.h"
#include "City/CorvantisCityVolumes.h"
#include "Editor.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/Engine.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "Misc/FileHelper.h"
#include "ObjectTools.h"
#include "Misc/Paths.h"
#include "Elements/PCGSplineSampler.h"
#include "PCGSubgraph.h"
#include "PCGVolume.h"
#include "StandInFixture.h"
#include "Engine/StaticMesh.h"
#include "Tools/City/CorvantisCityGraphRecord.h"
#include "City/CorvantisCityLayerFill.h"
#include "Tools/City/CorvantisGraphAssets.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <memory>
#include <string>

using TestSupport::Utf8;

namespace
{
const char* CircularPath = "/PCGPrimitives/Examples/City/City_Circular_1km_2_arteries_NoAssetLibrary.City_Circular_1km_2_arteries_NoAssetLibrary";
const char* MedievalPath = "/PCGPrimitives/Examples/City/City_European_Medieval_1km_2_arteries.City_European_Medieval_1km_2_arteries";
const char* Graphs = R"({"path": "/PCGPrimitives/Examples/City/City_Circular_1km_2_arteries_NoAssetLibrary", "class": "PCGGraph",
						 "nodes": [{"title": "Buildings"}, {"title": "Roads", "position": [10, 20]}]},
						{"path": "/PCGPrimitives/Examples/City/City_European_Medieval_1km_2_arteries", "class": "PCGGraph"},
						{"path": "/Game/My/Graph", "class": "PCGGraph"},
						{"path": "/Game/Props/SM_Crate", "class": "StaticMesh"})";
} // namespace

class CityGraphs : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }

	void Load(const std::string& Assets, const std::string& Actors = std::string())
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString((R"({"assets": [)" + Assets + R"(], "actors": [)" + Actors + "]}").c_str()), Error)) << Utf8(Error);
	}

	static UWorld* World() { return GEditor->GetEditorWorldContext().World(); }

	static UPCGGraph* Graph(const char* Path) { return Cast<UPCGGraph>(UE::StandIn::FindAsset(FString(Path))); }

	static APCGVolume* Volume(const char* Label)
	{
		for (AActor* Actor : World()->StandInGetActors())
		{
			if (Actor->GetActorLabel() == Label)
				return Cast<APCGVolume>(Actor);
		}
		return nullptr;
	}

	static std::string Label(const APCGVolume* Found) { return Found ? Utf8(Found->GetActorLabel()) : std::string("(none)"); }

	static bool Exists(const UObject* Object) { return Object && UE::StandIn::FindAsset(Object->GetPathName()) == Object; }

	static void WriteRecord(const char* Segment, const char* Text)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Text), *(FPaths::ProjectSavedDir() + TEXT("Norwenthal/Cities/") + Segment + TEXT(".json"))));
	}
};

TEST(CityContentNames, ArgumentsBecomePackageSafeFolderAndAssetNames)
{
	struct FCase
	{
		const char16_t* Text;
		const char16_t* Fallback;
		const char16_t* Expected;
	} Cases[] = {
		{u"My City", u"City", u"My_City"},
		{u"  My City  ", u"City", u"My_City"},
		{u"../Evil", u"City", u"Evil"},
		{u"a.b,c", u"City", u"abc"},
		{u"O'Brien & Sons!~@#", u"City", u"OBrien__Sons"},
		{u"…", u"City", u"City"},
		{u"", u"Kit", u"Kit"},
		{u"..", u"Kit", u"Kit"},
		{u" _ _ ", u"Kit", u"Kit"},
		{u"My.Kit", u"Kit", u"MyKit"},
		{u"Barrio-Viejo_2", u"City", u"Barrio-Viejo_2"},
		{u"Plaza Mayor/Sur", u"City", u"Plaza_MayorSur"},
	};
	for (const FCase& Case : Cases)
		EXPECT_EQ(Utf8(MakeContentName(FString(Case.Text), Case.Fallback)), Utf8(FString(Case.Expected))) << Utf8(FString(Case.Text));

	const std::string Long(70, 'a');
	EXPECT_EQ(Utf8(MakeContentName(FString(Long.c_str()), TEXT("City"))), Long.substr(0, 64));
	// Profile files keep the file-name rule, so a kit's profile and its lookup by name never move.
	EXPECT_EQ(Utf8(MakeKitFileName(TEXT("My.Kit"))), "My.Kit");
}

TEST_F(CityGraphs, TheCityFolderAndRecordOfALabelAreItsContentName)
{
	EXPECT_EQ(Utf8(GetCityFolder(TEXT("My City"))), "/Game/Norwenthal/Cities/My_City");
	EXPECT_EQ(Utf8(GetCityFolder(TEXT("../Evil"))), "/Game/Norwenthal/Cities/Evil");
	EXPECT_EQ(Utf8(GetCityFolder(TEXT("a.b,c"))), "/Game/Norwenthal/Cities/abc");
	EXPECT_EQ(Utf8(GetCityFolder(TEXT("…"))), "/Game/Norwenthal/Cities/City");

	Load(Graphs);
	FString Message;
	UPCGGraph* Copy = CopyCityGraph(Graph(CircularPath), TEXT("My City"), TEXT("_Kit"), Message);
	ASSERT_NE(Copy, nullptr) << Utf8(Message);
	EXPECT_EQ(Utf8(CityGraphRecordPath(Copy)), Utf8(FPaths::ProjectSavedDir()) + "Norwenthal/Cities/My_City.json");
}

// Labels that one content name stands for (differing past its 64 characters, in characters it drops,
// or made of emoji only) each get a folder and a record of their own, numbered as the editor numbers a
// label; the first keeps the plain name, and each goes on finding its own.
TEST_F(CityGraphs, LabelsOfOneContentNameGetAFolderAndARecordEach)
{
	Load(Graphs);
	const FString Long = FString::ChrN(70, TEXT('a'));
	struct FCase
	{
		FString First;
		FString Second;
		std::string FirstFolder;
		std::string SecondFolder;
	} Cases[] = {
		{TEXT("Old Town (north)"), TEXT("Old Town north"), "Old_Town_north", "Old_Town_north2"},
		{Long, Long + TEXT("2"), std::string(64, 'a'), std::string(63, 'a') + "2"},
		{FString(u"\U0001F3D9\uFE0F"), FString(u"\U0001F306"), "City", "City2"},
		{TEXT("My City"), TEXT("My_City"), "My_City", "My_City2"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.FirstFolder);
		FString Message;
		UPCGGraph* First = CopyCityGraph(Graph(CircularPath), Case.First, TEXT("_Kit"), Message);
		ASSERT_NE(First, nullptr) << Utf8(Message);
		UPCGGraph* Second = CopyCityGraph(Graph(CircularPath), Case.Second, TEXT("_Kit"), Message);
		ASSERT_NE(Second, nullptr) << Utf8(Message);
		EXPECT_EQ(Utf8(FPackageName::GetLongPackagePath(First->GetPackage()->GetName())), "/Game/Norwenthal/Cities/" + Case.FirstFolder);
		EXPECT_EQ(Utf8(FPackageName::GetLongPackagePath(Second->GetPackage()->GetName())), "/Game/Norwenthal/Cities/" + Case.SecondFolder);
		EXPECT_NE(Utf8(CityGraphRecordPath(First)), Utf8(CityGraphRecordPath(Second)));
		EXPECT_EQ(Utf8(GetCityFolder(Case.First)), "/Game/Norwenthal/Cities/" + Case.FirstFolder);
		EXPECT_EQ(Utf8(GetCityFolder(Case.Second)), "/Game/Norwenthal/Cities/" + Case.SecondFolder);
		// The label's next copy goes beside its first, whatever the case of the label.
		UPCGGraph* Again = CopyCityGraph(Graph(CircularPath), Case.Second.ToUpper(), TEXT("_Kit"), Message);
		ASSERT_NE(Again, nullptr) << Utf8(Message);
		EXPECT_EQ(Utf8(FPackageName::GetLongPackagePath(Again->GetPackage()->GetName())), "/Game/Norwenthal/Cities/" + Case.SecondFolder);
	}
	// A record written before records named their label keeps its folder for the label of its name.
	WriteRecord("Harbour", R"({"__kit": "Harbor", "__dress_after": "1"})");
	EXPECT_EQ(Utf8(GetCityFolder(TEXT("Harbour"))), "/Game/Norwenthal/Cities/Harbour");
}

TEST_F(CityGraphs, ResolvesStyleWordsPathsAndNames)
{
	Load(Graphs);
	struct FCase
	{
		const char* Name;
		const char* Path;
	} Cases[] = {
		{"", CircularPath},
		{"CIRCULAR", CircularPath},
		{"Modern", CircularPath},
		{"medieval", MedievalPath},
		{"EUROPEAN", MedievalPath},
		{"City_European_Medieval_1km_2_arteries", MedievalPath},
		{"city_european_medieval_1KM_2_arteries", MedievalPath},
		{"/Game/My/Graph", "/Game/My/Graph.Graph"},
		{"/Game/My/Graph.Graph", "/Game/My/Graph.Graph"},
	};
	for (const FCase& Case : Cases)
	{
		FString Path, Message;
		UPCGGraph* Found = ResolveCityGraph(FString(Case.Name), Path, Message);
		ASSERT_NE(Found, nullptr) << Case.Name << ": " << Utf8(Message);
		EXPECT_EQ(Utf8(Path), Case.Path) << Case.Name;
		EXPECT_EQ(Utf8(Found->GetPathName()), Case.Path) << Case.Name;
	}
}

TEST_F(CityGraphs, SaysWhyNoGraphResolves)
{
	Load(Graphs);
	struct FCase
	{
		const char* Name;
		const char* Message;
	} Cases[] = {
		{"Nowhere", "No PCG graph named Nowhere. Use list_pcg_graphs, or style circular / medieval."},
		{"SM_Crate", "No PCG graph named SM_Crate. Use list_pcg_graphs, or style circular / medieval."},
		{"/PCGPrimitives/Examples/City/Gone",
			"PCG graph /PCGPrimitives/Examples/City/Gone.Gone not found: enable the PCG Primitives plugin (Edit > Plugins) and restart the editor."},
		{"/pcgprimitives/Other.Other",
			"PCG graph /pcgprimitives/Other.Other not found: enable the PCG Primitives plugin (Edit > Plugins) and restart the editor."},
		{"/Game/Props/SM_Crate",
			"PCG graph /Game/Props/SM_Crate.SM_Crate not found. Omit graph and pass style (circular or medieval) with kit or assets_folder; list_pcg_graphs "
			"shows the others."},
	};
	for (const FCase& Case : Cases)
	{
		FString Path, Message;
		EXPECT_EQ(ResolveCityGraph(FString(Case.Name), Path, Message), nullptr) << Case.Name;
		EXPECT_EQ(Utf8(Message), Case.Message);
	}
	// Without the PCG Primitives content the style words point at graphs that do not load.
	UE::StandIn::SetAssetLoadFails(FString(CircularPath), true);
	FString Path, Message;
	EXPECT_EQ(ResolveCityGraph(TEXT("circular"), Path, Message), nullptr);
	EXPECT_EQ(
		Utf8(Message), std::string("PCG graph ") + CircularPath + " not found: enable the PCG Primitives plugin (Edit > Plugins) and restart the editor.");
}

TEST_F(CityGraphs, CopiesAreUniquelyNamedInTheLabelsFolderWithNodesOfTheirOwn)
{
	Load(Graphs);
	UPCGGraph* Source = Graph(CircularPath);
	FString Message;
	UPCGGraph* First = CopyCityGraph(Source, TEXT("My City"), TEXT("_Kit"), Message);
	UPCGGraph* Second = CopyCityGraph(Source, TEXT("My City"), TEXT("_Kit"), Message);
	ASSERT_TRUE(First && Second) << Utf8(Message);
	EXPECT_EQ(Utf8(First->GetPathName()),
		"/Game/Norwenthal/Cities/My_City/City_Circular_1km_2_arteries_NoAssetLibrary_Kit.City_Circular_1km_2_arteries_NoAssetLibrary_Kit");
	EXPECT_NE(First->GetPathName(), Second->GetPathName());
	EXPECT_EQ(Utf8(FPackageName::GetLongPackagePath(Second->GetPackage()->GetName())), "/Game/Norwenthal/Cities/My_City");
	EXPECT_TRUE(Utf8(Second->GetName()).rfind("City_Circular_1km_2_arteries_NoAssetLibrary_Kit", 0) == 0);

	ASSERT_EQ(First->GetNodes().Num(), 2);
	EXPECT_EQ(First->GetNodes()[1]->NodeTitle, FName(TEXT("Roads")));
	EXPECT_EQ(First->GetNodes()[1]->PositionY, 20);
	EXPECT_NE(First->GetNodes()[0], Source->GetNodes()[0]);
	First->GetNodes()[0]->GetSettings()->bEnabled = false;
	EXPECT_TRUE(Source->GetNodes()[0]->GetSettings()->bEnabled);

	UPCGGraph* Evil = CopyCityGraph(Source, TEXT("../Evil"), TEXT("_Roads"), Message);
	ASSERT_NE(Evil, nullptr);
	EXPECT_EQ(Utf8(Evil->GetPackage()->GetName()), "/Game/Norwenthal/Cities/Evil/City_Circular_1km_2_arteries_NoAssetLibrary_Roads");

	EXPECT_EQ(CopyCityGraph(nullptr, TEXT("My City"), TEXT("_Kit"), Message), nullptr);
	EXPECT_EQ(Utf8(Message), "No city graph to copy.");
}

TEST_F(CityGraphs, ReusesTheNearCityVolumeOfTheSourceOrItsCopies)
{
	const std::string Kit = "/Game/Norwenthal/Cities/Town/City_Circular_1km_2_arteries_NoAssetLibrary_Kit_2.City_Circular_1km_2_arteries_NoAssetLibrary_Kit_2";
	const std::string Roads =
		"/Game/Norwenthal/Cities/Town/City_Circular_1km_2_arteries_NoAssetLibrary_Roads.City_Circular_1km_2_arteries_NoAssetLibrary_Roads";
	const std::string Elsewhere = "/Game/Other/City_Circular_1km_2_arteries_NoAssetLibrary_Kit.City_Circular_1km_2_arteries_NoAssetLibrary_Kit";
	auto VolumeAt = [](const char* Name, double X, double Y, double Z, const std::string& GraphPath, bool bTagged)
	{
		return std::string(R"({"class": "PCGVolume", "label": ")") + Name + R"(", "location": [)" + std::to_string(X) + ", " + std::to_string(Y) + ", " +
			std::to_string(Z) + R"(], "graph": ")" + GraphPath + R"(")" + (bTagged ? R"(, "tags": ["CorvantisPcgCity"]})" : "}");
	};
	Load(Graphs,
		VolumeAt("PCG_City_Far", 150, 0, 0, CircularPath, false) + "," + VolumeAt("Untagged", 0, 0, 0, CircularPath, false) + "," +
			VolumeAt("Tagged", 60, 0, 0, Elsewhere, true) + "," + VolumeAt("Near", 0, 80, 9000, CircularPath, true) + "," +
			VolumeAt("pcg_city_kit", 0, -50, 0, Kit, false) + "," + VolumeAt("Medieval", 0, 0, 0, MedievalPath, true));
	UPCGGraph* Source = Graph(CircularPath);

	EXPECT_EQ(Label(FindOrReuseCityVolume(World(), Source, 0, 0, FString())), "Near");
	EXPECT_EQ(Label(FindOrReuseCityVolume(World(), Source, 0, 0, TEXT("PCG_CITY_KIT"))), "pcg_city_kit");
	EXPECT_EQ(Label(FindOrReuseCityVolume(World(), Source, 0, 0, TEXT("Nobody"))), "Near");
	EXPECT_EQ(Label(FindOrReuseCityVolume(World(), Source, 0, 300, FString())), "(none)");
	EXPECT_EQ(Label(FindOrReuseCityVolume(World(), Graph(MedievalPath), 0, 0, FString())), "Medieval");

	// A road-only copy's volume is taken over too: the city is never stacked.
	Load("", VolumeAt("PCG_City_Roads", 500, 500, 0, Roads, false));
	EXPECT_EQ(Label(FindOrReuseCityVolume(World(), Source, 520, 470, FString())), "PCG_City_Roads");
	EXPECT_EQ(FindOrReuseCityVolume(nullptr, Source, 0, 0, FString()), nullptr);

	// Near city volumes that cannot be taken over, asked for by label: one being destroyed, one whose
	// PCG component is gone, a tagged one whose component runs no graph.
	Load("",
		VolumeAt("Dying", 0, 10, 0, CircularPath, true) + "," + VolumeAt("Bare", 0, 20, 0, CircularPath, true) + "," +
			VolumeAt("Empty", 0, 30, 0, std::string(), true));
	Volume("Dying")->StandInSetBeingDestroyed(true);
	Volume("Bare")->PCGComponent->DestroyComponent();
	ASSERT_EQ(Volume("Bare")->FindComponentByClass<UPCGComponent>(), nullptr);
	for (const char* Skipped : {"Dying", "Bare", "Empty"})
		EXPECT_EQ(Label(FindOrReuseCityVolume(World(), Source, 0, 0, FString(Skipped))), "Near") << Skipped;
}

TEST_F(CityGraphs, ReadsTheKitTheDressFlagAndTheMeshLayersOfARecord)
{
	Load(R"({"path": "/Game/Norwenthal/Cities/Town/CityGraph", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Bare/CityGraph", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Flat/CityGraph", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Torn/CityGraph", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Empty/CityGraph", "class": "PCGGraph"},
			{"path": "/Game/Elsewhere/Town/CityGraph", "class": "PCGGraph"})");
	WriteRecord("Town", R"({"/Game/Kit/SM_Wall.SM_Wall": "buildings", "__kit": "Harbor", "__dress_after": "1", "__note": "x",
							"/Game/Kit/SM_Lamp.SM_Lamp": "street_props", "list": ["a"], "object": {}, "nothing": null, "count": 5, "yes": true})");
	WriteRecord("Bare", R"({"__dress_after": "0", "/Game/Kit/SM_Tree.SM_Tree": "trees"})");
	WriteRecord("Flat", R"({"__kit": "Harbor"})");
	WriteRecord("Torn", R"(["__kit", "Harbor"])");

	bool bDress = false;
	EXPECT_EQ(Utf8(ReadDressAfterList(Graph("/Game/Norwenthal/Cities/Town/CityGraph.CityGraph"), &bDress)), "Harbor");
	EXPECT_TRUE(bDress);
	const TMap<FString, FString> Layers = ReadCityGraphRecord(Graph("/Game/Norwenthal/Cities/Town/CityGraph.CityGraph"));
	EXPECT_EQ(Layers.Num(), 4);
	EXPECT_EQ(Utf8(Layers.FindRef(TEXT("/Game/Kit/SM_Wall.SM_Wall"))), "buildings");
	EXPECT_EQ(Utf8(Layers.FindRef(TEXT("/Game/Kit/SM_Lamp.SM_Lamp"))), "street_props");
	EXPECT_EQ(Utf8(Layers.FindRef(TEXT("count"))), "5");
	EXPECT_EQ(Utf8(Layers.FindRef(TEXT("yes"))), "true");

	EXPECT_EQ(Utf8(ReadDressAfterList(Graph("/Game/Norwenthal/Cities/Bare/CityGraph.CityGraph"), &bDress)), "");
	EXPECT_FALSE(bDress);
	EXPECT_EQ(ReadCityGraphRecord(Graph("/Game/Norwenthal/Cities/Bare/CityGraph.CityGraph")).Num(), 1);
	EXPECT_EQ(Utf8(ReadDressAfterList(Graph("/Game/Norwenthal/Cities/Flat/CityGraph.CityGraph"), &bDress)), "Harbor");
	EXPECT_FALSE(bDress);

	// No record, a record that is not an object, a graph outside the cities folder, no graph.
	for (const char* Path :
		{"/Game/Norwenthal/Cities/Empty/CityGraph.CityGraph", "/Game/Norwenthal/Cities/Torn/CityGraph.CityGraph", "/Game/Elsewhere/Town/CityGraph.CityGraph"})
	{
		bDress = true;
		EXPECT_EQ(Utf8(ReadDressAfterList(Graph(Path), &bDress)), "") << Path;
		EXPECT_FALSE(bDress) << Path;
		EXPECT_EQ(ReadCityGraphRecord(Graph(Path)).Num(), 0) << Path;
	}
	EXPECT_EQ(Utf8(ReadDressAfterList(nullptr)), "");
}

TEST_F(CityGraphs, TheThirdKitBuildOfALabelDeletesTheFirstCopy)
{
	Load(Graphs, R"({"class": "PCGVolume", "label": "PCG_City_Town", "tags": ["CorvantisPcgCity"]})");
	UPCGGraph* Source = Graph(CircularPath);
	UPCGComponent* Component = Volume("PCG_City_Town")->PCGComponent;
	TArray<UPCGGraph*> Copies;
	TArray<int32> Deleted;
	for (int32 Build = 0; Build < 3; ++Build)
	{
		// As a build goes: clean up, copy, and only then the volume runs the new copy.
		Deleted.Add(DeleteOldCityGraphCopies(TEXT("Town"), World()));
		FString Message;
		Copies.Add(CopyCityGraph(Source, TEXT("Town"), TEXT("_Kit"), Message));
		ASSERT_NE(Copies.Last(), nullptr) << Utf8(Message);
		Component->StandInSetGraph(Copies.Last());
	}
	EXPECT_EQ(Deleted, (TArray<int32>{0, 0, 1}));
	EXPECT_FALSE(Exists(Copies[0]));
	EXPECT_TRUE(Exists(Copies[1]));
	EXPECT_TRUE(Exists(Copies[2]));
	EXPECT_TRUE(Exists(Source));
	TArray<FAssetData> Left;
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry")))
		.Get()
		.GetAssetsByPath(FName(TEXT("/Game/Norwenthal/Cities/Town")), Left);
	EXPECT_EQ(Left.Num(), 2);
}

TEST_F(CityGraphs, CleanupKeepsCopiesThatAnyLiveCityStillReaches)
{
	// Town's folder: a city copy running nested copies two deep, a copy run in another loaded world,
	// one a saved level refers to, one only a deleted copy refers to, a mesh and a sub-folder graph.
	Load(R"({"path": "/Game/Norwenthal/Cities/Town/Inner", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Town/Middle", "class": "PCGGraph", "nodes": [{"title": "Off"}, {"title": "Inner", "subgraph": "/Game/Norwenthal/Cities/Town/Inner"}]},
			{"path": "/Game/Norwenthal/Cities/Town/City_Kit", "class": "PCGGraph", "nodes": [{"title": "Middle", "subgraph": "/Game/Norwenthal/Cities/Town/Middle"}]},
			{"path": "/Game/Norwenthal/Cities/Town/Elsewhere_Kit", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Town/Saved_Kit", "class": "PCGGraph"},
			{"path": "/Game/Maps/Harbor", "class": "World", "references": ["/Game/Norwenthal/Cities/Town/Saved_Kit"]},
			{"path": "/Game/Norwenthal/Cities/Town/Orphan", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Town/Old_Kit", "class": "PCGGraph", "nodes": [{"title": "Orphan", "subgraph": "/Game/Norwenthal/Cities/Town/Orphan"}],
			 "references": ["/Game/Norwenthal/Cities/Town/Orphan"]},
			{"path": "/Game/Norwenthal/Cities/Town/SM_Wall", "class": "StaticMesh"},
			{"path": "/Game/Norwenthal/Cities/Town/Deeper/Kept_Kit", "class": "PCGGraph"})",
		R"({"class": "PCGVolume", "label": "PCG_City_Town", "graph": "/Game/Norwenthal/Cities/Town/City_Kit.City_Kit"})");

	UWorld* Other = Cast<UWorld>(UWorld::StaticClass()->CreateInstance());
	APCGVolume* OtherVolume = Cast<APCGVolume>(Other->SpawnActor(APCGVolume::StaticClass(), static_cast<const FTransform*>(nullptr)));
	ASSERT_NE(OtherVolume, nullptr);
	OtherVolume->PCGComponent->StandInSetGraph(Graph("/Game/Norwenthal/Cities/Town/Elsewhere_Kit.Elsewhere_Kit"));
	GEngine->StandInAddWorldContext(Other);
	// A world no context holds (a level loaded on its own) still runs its city, nested copy and all;
	// the class default of the component runs nothing, whatever graph it names.
	Load(R"({"path": "/Game/Norwenthal/Cities/Town/LooseNested", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Town/Loose_Kit", "class": "PCGGraph", "nodes": [{"title": "Nested", "subgraph": "/Game/Norwenthal/Cities/Town/LooseNested"}]},
			{"path": "/Game/Norwenthal/Cities/Town/Default_Kit", "class": "PCGGraph"})");
	std::unique_ptr<UWorld> Loose(Cast<UWorld>(UWorld::StaticClass()->CreateInstance()));
	APCGVolume* LooseVolume = Cast<APCGVolume>(Loose->SpawnActor(APCGVolume::StaticClass(), static_cast<const FTransform*>(nullptr)));
	ASSERT_NE(LooseVolume, nullptr);
	LooseVolume->PCGComponent->StandInSetGraph(Graph("/Game/Norwenthal/Cities/Town/Loose_Kit.Loose_Kit"));
	UPCGComponent* Default = Cast<UPCGComponent>(UPCGComponent::StaticClass()->GetDefaultObject());
	ASSERT_NE(Default, nullptr);
	Default->StandInSetGraph(Graph("/Game/Norwenthal/Cities/Town/Default_Kit.Default_Kit"));

	EXPECT_EQ(DeleteOldCityGraphCopies(TEXT("Town"), World()), 3);
	Default->StandInSetGraph(nullptr);
	EXPECT_EQ(UE::StandIn::FindAsset(TEXT("/Game/Norwenthal/Cities/Town/Default_Kit.Default_Kit")), nullptr);
	for (const char* Kept : {"City_Kit", "Middle", "Inner", "Elsewhere_Kit", "Saved_Kit", "SM_Wall", "Deeper/Kept_Kit", "Loose_Kit", "LooseNested"})
	{
		const std::string Name = std::string(Kept).substr(std::string(Kept).rfind('/') + 1);
		EXPECT_NE(UE::StandIn::FindAsset(FString(("/Game/Norwenthal/Cities/Town/" + std::string(Kept) + "." + Name).c_str())), nullptr) << Kept;
	}
	for (const char* Gone : {"Old_Kit", "Orphan"})
		EXPECT_EQ(UE::StandIn::FindAsset(FString((std::string("/Game/Norwenthal/Cities/Town/") + Gone + "." + Gone).c_str())), nullptr) << Gone;

	// Once the other world closes (and is gone from memory), its copy is no longer in use.
	GEngine->StandInRemoveWorldContext(Other);
	delete Other;
	EXPECT_EQ(DeleteOldCityGraphCopies(TEXT("Town"), World()), 1);
	EXPECT_EQ(UE::StandIn::FindAsset(TEXT("/Game/Norwenthal/Cities/Town/Elsewhere_Kit.Elsewhere_Kit")), nullptr);
	Loose.reset();
	EXPECT_EQ(DeleteOldCityGraphCopies(TEXT("Town"), World()), 2);
}

TEST_F(CityGraphs, CleanupKeepsWhatAKeptCopyRunsOrRefersTo)
{
	// No world runs anything. A saved level refers to City_Kit, which runs Nested (that runs Deep)
	// and refers to Listed (that refers to Tail); Old_Kit is what nothing reaches.
	Load(R"({"path": "/Game/Maps/Harbor", "class": "World", "references": ["/Game/Norwenthal/Cities/Town/City_Kit"]},
			{"path": "/Game/Norwenthal/Cities/Town/Deep", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Town/Nested", "class": "PCGGraph", "nodes": [{"title": "Deep", "subgraph": "/Game/Norwenthal/Cities/Town/Deep"}]},
			{"path": "/Game/Norwenthal/Cities/Town/Tail", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Town/Listed", "class": "PCGGraph", "references": ["/Game/Norwenthal/Cities/Town/Tail"]},
			{"path": "/Game/Norwenthal/Cities/Town/City_Kit", "class": "PCGGraph", "nodes": [{"title": "Nested", "subgraph": "/Game/Norwenthal/Cities/Town/Nested"}],
			 "references": ["/Game/Norwenthal/Cities/Town/Nested", "/Game/Norwenthal/Cities/Town/Listed"]},
			{"path": "/Game/Norwenthal/Cities/Town/Old_Kit", "class": "PCGGraph", "references": ["/Game/Norwenthal/Cities/Town/Nested"]})");

	EXPECT_EQ(DeleteOldCityGraphCopies(TEXT("Town"), World()), 1);
	for (const char* Kept : {"City_Kit", "Nested", "Deep", "Listed", "Tail"})
		EXPECT_NE(UE::StandIn::FindAsset(FString((std::string("/Game/Norwenthal/Cities/Town/") + Kept + "." + Kept).c_str())), nullptr) << Kept;
	EXPECT_EQ(UE::StandIn::FindAsset(TEXT("/Game/Norwenthal/Cities/Town/Old_Kit.Old_Kit")), nullptr);
}

TEST_F(CityGraphs, AnUnforcedDeleteKeepsAssetsReferencedFromOutsideTheSet)
{
	// Run by a live component; run by a subgraph node of a kept graph; referred to by a saved level;
	// referred to only by another asset deleted with it; referred to by nothing; named only by the
	// component class's default.
	Load(R"({"path": "/Game/G/Running", "class": "PCGGraph"}, {"path": "/Game/G/Sub", "class": "PCGGraph"},
			{"path": "/Game/G/Parent", "class": "PCGGraph", "nodes": [{"title": "Sub", "subgraph": "/Game/G/Sub"}]},
			{"path": "/Game/G/Saved", "class": "PCGGraph"}, {"path": "/Game/Maps/Harbor", "class": "World", "references": ["/Game/G/Saved"]},
			{"path": "/Game/G/Pair", "class": "PCGGraph"}, {"path": "/Game/G/Holder", "class": "PCGGraph", "references": ["/Game/G/Pair"]},
			{"path": "/Game/G/Free", "class": "PCGGraph"}, {"path": "/Game/G/Defaulted", "class": "PCGGraph"})",
		R"({"class": "PCGVolume", "label": "City", "graph": "/Game/G/Running.Running"})");
	UPCGComponent* Default = Cast<UPCGComponent>(UPCGComponent::StaticClass()->GetDefaultObject());
	ASSERT_NE(Default, nullptr);
	Default->StandInSetGraph(Graph("/Game/G/Defaulted.Defaulted"));
	TArray<UObject*> Asked;
	for (const char* Name : {"Running", "Sub", "Saved", "Pair", "Holder", "Free", "Defaulted"})
		Asked.Add(UE::StandIn::FindAsset(FString((std::string("/Game/G/") + Name + "." + Name).c_str())));
	const int32 Deleted = ObjectTools::DeleteObjects(Asked, false);
	Default->StandInSetGraph(nullptr);
	EXPECT_EQ(Deleted, 4);
	for (const char* Kept : {"Running", "Sub", "Saved", "Parent"})
		EXPECT_NE(UE::StandIn::FindAsset(FString((std::string("/Game/G/") + Kept + "." + Kept).c_str())), nullptr) << Kept;

	// A deleted package refers to nothing any more: what only it referred to can go next.
	Load(R"({"path": "/Game/H/Target", "class": "PCGGraph"}, {"path": "/Game/H/User", "class": "PCGGraph", "references": ["/Game/H/Target"]})");
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	EXPECT_EQ(ObjectTools::DeleteObjects({UE::StandIn::FindAsset(TEXT("/Game/H/Target.Target"))}, false), 0);
	EXPECT_EQ(ObjectTools::DeleteObjects({UE::StandIn::FindAsset(TEXT("/Game/H/User.User"))}, false), 1);
	TArray<FName> Referencers;
	Registry.GetReferencers(FName(TEXT("/Game/H/Target")), Referencers);
	EXPECT_EQ(Referencers.Num(), 0);
	EXPECT_EQ(ObjectTools::DeleteObjects({UE::StandIn::FindAsset(TEXT("/Game/H/Target.Target"))}, false), 1);
}

TEST_F(CityGraphs, OnDiskListingsOfAFolderLeaveOutUnsavedAssets)
{
	Load(R"({"path": "/Game/Norwenthal/Cities/Town/Saved_Kit", "class": "PCGGraph"})");
	FString Message;
	ASSERT_NE(CopyCityGraph(Graph("/Game/Norwenthal/Cities/Town/Saved_Kit.Saved_Kit"), TEXT("Town"), TEXT("_Copy"), Message), nullptr) << Utf8(Message);
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	auto Names = [&Registry](bool bOnlyOnDisk)
	{
		TArray<FAssetData> Found;
		Registry.GetAssetsByPath(FName(TEXT("/Game/Norwenthal/Cities/Town")), Found, false, bOnlyOnDisk);
		std::string Text;
		for (const FAssetData& Data : Found)
			Text += Utf8(Data.AssetName.ToString()) + " ";
		return Text;
	};
	EXPECT_EQ(Names(false), "Saved_Kit Saved_Kit_Copy ");
	EXPECT_EQ(Names(true), "Saved_Kit ");
}

TEST(GraphNodeNames, NamesTellBuildingRoadAndVegetationNodesApart)
{
	struct FCase
	{
		const char* Text;
		bool bBuilding, bRoad, bVegetation;
	} Cases[] = {
		{"SGD_Bldg_Demo", true, false, false},
		{"Buildings", true, false, false},
		{"BuildingRoadSet", false, false, false},
		{"SGD_Sidewalks", false, true, false},
		{"Paths", false, true, false},
		{"/Game/Roads/SGD_Lanes.SGD_Lanes", false, true, false},
		{"Trees", false, false, true},
		{"Rainforest_Spawner", false, false, true},
		{"MYFOLIAGESET", false, false, true},
		{"undervegetationmix", false, false, true},
		{"Bushes", false, false, true},
		{"Plants", false, false, true},
		{"Treehouse", false, false, false},
		{"Planter", false, false, false},
		{"Vegetables", false, false, false},
		{"Veg", false, false, true},
		{"", false, false, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(IsBuildingGrammarName(FString(Case.Text)), Case.bBuilding) << Case.Text;
		EXPECT_EQ(IsRoadGrammarName(FString(Case.Text)), Case.bRoad) << Case.Text;
		EXPECT_EQ(IsVegetationName(FString(Case.Text)), Case.bVegetation) << Case.Text;
	}
}

TEST_F(CityGraphs, AssetsInAFolderAreLoadedByClassAndReusedInsteadOfCopiedTwice)
{
	Load(R"({"path": "/Game/Norwenthal/Grammar/SGD_Kit", "class": "PCGGraph"}, {"path": "/Game/Norwenthal/Grammar/RULE_Kit", "class": "StaticMesh"},
			{"path": "/Game/Templates/Template", "class": "PCGGraph", "nodes": [{"title": "A"}]})");
	const int32 Warnings = UE::StandIn::GetLoadWarningCount();
	UObject* Found = LoadAssetInFolder(TEXT("/Game/Norwenthal/Grammar"), TEXT("SGD_Kit"), nullptr);
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Utf8(Found->GetPathName()), "/Game/Norwenthal/Grammar/SGD_Kit.SGD_Kit");
	EXPECT_EQ(LoadAssetInFolder(TEXT("/Game/Norwenthal/Grammar"), TEXT("SGD_Kit"), UPCGGraphInterface::StaticClass()), Found);
	EXPECT_EQ(LoadAssetInFolder(TEXT("/Game/Norwenthal/Grammar"), TEXT("RULE_Kit"), UPCGGraph::StaticClass()), nullptr);
	EXPECT_EQ(LoadAssetInFolder(TEXT("/Game/Norwenthal/Grammar"), TEXT("Missing"), nullptr), nullptr);
	EXPECT_EQ(UE::StandIn::GetLoadWarningCount(), Warnings);
	// The engine's loader asserts a class: "any object" is UObject's.
	EXPECT_DEATH(StaticLoadObject(nullptr, nullptr, TEXT("/Game/Norwenthal/Grammar/SGD_Kit.SGD_Kit"), nullptr, LOAD_NoWarn), "Assertion failed: Class");

	UObject* Template = UE::StandIn::FindAsset(TEXT("/Game/Templates/Template.Template"));
	UObject* First = DuplicateOrReuseAsset(Template, TEXT("/Game/Norwenthal/Cities/Town"), TEXT("Nested"));
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(Utf8(First->GetPathName()), "/Game/Norwenthal/Cities/Town/Nested.Nested");
	EXPECT_EQ(Cast<UPCGGraph>(First)->GetNodes().Num(), 1);
	EXPECT_EQ(DuplicateOrReuseAsset(Template, TEXT("/Game/Norwenthal/Cities/Town"), TEXT("Nested")), First);
	// An asset of another class under the name is never written into: the copy gets a name of its own.
	UObject* Beside = DuplicateOrReuseAsset(Template, TEXT("/Game/Norwenthal/Grammar"), TEXT("RULE_Kit"));
	ASSERT_NE(Beside, nullptr);
	EXPECT_NE(Utf8(Beside->GetPathName()), "/Game/Norwenthal/Grammar/RULE_Kit.RULE_Kit");
	EXPECT_NE(Cast<UStaticMesh>(UE::StandIn::FindAsset(TEXT("/Game/Norwenthal/Grammar/RULE_Kit.RULE_Kit"))), nullptr);
	EXPECT_EQ(DuplicateOrReuseAsset(nullptr, TEXT("/Game/Norwenthal/Grammar"), TEXT("X")), nullptr);
}

// The engine names the object as well as its package when it loads one: a path whose object part is
// too long for a name stops it, however short its package.
TEST_F(CityGraphs, TheLoaderStopsOnAnObjectPartTooLongForAName)
{
	const FString Fits = FString(TEXT("/Game/Norwenthal/Grammar/SGD_Kit.")) + FString::ChrN(1023, TEXT('k'));
	EXPECT_EQ(StaticLoadObject(UObject::StaticClass(), nullptr, *Fits, nullptr, LOAD_NoWarn | LOAD_Quiet), nullptr);
	const FString TooLong = FString(TEXT("/Game/Norwenthal/Grammar/SGD_Kit.")) + FString::ChrN(1024, TEXT('k'));
	EXPECT_DEATH(StaticLoadObject(UObject::StaticClass(), nullptr, *TooLong, nullptr, LOAD_NoWarn | LOAD_Quiet), "Assertion failed");
}

TEST_F(CityGraphs, LinksAreReadPinByPinAndEdgeByEdge)
{
	Load(R"({"path": "/Game/Graphs/Artery", "class": "PCGGraph",
			 "nodes": [{"title": "Input", "inputs": []}, {"title": "Subdivide", "outputs": ["Out", "Secondary"]}, {"title": "Buildings"},
					   {"title": "Roads", "outputs": ["Primary", "Extra"]}, {"title": "Sink", "outputs": []}],
			 "edges": [[0, "Out", 1, "In"], [1, "Out", 2, "In"], [1, "Secondary", 3, "In"], [1, "Out", 4, "In"], [1, "Out", 2, "Missing"]]})");
	UPCGGraph* Artery = Graph("/Game/Graphs/Artery.Artery");
	const auto& Nodes = Artery->GetNodes();
	ASSERT_EQ(Nodes.Num(), 5);
	auto Links = [](const UPCGNode* Node)
	{
		std::string Text;
		for (const FPcgOutputLink& Link : CollectOutputLinks(Node))
			Text += Utf8(Link.OutPin.ToString()) + ">" + Utf8(Link.ToNode->NodeTitle.ToString()) + "." + Utf8(Link.ToPin.ToString()) + " ";
		return Text;
	};
	EXPECT_EQ(Links(Nodes[1]), "Out>Buildings.In Out>Sink.In Secondary>Roads.In ");
	EXPECT_EQ(Links(Nodes[4]), "");
	EXPECT_EQ(Links(nullptr), "");

	EXPECT_EQ(GetFirstInputPinLabel(Nodes[0]), FName(TEXT("PrimaryInput")));
	EXPECT_EQ(GetFirstOutputPinLabel(Nodes[4]), FName(TEXT("Out")));
	EXPECT_EQ(GetFirstOutputPinLabel(Nodes[3]), FName(TEXT("Primary")));
	EXPECT_EQ(GetFirstInputPinLabel(Nodes[3]), FName(TEXT("In")));
	EXPECT_EQ(GetFirstInputPinLabel(nullptr), FName(TEXT("PrimaryInput")));

	UPCGNode* Up = nullptr;
	FName UpPin, InPin;
	ASSERT_TRUE(FindFirstUpstreamLink(Nodes[3], Up, UpPin, InPin));
	EXPECT_EQ(Up, Nodes[1]);
	EXPECT_EQ(UpPin, FName(TEXT("Secondary")));
	EXPECT_EQ(InPin, FName(TEXT("In")));
	EXPECT_FALSE(FindFirstUpstreamLink(Nodes[0], Up, UpPin, InPin));

	// Edges are made once and removed once; a copy links its own nodes.
	EXPECT_EQ(Artery->AddEdge(Nodes[1], TEXT("Out"), Nodes[2], TEXT("In")), Nodes[2]);
	EXPECT_EQ(Links(Nodes[1]), "Out>Buildings.In Out>Sink.In Secondary>Roads.In ");
	EXPECT_EQ(Artery->AddLabeledEdge(Nodes[1], TEXT("Nope"), Nodes[2], TEXT("In")), nullptr);
	EXPECT_TRUE(Artery->RemoveEdge(Nodes[1], TEXT("Out"), Nodes[4], TEXT("In")));
	EXPECT_FALSE(Artery->RemoveEdge(Nodes[1], TEXT("Out"), Nodes[4], TEXT("In")));
	EXPECT_EQ(Links(Nodes[1]), "Out>Buildings.In Secondary>Roads.In ");
	// Asking an edge for the far end of a pin it does not touch is a caller's fault the engine asserts on.
	EXPECT_DEATH(Nodes[1]->GetOutputPins()[0]->Edges[0]->GetOtherPin(Nodes[3]->GetInputPins()[0]), "Assertion failed");

	FString Message;
	UPCGGraph* Copy = CopyCityGraph(Artery, TEXT("Town"), TEXT("_Kit"), Message);
	ASSERT_NE(Copy, nullptr) << Utf8(Message);
	EXPECT_EQ(Links(Copy->GetNodes()[1]), "Out>Buildings.In Secondary>Roads.In ");
	for (const FPcgOutputLink& Link : CollectOutputLinks(Copy->GetNodes()[1]))
		EXPECT_TRUE(Copy->GetNodes().Contains(Link.ToNode));
}

TEST_F(CityGraphs, OnlyTheLibrarysAssetSpawnerIsTheGenericSpawner)
{
	Load(R"({"path": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "class": "PCGGraph"},
			{"path": "/Game/Norwenthal/Cities/Town/Spawn_Assets", "class": "PCGGraph"},
			{"path": "/Game/Graphs/City", "class": "PCGGraph", "nodes": [
				{"title": "Trees", "subgraph": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets"},
				{"title": "Copy", "subgraph": "/Game/Norwenthal/Cities/Town/Spawn_Assets"}, {"title": "Empty", "subgraph": ""}]})");
	const auto& Nodes = Graph("/Game/Graphs/City.City")->GetNodes();
	auto Instance = [&Nodes](int32 Index) { return Cast<UPCGSubgraphSettings>(Nodes[Index]->GetSettings())->SubgraphInstance; };
	EXPECT_TRUE(IsSpawnAssetsInstance(Instance(0)));
	EXPECT_FALSE(IsSpawnAssetsInstance(Instance(1)));
	EXPECT_FALSE(IsSpawnAssetsInstance(Instance(2)));
	EXPECT_FALSE(IsSpawnAssetsInstance(nullptr));
	// An instance of an instance of the spawner still runs it.
	UPCGGraphInstance* Outer = Cast<UPCGGraphInstance>(UPCGGraphInstance::StaticClass()->CreateInstance());
	Outer->SetGraph(Instance(0));
	EXPECT_TRUE(IsSpawnAssetsInstance(Outer));
	delete Outer;
}

TEST_F(CityGraphs, ASplineInputNodeReadsEveryTaggedActorOfTheWorldWhole)
{
	Load(R"({"path": "/Game/Graphs/City", "class": "PCGGraph", "nodes": [{"title": "Input"}]})");
	UPCGGraph* City = Graph("/Game/Graphs/City.City");
	UPCGNode* Node = AddSplineInputNode(City, FName(TEXT("CorvantisAvenue")), -400, 250);
	ASSERT_NE(Node, nullptr);
	EXPECT_EQ(City->GetNodes().Num(), 2);
	EXPECT_EQ(Node->NodeTitle, FName(TEXT("Norwenthal_Splines_CorvantisAvenue")));
	EXPECT_EQ(Node->PositionX, -400);
	EXPECT_EQ(Node->PositionY, 250);
	const UPCGGetSplineSettings* Settings = Cast<UPCGGetSplineSettings>(Node->GetSettings());
	ASSERT_NE(Settings, nullptr);
	EXPECT_EQ(Settings->ActorSelector.ActorFilter, EPCGActorFilter::AllWorldActors);
	EXPECT_EQ(Settings->ActorSelector.ActorSelection, EPCGActorSelection::ByTag);
	EXPECT_EQ(Settings->ActorSelector.ActorSelectionTag, FName(TEXT("CorvantisAvenue")));
	EXPECT_TRUE(Settings->ActorSelector.bSelectMultiple);
	EXPECT_FALSE(Settings->ActorSelector.bMustOverlapSelf);
	EXPECT_FALSE(Settings->bComponentsMustOverlapSelf);
	EXPECT_EQ(GetFirstOutputPinLabel(Node), FName(TEXT("Out")));
	EXPECT_EQ(AddSplineInputNode(nullptr, FName(TEXT("CorvantisAvenue")), 0, 0), nullptr);
}

TEST(CityLayerFill, ChangesKeepTheirOrderAndALaterUseOfAMeshChangesItsLayerInPlace)
{
	FKit Kit;
	for (const char* Name : {"SM_Wall", "SM_Lamp", "SM_Tree"})
	{
		FKitMesh Mesh;
		Mesh.Name = FString(Name);
		Mesh.Path = FString::Printf(TEXT("/Game/Kit/%s.%s"), *Mesh.Name, *Mesh.Name);
		Kit.Meshes.Add(Mesh);
	}
	FCityLayerFill Fill(Kit);
	AddLayerChange(Fill, TEXT("buildings"), TEXT("Bldg"), TEXT("uses 1 kit piece"));
	AddLayerChange(Fill, TEXT("trees"), TEXT("Forest"), TEXT("kept Epic's trees"));
	ASSERT_EQ(Fill.Changes.Num(), 2);
	EXPECT_EQ(Utf8(Fill.Changes[1]->AsObject()->GetStringField(TEXT("role"))), "trees");
	EXPECT_EQ(Utf8(Fill.Changes[1]->AsObject()->GetStringField(TEXT("node"))), "Forest");
	EXPECT_EQ(Utf8(Fill.Changes[1]->AsObject()->GetStringField(TEXT("change"))), "kept Epic's trees");

	Fill.UseMesh(Kit.Meshes[0], TEXT("buildings"));
	Fill.UseMesh(Kit.Meshes[1], TEXT("street_props"));
	Fill.UseMesh(Kit.Meshes[0], TEXT("facade_props"));
	ASSERT_EQ(Fill.UsedMeshes.Num(), 2);
	EXPECT_EQ(Utf8(Fill.UsedMeshes[0].Key.Name), "SM_Wall");
	EXPECT_EQ(Utf8(Fill.UsedMeshes[0].Value), "facade_props");
	EXPECT_EQ(Utf8(Fill.UsedMeshes[1].Value), "street_props");

	const TArray<TSharedPtr<FJsonValue>> Paths = MeshPathsToJson(Kit.Meshes);
	ASSERT_EQ(Paths.Num(), 3);
	EXPECT_EQ(Utf8(Paths[2]->AsString()), "/Game/Kit/SM_Tree.SM_Tree");
	EXPECT_EQ(MeshPathsToJson({}).Num(), 0);
}

namespace
{
// One parameter of each value type, single and in containers, on a graph run by one subgraph node.
const char* ParameterGraphs = R"({"path": "/Game/Params/Inner", "class": "PCGGraph", "parameters": [
		{"name": "Bool", "type": 1}, {"name": "Byte", "type": 2}, {"name": "Int32", "type": 3, "value": 4},
		{"name": "Int64", "type": 4}, {"name": "Float", "type": 5}, {"name": "Double", "type": 6}, {"name": "Name", "type": 7},
		{"name": "String", "type": 8}, {"name": "Text", "type": 9}, {"name": "Enum", "type": 10, "enum": ["Grid", "Radial"]},
		{"name": "Struct", "type": 11}, {"name": "Object", "type": 12}, {"name": "SoftObject", "type": 13},
		{"name": "Class", "type": 14}, {"name": "SoftClass", "type": 15}, {"name": "Int8", "type": 16}, {"name": "Int16", "type": 17},
		{"name": "UInt16", "type": 18}, {"name": "UInt32", "type": 19}, {"name": "UInt64", "type": 20},
		{"name": "Meshes", "type": 13, "container": "array", "value": ["/Game/Kit/SM_A.SM_A"]},
		{"name": "Tags", "type": 7, "container": "set"}]},
	{"path": "/Game/Params/Outer", "class": "PCGGraph", "nodes": [{"title": "Inner", "subgraph": "/Game/Params/Inner"}]},
	{"path": "/Game/Params/Plain", "class": "PCGGraph"},
	{"path": "/Game/Kit/SM_A", "class": "StaticMesh"})";

UPCGGraphInstance* FirstInstance(const UPCGGraph* Graph)
{
	const UPCGSubgraphSettings* Settings = Graph && Graph->GetNodes().Num() > 0 ? Cast<UPCGSubgraphSettings>(Graph->GetNodes()[0]->GetSettings()) : nullptr;
	return Settings ? Settings->SubgraphInstance : nullptr;
}

TSharedPtr<FJsonObject> ParseObject(const char* Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text)), Object);
	return Object;
}

bool IsOverridden(const UPCGGraphInstance* Instance, const char* Name)
{
	const FPropertyBagPropertyDesc* Desc = Instance->GetUserParametersStruct()->FindPropertyDescByName(FName(Name));
	return Desc && Instance->IsPropertyOverridden(Desc->CachedProperty);
}
} // namespace

TEST_F(CityGraphs, InstanceParametersOfEveryValueTypeAreWrittenAndReadAsPropertyText)
{
	Load(ParameterGraphs);
	UPCGGraphInstance* Instance = FirstInstance(Graph("/Game/Params/Outer.Outer"));
	ASSERT_NE(Instance, nullptr);
	struct FCase
	{
		const char* Name;
		const char* Json;
		const char* Text; // null: the write is refused
	} Cases[] = {
		{"Bool", "true", "True"},
		{"Bool", "1", nullptr},
		{"Byte", "200", "200"},
		{"Byte", "256", nullptr},
		{"Int32", "-7", "-7"},
		{"Int32", "1.5", nullptr},
		{"Int64", "5000000000", "5000000000"},
		{"Float", "1.5", "1.500000"},
		{"Double", "2", "2.000000"},
		{"Double", "\"many\"", nullptr},
		{"Name", "\"Main Street\"", "Main Street"},
		{"String", "\"two words\"", "two words"},
		{"Text", "\"Avenue\"", "Avenue"},
		{"Enum", "\"radial\"", "Radial"},
		{"Enum", "\"Spiral\"", nullptr},
		{"Struct", "\"(X=1,Y=2)\"", "(X=1,Y=2)"},
		{"Object", R"({"refPath": "/Game/Kit/SM_A.SM_A"})", "/Game/Kit/SM_A.SM_A"},
		{"Object", "\"/Game/Kit/SM_A.SM_A\"", nullptr},
		{"Object", R"({"refPath": "/Game/Kit/Gone.Gone"})", nullptr},
		{"SoftObject", "\"/Game/Kit/Gone.Gone\"", "/Game/Kit/Gone.Gone"},
		{"SoftObject", R"({"refPath": "/Game/Kit/SM_A.SM_A"})", "/Game/Kit/SM_A.SM_A"},
		{"Class", R"({"refPath": "/Script/Engine.StaticMesh"})", "/Script/Engine.StaticMesh"},
		{"SoftClass", "\"/Script/Engine.StaticMesh\"", "/Script/Engine.StaticMesh"},
		{"Int8", "-128", "-128"},
		{"Int8", "128", nullptr},
		{"Int16", "-32768", "-32768"},
		{"UInt16", "-1", nullptr},
		{"UInt16", "65535", "65535"},
		{"UInt32", "4000000000", "4000000000"},
		{"UInt64", "-1", nullptr},
		{"Meshes", R"(["/Game/Kit/SM_A.SM_A", {"refPath": "/Game/Kit/SM_B.SM_B"}])", "(\"/Game/Kit/SM_A.SM_A\",\"/Game/Kit/SM_B.SM_B\")"},
		{"Meshes", "[]", "()"},
		{"Meshes", "\"/Game/Kit/SM_A.SM_A\"", nullptr},
		{"Tags", R"(["Main", "Side"])", "(Main,Side)"},
		{"Tags", R"(["Main", "Main"])", nullptr},
		{"Nothing", "1", nullptr},
	};
	for (const FCase& Case : Cases)
	{
		const FString Before = GetRawParamText(Instance, FString(Case.Name));
		const std::string Json = std::string(R"({")") + Case.Name + R"(": )" + Case.Json + "}";
		EXPECT_EQ(SetGraphInstanceParams(Instance, ParseObject(Json.c_str())), Case.Text != nullptr) << Json;
		EXPECT_EQ(Utf8(GetRawParamText(Instance, FString(Case.Name))), Case.Text ? std::string(Case.Text) : Utf8(Before)) << Json;
	}
	// The graph's own values are the defaults an instance starts from, and stay the graph's.
	EXPECT_EQ(Utf8(GetRawParamText(Graph("/Game/Params/Inner.Inner"), TEXT("Int32"))), "4");
	EXPECT_EQ(Utf8(GetRawParamText(Graph("/Game/Params/Inner.Inner"), TEXT("Meshes"))), "(\"/Game/Kit/SM_A.SM_A\")");
}

TEST_F(CityGraphs, AnInstanceWriteIsWholeAndMarksOnlyItsParametersOverridden)
{
	Load(ParameterGraphs);
	UPCGGraphInstance* Instance = FirstInstance(Graph("/Game/Params/Outer.Outer"));
	ASSERT_NE(Instance, nullptr);
	EXPECT_TRUE(SetGraphInstanceParams(Instance, ParseObject(R"({"Int32": 9, "String": "kept"})")));
	EXPECT_TRUE(IsOverridden(Instance, "Int32"));
	EXPECT_TRUE(IsOverridden(Instance, "String"));
	EXPECT_FALSE(IsOverridden(Instance, "Float"));
	// One value that does not fit, or one key that names no parameter, writes nothing.
	EXPECT_FALSE(SetGraphInstanceParams(Instance, ParseObject(R"({"Int32": 10, "Byte": 999})")));
	EXPECT_FALSE(SetGraphInstanceParams(Instance, ParseObject(R"({"Int32": 11, "Nothing": 1})")));
	EXPECT_EQ(Utf8(GetRawParamText(Instance, TEXT("Int32"))), "9");
	EXPECT_TRUE(SetGraphInstanceParams(Instance, nullptr));
	EXPECT_FALSE(SetGraphInstanceParams(nullptr, ParseObject(R"({"Int32": 1})")));

	// An instance of a graph without user parameters still gets the write (an empty one passes).
	UPCGGraphInstance* Plain = Cast<UPCGGraphInstance>(UPCGGraphInstance::StaticClass()->CreateInstance());
	Plain->SetGraph(Graph("/Game/Params/Plain.Plain"));
	EXPECT_EQ(Plain->GetUserParametersStruct(), nullptr);
	EXPECT_TRUE(SetGraphInstanceParams(Plain, ParseObject("{}")));
	EXPECT_FALSE(SetGraphInstanceParams(Plain, ParseObject(R"({"Int32": 1})")));
	delete Plain;
}

TEST_F(CityGraphs, ParameterTextsAreEmptyWhenMissingAndLoseQuotesAndNone)
{
	Load(ParameterGraphs);
	UPCGGraphInstance* Instance = FirstInstance(Graph("/Game/Params/Outer.Outer"));
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(Utf8(GetRawParamText(Instance, TEXT("Missing"))), "");
	EXPECT_EQ(Utf8(GetRawParamText(Graph("/Game/Params/Plain.Plain"), TEXT("Int32"))), "");
	EXPECT_EQ(Utf8(GetRawParamText(nullptr, TEXT("Int32"))), "");
	EXPECT_EQ(Utf8(GetRawParamText(Instance, TEXT(""))), "");

	struct FCase
	{
		const char* Name;
		const char* Json;
		const char* Text;
	} Cases[] = {
		{"Object", "null", ""},
		{"String", R"("  \"SGD_Bldg\"  ")", "SGD_Bldg"},
		{"String", R"("\"Half")", "Half"},
		{"String", R"("NONE")", ""},
		{"Name", R"("None")", ""},
		{"SoftObject", R"("/Game/G/SGD_Bldg_Demo.SGD_Bldg_Demo")", "/Game/G/SGD_Bldg_Demo.SGD_Bldg_Demo"},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Json = std::string(R"({")") + Case.Name + R"(": )" + Case.Json + "}";
		ASSERT_TRUE(SetGraphInstanceParams(Instance, ParseObject(Json.c_str()))) << Json;
		EXPECT_EQ(Utf8(GetInstanceParamText(Instance, FString(Case.Name))), Case.Text) << Json;
	}
	EXPECT_EQ(Utf8(GetInstanceParamText(nullptr, TEXT("String"))), "");
}

TEST_F(CityGraphs, AShapeGrammarGoesInAsAPathOrElseAsAReference)
{
	Load(R"({"path": "/Game/G/SGD_Kit", "class": "StaticMesh"},
		{"path": "/Game/G/Soft", "class": "PCGGraph", "parameters": [{"name": "ShapeGrammarDefinition", "type": 13}]},
		{"path": "/Game/G/Hard", "class": "PCGGraph", "parameters": [{"name": "ShapeGrammarDefinition", "type": 12}]},
		{"path": "/Game/G/None", "class": "PCGGraph", "parameters": [{"name": "Other", "type": 8}]},
		{"path": "/Game/G/City", "class": "PCGGraph", "nodes": [{"title": "Soft", "subgraph": "/Game/G/Soft"},
			{"title": "Hard", "subgraph": "/Game/G/Hard"}, {"title": "None", "subgraph": "/Game/G/None"}]})");
	const auto& Nodes = Graph("/Game/G/City.City")->GetNodes();
	auto InstanceOf = [&](int32 Index) { return Cast<UPCGSubgraphSettings>(Nodes[Index]->GetSettings())->SubgraphInstance; };
	struct FCase
	{
		int32 Node;
		const char* Path;
		bool bWritten;
	} Cases[] = {
		{0, "/Game/G/Missing.Missing", true}, // a soft reference takes any path
		{1, "/Game/G/SGD_Kit.SGD_Kit", true}, // a hard one only as {"refPath"}, and only to a loaded object
		{1, "/Game/G/Missing.Missing", false},
		{2, "/Game/G/SGD_Kit.SGD_Kit", false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(SetShapeGrammarParam(InstanceOf(Case.Node), FString(Case.Path)), Case.bWritten) << Case.Node << " " << Case.Path;
		if (Case.bWritten)
		{
			EXPECT_EQ(Utf8(GetInstanceParamText(InstanceOf(Case.Node), TEXT("ShapeGrammarDefinition"))), Case.Path);
		}
	}
	EXPECT_FALSE(SetShapeGrammarParam(nullptr, TEXT("/Game/G/SGD_Kit.SGD_Kit")));
}

TEST_F(CityGraphs, KitSlotsAreFoundTwoSubgraphLevelsDownButNotThreeAndNeverInsideThePrimitives)
{
	Load(R"({"path": "/Game/Slots/Grammar", "class": "PCGGraph", "parameters": [{"name": "ShapeGrammarDefinition", "type": 13},
			{"name": "Assets", "type": 13, "container": "array"}]},
		{"path": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "class": "PCGGraph"},
		{"path": "/Game/Slots/Bldg", "class": "PCGGraph", "nodes": [{"title": "B", "subgraph": "/Game/Slots/Grammar",
			"params": {"ShapeGrammarDefinition": "/Game/G/SGD_Bldg_Demo.SGD_Bldg_Demo"}}]},
		{"path": "/Game/Slots/Walk", "class": "PCGGraph", "nodes": [{"title": "S", "subgraph": "/Game/Slots/Grammar",
			"params": {"ShapeGrammarDefinition": "/Game/G/SGD_Sidewalks.SGD_Sidewalks"}}]},
		{"path": "/Game/Slots/Woods", "class": "PCGGraph", "nodes": [{"title": "V", "subgraph": "/Game/Slots/Grammar",
			"params": {"Assets": ["/Game/Forest/SM_Pine.SM_Pine"]}}]},
		{"path": "/Game/Slots/Spawner", "class": "PCGGraph", "nodes": [{"title": "A", "subgraph": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets"}]},
		{"path": "/Game/Slots/Empty", "class": "PCGGraph", "nodes": [{"title": "E", "subgraph": "/Game/Slots/Grammar",
			"params": {"ShapeGrammarDefinition": "None"}}, {"title": "Plain"}]},
		{"path": "/Game/Slots/Bldg1", "class": "PCGGraph", "nodes": [{"title": "x", "subgraph": "/Game/Slots/Bldg"}]},
		{"path": "/Game/Slots/Bldg2", "class": "PCGGraph", "nodes": [{"title": "x", "subgraph": "/Game/Slots/Bldg1"}]},
		{"path": "/Game/Slots/Bldg3", "class": "PCGGraph", "nodes": [{"title": "x", "subgraph": "/Game/Slots/Bldg2"}]},
		{"path": "/PCGPrimitives/Primitives/Wrap", "class": "PCGGraph", "nodes": [{"title": "x", "subgraph": "/Game/Slots/Bldg"}]},
		{"path": "/Game/Slots/Wrapped", "class": "PCGGraph", "nodes": [{"title": "x", "subgraph": "/PCGPrimitives/Primitives/Wrap"}]},
		{"path": "/pcgprimitives/primitives/Lower", "class": "PCGGraph", "nodes": [{"title": "x", "subgraph": "/Game/Slots/Bldg"}]},
		{"path": "/Game/Slots/WrappedLower", "class": "PCGGraph", "nodes": [{"title": "x", "subgraph": "/pcgprimitives/primitives/Lower"}]})");
	struct FCase
	{
		const char* Path;
		bool bSlots;
	} Cases[] = {
		{"/Game/Slots/Bldg.Bldg", true},
		{"/Game/Slots/Walk.Walk", true},
		{"/Game/Slots/Woods.Woods", true},
		{"/Game/Slots/Spawner.Spawner", true},
		{"/Game/Slots/Empty.Empty", false},
		{"/Game/Slots/Bldg1.Bldg1", true},
		{"/Game/Slots/Bldg2.Bldg2", true},
		{"/Game/Slots/Bldg3.Bldg3", false},
		{"/Game/Slots/Wrapped.Wrapped", false},
		{"/Game/Slots/WrappedLower.WrappedLower", false},
	};
	for (const FCase& Case : Cases)
		EXPECT_EQ(GraphHasKitSlots(Graph(Case.Path)), Case.bSlots) << Case.Path;
	EXPECT_FALSE(GraphHasKitSlots(nullptr));
}

TEST_F(CityGraphs, ASubgraphNodeRunsTheLoadedGraphWithItsParameterValues)
{
	Load(ParameterGraphs);
	UPCGGraph* City = Graph("/Game/Params/Plain.Plain");
	UPCGNode* Node = AddSubgraphNode(City, TEXT("/Game/Params/Inner.Inner"), TEXT("Kit Buildings"), 300, -40, ParseObject(R"({"Int32": 12})"));
	ASSERT_NE(Node, nullptr);
	ASSERT_EQ(City->GetNodes().Num(), 1);
	EXPECT_EQ(Node->NodeTitle, FName(TEXT("Kit Buildings")));
	EXPECT_EQ(Node->PositionX, 300);
	EXPECT_EQ(Node->PositionY, -40);
	UPCGGraphInstance* Instance = FirstInstance(City);
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(Instance->GetGraph(), Graph("/Game/Params/Inner.Inner"));
	EXPECT_EQ(Utf8(GetRawParamText(Instance, TEXT("Int32"))), "12");
	EXPECT_TRUE(IsOverridden(Instance, "Int32"));

	// Values the instance refuses leave the node in place, running the graph's defaults.
	UPCGNode* Refused = AddSubgraphNode(City, TEXT("/Game/Params/Inner.Inner"), TEXT("Other"), 0, 0, ParseObject(R"({"Nothing": 1})"));
	ASSERT_NE(Refused, nullptr);
	EXPECT_EQ(Utf8(GetRawParamText(Cast<UPCGSubgraphSettings>(Refused->GetSettings())->SubgraphInstance, TEXT("Int32"))), "4");

	for (const TCHAR* Path : {TEXT("/Game/Params/Gone.Gone"), TEXT("/Game/Kit/SM_A.SM_A"), TEXT("")})
		EXPECT_EQ(AddSubgraphNode(City, Path, TEXT("x"), 0, 0, nullptr), nullptr) << Utf8(FString(Path));
	EXPECT_EQ(City->GetNodes().Num(), 2);
	EXPECT_EQ(AddSubgraphNode(nullptr, TEXT("/Game/Params/Inner.Inner"), TEXT("x"), 0, 0, nullptr), nullptr);
}

namespace
{
// A data asset class as content declares one, and a class that is no data asset, both at class paths.
class UTestRuleAsset : public UDataAsset
{
public:
	static UClass* StaticClass()
	{
		static UClass Class(TEXT("BP_TestRule_C"),
			TEXT("/Game/Test/BP_TestRule"),
			UDataAsset::StaticClass(),
			CLASS_None,
			TEXT(""),
			[]() -> UObject* { return new UTestRuleAsset(); },
			{});
		return &Class;
	}
};
} // namespace

TEST_F(CityGraphs, DataAssetsOfAClassPathAreMadeUnderUniqueNamesUnsaved)
{
	UE::StandIn::RegisterClass(UTestRuleAsset::StaticClass());
	FString Message;
	UDataAsset* First =
		MakeDataAssetOfClass(TEXT("/Game/Norwenthal/Grammar/Kit"), TEXT("RULE_Kit_Ground"), TEXT("/Game/Test/BP_TestRule.BP_TestRule_C"), Message);
	UDataAsset* Second =
		MakeDataAssetOfClass(TEXT("/Game/Norwenthal/Grammar/Kit"), TEXT("RULE_Kit_Ground"), TEXT("/Game/Test/BP_TestRule.BP_TestRule_C"), Message);
	ASSERT_TRUE(First && Second) << Utf8(Message);
	EXPECT_EQ(Utf8(First->GetPathName()), "/Game/Norwenthal/Grammar/Kit/RULE_Kit_Ground.RULE_Kit_Ground");
	EXPECT_EQ(Utf8(Second->GetPathName()), "/Game/Norwenthal/Grammar/Kit/RULE_Kit_Ground_2.RULE_Kit_Ground_2");
	EXPECT_EQ(First->GetClass(), UTestRuleAsset::StaticClass());
	EXPECT_TRUE(First->GetPackage()->IsDirty());
	EXPECT_EQ(LoadAssetInFolder(TEXT("/Game/Norwenthal/Grammar/Kit"), TEXT("RULE_Kit_Ground"), UDataAsset::StaticClass()), First);

	struct FCase
	{
		const TCHAR* ClassPath;
	} Missing[] = {{TEXT("/PCGPrimitives/Grammar/BP/BP_Gone.BP_Gone_C")}, {TEXT("/Script/PCG.PCGGraph")}, {TEXT("")}};
	UE::StandIn::RegisterClass(UPCGGraph::StaticClass());
	for (const FCase& Case : Missing)
	{
		Message.Reset();
		EXPECT_EQ(MakeDataAssetOfClass(TEXT("/Game/G"), TEXT("X"), Case.ClassPath, Message), nullptr);
		EXPECT_EQ(Utf8(Message), Utf8(FString(Case.ClassPath)) + " not found: enable the PCG Primitives plugin.");
	}
	UE::StandIn::UnregisterClass(UPCGGraph::StaticClass());
	UE::StandIn::UnregisterClass(UTestRuleAsset::StaticClass());
	EXPECT_EQ(MakeDataAssetOfClass(TEXT("/Game/G"), TEXT("X"), TEXT("/Game/Test/BP_TestRule.BP_TestRule_C"), Message), nullptr);
}

TEST_F(CityGraphs, TheLibrarysCityGraphsReachTheirKitSlotsAndFeedSubdivisionFromTheirArteries)
{
	// The districts graph alone: buildings, trees and the generic spawner are its kit slots.
	FString Error;
	ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_CITIES_FIXTURE), Error)) << Utf8(Error);
	EXPECT_TRUE(GraphHasKitSlots(Graph("/PCGPrimitives/Examples/City/Subgraphs/City_Districts.City_Districts")));
	struct FCase
	{
		const char* Style;
		const char* Subdivide;
		const char* Artery;
		const char* Secondary;
	} Cases[] = {
		{"circular", "Subdivide Blocks", "Arteries Offset", "Secondary>Sidewalks"}, {"medieval", "Subdivide Streets", "Arteries", "Secondary>Districts"}};
	for (const FCase& Case : Cases)
	{
		FString Path, Message;
		UPCGGraph* City = ResolveCityGraph(FString(Case.Style), Path, Message);
		ASSERT_NE(City, nullptr) << Utf8(Message);
		EXPECT_TRUE(GraphHasKitSlots(City)) << Case.Style;
		const auto* Subdivide = City->GetNodes().FindByPredicate([&Case](const UPCGNode* Node) { return Node->NodeTitle == FName(Case.Subdivide); });
		ASSERT_NE(Subdivide, nullptr) << Case.Style;
		UPCGNode* Up = nullptr;
		FName UpPin, InPin;
		ASSERT_TRUE(FindFirstUpstreamLink(*Subdivide, Up, UpPin, InPin)) << Case.Style;
		EXPECT_EQ(Utf8(Up->NodeTitle.ToString()), Case.Artery);
		TArray<std::string> Outputs;
		for (const FPcgOutputLink& Link : CollectOutputLinks(*Subdivide))
			Outputs.Add(Utf8(Link.OutPin.ToString() + TEXT(">") + Link.ToNode->NodeTitle.ToString()));
		EXPECT_TRUE(Outputs.Contains(Case.Secondary)) << Case.Style;
	}
}
