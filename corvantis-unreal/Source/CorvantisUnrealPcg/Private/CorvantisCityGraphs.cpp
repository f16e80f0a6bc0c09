#include "CorvantisCityGraphs.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetToolsModule.h"
#include "City/CorvantisCityVolumes.h"
#include "CorvantisPcgVolumes.h"
#include "EngineUtils.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "PCGComponent.h"
#include "PCGGraph.h"
#include "PCGSubgraph.h"
#include "PCGVolume.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

namespace
{
const TCHAR* const CircularCityGraph =
	TEXT("/PCGPrimitives/Examples/City/City_Circular_1km_2_arteries_NoAssetLibrary.City_Circular_1km_2_arteries_NoAssetLibrary");
const TCHAR* const MedievalCityGraph = TEXT("/PCGPrimitives/Examples/City/City_European_Medieval_1km_2_arteries.City_European_Medieval_1km_2_arteries");
constexpr double CityReuseDistanceCm = 100.0;

bool IsCityCopyOf(const UPCGGraph* Graph, const FString& Prefix)
{
	return Graph->GetPathName().StartsWith(FString(TEXT("/Game/Norwenthal/Cities")) + TEXT("/"), ESearchCase::IgnoreCase) &&
		Graph->GetName().StartsWith(Prefix, ESearchCase::IgnoreCase);
}

// Adds the graph and every graph it reaches through subgraph nodes, at any depth.
void AddReachableGraphs(const UPCGGraph* Graph, TSet<const UPCGGraph*>& InOutGraphs)
{
	if (!Graph || InOutGraphs.Contains(Graph))
	{
		return;
	}
	InOutGraphs.Add(Graph);
	for (const UPCGNode* Node : Graph->GetNodes())
	{
		if (const UPCGSubgraphSettings* Subgraph = Node ? Cast<UPCGSubgraphSettings>(Node->GetSettings()) : nullptr)
		{
			AddReachableGraphs(Subgraph->GetSubgraph(), InOutGraphs);
		}
	}
}

// The graphs that live cities still run: those of every PCG component in memory, wherever it lives
// (a second open world, a play session, a level loaded outside any world context), with their
// subgraphs. Class defaults and archetypes run nothing.
TSet<const UPCGGraph*> CollectGraphsInUse()
{
	TSet<const UPCGGraph*> InUse;
	for (TObjectIterator<UPCGComponent> It; It; ++It)
	{
		if (!It->IsTemplate())
		{
			AddReachableGraphs(It->GetGraph(), InUse);
		}
	}
	return InUse;
}
} // namespace

UPCGGraph* ResolveCityGraph(const FString& Name, FString& OutPath, FString& OutMessage)
{
	FString Path = Name;
	if (Name.IsEmpty() || Name.Equals(TEXT("circular"), ESearchCase::IgnoreCase) || Name.Equals(TEXT("modern"), ESearchCase::IgnoreCase))
	{
		Path = CircularCityGraph;
	}
	else if (Name.Equals(TEXT("medieval"), ESearchCase::IgnoreCase) || Name.Equals(TEXT("european"), ESearchCase::IgnoreCase))
	{
		Path = MedievalCityGraph;
	}
	else if (Name.StartsWith(TEXT("/")))
	{
		if (!Name.Contains(TEXT(".")))
		{
			Path = FString::Printf(TEXT("%s.%s"), *Name, *FPackageName::GetShortName(Name));
		}
	}
	else
	{
		TArray<FAssetData> Graphs;
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry")))
			.Get()
			.GetAssetsByClass(UPCGGraph::StaticClass()->GetClassPathName(), Graphs, true);
		Path.Reset();
		for (const FAssetData& Data : Graphs)
		{
			if (Data.AssetName.ToString().Equals(Name, ESearchCase::IgnoreCase))
			{
				Path = Data.GetObjectPathString();
				break;
			}
		}
		if (Path.IsEmpty())
		{
			OutMessage = FString::Printf(TEXT("No PCG graph named %s. Use list_pcg_graphs, or style circular / medieval."), *Name);
			return nullptr;
		}
	}
	UPCGGraph* Graph = LoadObject<UPCGGraph>(nullptr, *Path, nullptr, LOAD_NoWarn | LOAD_Quiet);
	if (!Graph)
	{
		OutMessage = Path.StartsWith(TEXT("/PCGPrimitives"), ESearchCase::IgnoreCase)
			? FString::Printf(TEXT("PCG graph %s not found: enable the PCG Primitives plugin (Edit > Plugins) and restart the editor."), *Path)
			: FString::Printf(
				  TEXT("PCG graph %s not found. Omit graph and pass style (circular or medieval) with kit or assets_folder; list_pcg_graphs shows the others."),
				  *Path);
		return nullptr;
	}
	OutPath = Graph->GetPathName();
	return Graph;
}

UPCGGraph* CopyCityGraph(UPCGGraph* Source, const FString& Label, const FString& Suffix, FString& OutMessage)
{
	if (!Source)
	{
		OutMessage = TEXT("No city graph to copy.");
		return nullptr;
	}
	const FString Folder = GetCityFolder(Label);
	IAssetTools& AssetTools = FAssetToolsModule::GetModule().Get();
	FString PackageName, AssetName;
	AssetTools.CreateUniqueAssetName(Folder + TEXT("/") + Source->GetName() + Suffix, FString(), PackageName, AssetName);
	UPCGGraph* Copy = Cast<UPCGGraph>(AssetTools.DuplicateAsset(AssetName, FPackageName::GetLongPackagePath(PackageName), Source));
	if (!Copy)
	{
		OutMessage = FString::Printf(TEXT("Could not copy %s to %s."), *Source->GetName(), *Folder);
		return nullptr;
	}
	// The folder is the label's from its first copy on, before any later step writes its record: a
	// label of the same content name built meanwhile takes a folder of its own.
	ClaimCityFolder(Copy, Label);
	return Copy;
}

