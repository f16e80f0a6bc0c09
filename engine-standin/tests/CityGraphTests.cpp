// Choosing, copying and cleaning up city graphs, the content-name rule of their folders, and the
// city graph record: against fixture graphs, volumes and record files in the in-process editor.
#include "PluginTestSupport.h"

#include "CorvantisCityGraphs.h"
#include "CorvantisGraphLinks.h"
#include "CorvantisCityVolumes.h"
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
#include "Tools/City/CorvantisCityLayerFill.h"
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

TEST_F(CityGraphs, LinksAreReadPinByPinAndEdgeByEdge)
{
	Load(R"({"path": "/Game/Graphs/Artery", "class": "PCGGraph",
			 "nodes": [{"title": "Input", "inputs": []}, {"title": "Subdivide", "outputs": ["Out", "Secondary"]}, {"title": "Buildings"},
					   {"title": "Roads", "outputs": ["Primary", "Extra"]}, {"title": "Sink", "outputs": []}],
			 "edges": [[0, "Out", 1, "In"], [1, "Out", 2, "In"], [1, "Secondary", 3, "In"], [1, "Out", 4, "In"], [1, "Out", 2, "Missing"]]})");
	UPCGGraph* Artery = Graph("/Game/Graphs/Artery.Artery");
	const TArray<UPCGNode*>& Nodes = Artery->GetNodes();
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
	const TArray<UPCGNode*>& Nodes = Graph("/Game/Graphs/City.City")->GetNodes();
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