APCGVolume* FindOrReuseCityVolume(UWorld* World, const UPCGGraph* Source, double X, double Y, const FString& Label, FString* OutUnloaded)
{
	if (OutUnloaded)
	{
		OutUnloaded->Reset();
	}
	if (!World || !Source)
	{
		return nullptr;
	}
	if (OutUnloaded)
	{
		for (const FUnloadedActor& Unloaded : CollectUnloadedActors(World))
		{
			const bool bCity = Unloaded.Label.StartsWith(TEXT("PCG_City_"), ESearchCase::IgnoreCase) ||
				(!Label.IsEmpty() && Unloaded.Label.Equals(Label, ESearchCase::IgnoreCase));
			const double Distance = FMath::Sqrt(FMath::Square(Unloaded.Location.X - X) + FMath::Square(Unloaded.Location.Y - Y));
			if (bCity && Unloaded.Class && Unloaded.Class->IsChildOf(APCGVolume::StaticClass()) && Distance <= CityReuseDistanceCm)
			{
				*OutUnloaded = Unloaded.Label;
				break;
			}
		}
	}
	// Kit copies and road-only copies of the source both stand for it: a rebuild of either kind takes
	// the volume over instead of stacking a second city on it.
	const FString KitPrefix = Source->GetName() + TEXT("_Kit");
	const FString RoadsPrefix = Source->GetName() + TEXT("_Roads");
	APCGVolume* Kept = nullptr;
	for (TActorIterator<APCGVolume> It(World); It; ++It)
	{
		APCGVolume* Volume = *It;
		const UPCGComponent* Component = Volume->FindComponentByClass<UPCGComponent>();
		const UPCGGraph* Graph = Component ? Component->GetGraph() : nullptr;
		if (!Graph)
		{
			continue;
		}
		const bool bCity = Volume->Tags.Contains(GetPcgCityTag()) || Volume->GetActorLabel().StartsWith(TEXT("PCG_City_"), ESearchCase::IgnoreCase);
		const bool bSameGraph = Graph == Source || IsCityCopyOf(Graph, KitPrefix) || IsCityCopyOf(Graph, RoadsPrefix);
		const FVector Location = Volume->GetActorLocation();
		const double Distance = FMath::Sqrt(FMath::Square(Location.X - X) + FMath::Square(Location.Y - Y));
		if (!bCity || !bSameGraph || Distance > CityReuseDistanceCm)
		{
			continue;
		}
		if (!Kept || (!Label.IsEmpty() && Volume->GetActorLabel().Equals(Label, ESearchCase::IgnoreCase)))
		{
			Kept = Volume;
		}
	}
	return Kept;
}

int32 DeleteOldCityGraphCopies(const FString& Label, UWorld* /*World: every live component counts, whatever its world*/)
{
	const FString Folder = GetCityFolder(Label);
	TArray<FAssetData> Listed;
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	Registry.GetAssetsByPath(FName(Folder), Listed, false, false);
	const TSet<const UPCGGraph*> InUse = CollectGraphsInUse();
	TArray<UPCGGraph*> Marked;
	TSet<FString> MarkedPackages;
	for (const FAssetData& Data : Listed)
	{
		if (!(Data.AssetClassPath == UPCGGraph::StaticClass()->GetClassPathName()))
		{
			continue;
		}
		UPCGGraph* Graph = Cast<UPCGGraph>(Data.GetAsset());
		if (Graph && !InUse.Contains(Graph) && Graph->GetPathName().StartsWith(Folder + TEXT("/"), ESearchCase::IgnoreCase))
		{
			Marked.Add(Graph);
			MarkedPackages.Add(Data.PackageName.ToString());
		}
	}
	// A copy that a saved level or another asset refers to is kept, and so is everything a kept copy
	// runs or refers to, however deep: only copies that nothing outside the deleted set reaches go.
	TMap<const UPCGGraph*, TArray<FName>> Referencers;
	for (const UPCGGraph* Graph : Marked)
	{
		Registry.GetReferencers(FName(Graph->GetPackage()->GetName()), Referencers.FindOrAdd(Graph));
	}
	TSet<FString> KeptPackages;
	TSet<const UPCGGraph*> ReachedFromKept;
	for (bool bGrew = true; bGrew;)
	{
		bGrew = false;
		for (const UPCGGraph* Graph : Marked)
		{
			const FString Package = Graph->GetPackage()->GetName();
			if (KeptPackages.Contains(Package))
			{
				continue;
			}
			bool bKeep = ReachedFromKept.Contains(Graph);
			for (const FName& Referencer : Referencers.FindRef(Graph))
			{
				bKeep = bKeep || !MarkedPackages.Contains(Referencer.ToString()) || KeptPackages.Contains(Referencer.ToString());
			}
			if (bKeep)
			{
				KeptPackages.Add(Package);
				AddReachableGraphs(Graph, ReachedFromKept);
				bGrew = true;
			}
		}
	}
	TArray<UObject*> Deletable;
	for (UPCGGraph* Graph : Marked)
	{
		if (!KeptPackages.Contains(Graph->GetPackage()->GetName()))
		{
			Deletable.Add(Graph);
		}
	}
	return Deletable.Num() > 0 ? ObjectTools::DeleteObjects(Deletable, false) : 0;
}
