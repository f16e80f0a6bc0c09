#include "CorvantisCityLayers.h"

#include "AssetToolsModule.h"
#include "CorvantisCityGraphs.h"
#include "City/CorvantisCityKit.h"
#include "CorvantisGraphLinks.h"
#include "City/CorvantisGraphNames.h"
#include "CorvantisGraphParams.h"
#include "CorvantisRoadGrammar.h"
#include "FileHelpers.h"
#include "Misc/PackageName.h"
#include "PCGGraph.h"
#include "PCGNode.h"
#include "PCGSubgraph.h"
#include "UObject/Package.h"

namespace
{
const TCHAR* const CityPrimitivesLibrary = TEXT("/PCGPrimitives/Primitives/");
const TCHAR* const FillAreasGraph = TEXT("/PCGPrimitives/Primitives/Fill/Fill_Areas_WithFittingAssets.Fill_Areas_WithFittingAssets");
const TCHAR* const ExtractBoundsGraph = TEXT("/PCGPrimitives/Primitives/Extract/Extract_Bounds.Extract_Bounds");
const TCHAR* const SpawnAssetsPrimitive = TEXT("/PCGPrimitives/Primitives/Spawn/Spawn_Assets.Spawn_Assets");
const TCHAR* const KitBuildingsTitle = TEXT("Norwenthal_Buildings");
const TCHAR* const LotPointsTitle = TEXT("Norwenthal_Lot_Points");
constexpr int32 DeepestFilledLevel = 2;

UPCGGraphInstance* GetSubgraphInstance(const UPCGNode* Node)
{
	const UPCGSubgraphSettings* Settings = Node ? Cast<UPCGSubgraphSettings>(Node->GetSettings()) : nullptr;
	return Settings ? Cast<UPCGGraphInstance>(Settings->GetSubgraphInterface()) : nullptr;
}

bool IsBuildingGrammarNode(const UPCGNode* Node)
{
	const UPCGGraphInstance* Instance = GetSubgraphInstance(Node);
	return Instance && IsBuildingGrammarName(GetInstanceParamText(Instance, TEXT("ShapeGrammarDefinition")));
}

TSharedPtr<FJsonObject> MakeSpawnParams(const TArray<const FKitMesh*>& Meshes, bool bMatchScale)
{
	TSharedPtr<FJsonObject> Params = MakeShared<FJsonObject>();
	Params->SetArrayField(TEXT("Assets"), KitMeshPaths(Meshes));
	Params->SetBoolField(TEXT("MatchScaleToInputBounds"), bMatchScale);
	Params->SetBoolField(TEXT("UniformScale"), true);
	return Params;
}

void UseMeshes(FCityLayerFill& Fill, const TArray<const FKitMesh*>& Meshes, const TCHAR* Layer)
{
	for (const FKitMesh* Mesh : Meshes)
	{
		Fill.UseMesh(*Mesh, Layer);
	}
}

bool WriteCityGraphRecord(const UObject* Graph, const TSharedRef<FJsonObject>& Record)
{
	const FString Path = CityGraphRecordPath(Graph);
	return !Path.IsEmpty() && SaveJsonFileKeepingUnreadable(Path, Record);
}

void FillBuildingNode(FCityLayerFill& Fill, UPCGGraph* Graph, UPCGNode* Node, UPCGGraphInstance* Instance, const FString& Title)
{
	if (!Fill.BuildingGrammarPath.IsEmpty())
	{
		SetShapeGrammarParam(Instance, Fill.BuildingGrammarPath);
		Fill.bBuildingsFilled = true;
		Fill.FilledLayers.Add(TEXT("buildings"));
		for (const FKitMesh* Module : Fill.Kit.FindMeshesByRole(TEXT("facade_module"), FString()))
		{
			if (!Module->Part.Equals(TEXT("insert"), ESearchCase::IgnoreCase))
			{
				Fill.UseMesh(*Module, TEXT("buildings"));
			}
		}
		AddLayerChange(Fill, TEXT("buildings"), Title, FString::Printf(TEXT("shape grammar -> %s"), *Fill.BuildingGrammarPath));
		if (!Fill.bDressAfterGeneration)
		{
			return;
		}
		TArray<const FKitMesh*> Props = Fill.Kit.FindMeshesByRole(TEXT("prop"), TEXT("facade"));
		Props.Append(Fill.Kit.FindMeshesByRole(TEXT("facade_module"), TEXT("insert")));
		Props.Append(Fill.Kit.FindMeshesByRole(TEXT("prop"), TEXT("attached")));
		if (Props.Num() > 0)
		{
			Fill.FilledLayers.Add(TEXT("facade_props"));
			UseMeshes(Fill, Props, TEXT("facade_props"));
			AddLayerChange(Fill,
				TEXT("facade_props"),
				Title,
				FString::Printf(
					TEXT("%d balconies, awnings, doors and other pieces placed on the generated facades after generation, where the kit's examples put them"),
					Props.Num()));
		}
		return;
	}
	const TArray<const FKitMesh*> Buildings = Fill.Kit.FindMeshesByRole(TEXT("building"), FString());
	if (Buildings.Num() > 0 && PlaceKitBuildingsOnLots(Fill, Graph, Node, Buildings, Title))
	{
		Fill.bBuildingsFilled = true;
		Fill.FilledLayers.Add(TEXT("buildings"));
		UseMeshes(Fill, Buildings, TEXT("buildings"));
	}
}

bool FillTreeNode(FCityLayerFill& Fill, UPCGGraphInstance* Instance, const FString& Title)
{
	const TArray<const FKitMesh*> Trees = Fill.Kit.FindMeshesByRole(TEXT("tree"), FString());
	if (Trees.Num() == 0 || !IsVegetationName(GetRawParamText(Instance, TEXT("Assets"))))
	{
		return false;
	}
	Instance->Modify();
	if (SetGraphInstanceParams(Instance, MakeSpawnParams(Trees, false)))
	{
		Fill.bTreesFilled = true;
		Fill.FilledLayers.Add(TEXT("trees"));
		UseMeshes(Fill, Trees, TEXT("trees"));
		AddLayerChange(Fill, TEXT("trees"), Title, FString::Printf(TEXT("%d tree meshes"), Trees.Num()));
	}
	return true;
}

// A nested graph with something the kit fills gets a copy of its own in the city folder, so that
// the library's graph (and other cities running it) stay as they are.
void FillNestedGraph(FCityLayerFill& Fill, UPCGNode* Node, UPCGGraphInstance* Instance, int32 Depth)
{
	UPCGGraph* Nested = Instance->GetGraph();
	if (!Nested || Depth >= DeepestFilledLevel || Nested->GetPathName().StartsWith(CityPrimitivesLibrary, ESearchCase::IgnoreCase) ||
		!GraphHasKitSlots(Nested, Depth + 1))
	{
		return;
	}
	IAssetTools& AssetTools = FAssetToolsModule::GetModule().Get();
	FString PackageName, AssetName;
	AssetTools.CreateUniqueAssetName(Fill.GraphFolder + TEXT("/") + Nested->GetName(), FString(), PackageName, AssetName);
	UPCGGraph* Copy = Cast<UPCGGraph>(AssetTools.DuplicateAsset(AssetName, FPackageName::GetLongPackagePath(PackageName), Nested));
	UPCGSubgraphSettings* Settings = Cast<UPCGSubgraphSettings>(Node->GetSettings());
	if (!Copy || !Settings)
	{
		return;
	}
	Settings->Modify();
	Settings->SetSubgraph(Copy);
	FillBuildingLayers(Fill, Copy, Depth + 1);
	Fill.PackagesToSave.AddUnique(Copy->GetPackage());
}

TSharedPtr<FJsonObject> DescribeFilledLayers(const FCityLayerFill& Fill)
{
	TSharedPtr<FJsonObject> Layers = MakeShared<FJsonObject>();
	const TSharedPtr<FJsonObject> KitLayers = DescribeKitLayers(Fill.Kit, TEXT("city"));
	for (const auto& Layer : KitLayers->Values)
	{
		const TSharedPtr<FJsonObject> Described = Layer.Value.IsValid() ? Layer.Value->AsObject() : nullptr;
		const int32 Pieces = Described.IsValid() ? static_cast<int32>(Described->GetNumberField(TEXT("pieces"))) : 0;
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		if (Fill.FilledLayers.Contains(Layer.Key))
		{
			Entry->SetStringField(TEXT("uses"), TEXT("kit"));
			Entry->SetNumberField(TEXT("pieces"), Pieces);
		}
		else
		{
			Entry->SetStringField(TEXT("uses"), TEXT("epic"));
			Entry->SetStringField(TEXT("why"),
				Pieces > 0 ? FString(TEXT("this city graph has no node for this layer the kit can fill"))
						   : FString::Printf(TEXT("the kit has no %s piece (set_kit_roles can give a mesh that role)"),
								 *(Described.IsValid() ? Described->GetStringField(TEXT("missing_role")) : Layer.Key)));
		}
		Layers->SetObjectField(Layer.Key, Entry);
	}
	return Layers;
}
} // namespace

UPCGGraph* FillCityLayersFromKit(UPCGGraph* Source, const FKit& Kit, const FString& Label, const FString& BuildingGrammarPath,
	const FCityLayerFillOptions& Options, FString& OutMessage, const TSharedPtr<FJsonObject>& Report)
{
	UPCGGraph* Copy = CopyCityGraph(Source, Label, TEXT("_Kit"), OutMessage);
	if (!Copy)
	{
		return nullptr;
	}
	FCityLayerFill Fill(Kit);
	Fill.BuildingGrammarPath = BuildingGrammarPath;
	Fill.GraphFolder = FPackageName::GetLongPackagePath(Copy->GetPackage()->GetName());
	Fill.bRealSize = Options.bRealSize;
	Fill.bDressAfterGeneration = Options.bDressAfterGeneration;
	Fill.StreetPropSpacingCm = FMath::IsFinite(Options.StreetPropSpacingCm) ? FMath::Clamp(Options.StreetPropSpacingCm, 200.0, 20000.0) : 1500.0;
	FillBuildingLayers(Fill, Copy, 0);

	Fill.PackagesToSave.AddUnique(Copy->GetPackage());
	const bool bSaved = UEditorLoadingAndSavingUtils::SavePackages(Fill.PackagesToSave, false);
	TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
	for (const TPair<FKitMesh, FString>& Used : Fill.UsedMeshes)
	{
		Record->SetStringField(Used.Key.Path, Used.Value);
	}
	Record->SetStringField(TEXT("__kit"), Kit.Name);
	Record->SetStringField(TEXT("__dress_after"), Fill.bDressAfterGeneration ? TEXT("1") : TEXT("0"));
	Record->SetStringField(TEXT("__label"), Label.TrimStartAndEnd());
	const bool bRecorded = WriteCityGraphRecord(Copy, Record);

	if (Report.IsValid())
	{
		Report->SetStringField(TEXT("graph"), Copy->GetPathName());
		Report->SetStringField(TEXT("kit_name"), Kit.Name);
		Report->SetObjectField(TEXT("layers"), DescribeFilledLayers(Fill));
		Report->SetArrayField(TEXT("used"), Fill.Changes);
		// The city is still built from the copy in memory; what the user loses is said.
		if (!bSaved)
		{
			Report->SetStringField(TEXT("save_error"), TEXT("Could not save the city graph copies."));
		}
		if (!bRecorded)
		{
			Report->SetStringField(
				TEXT("record_error"), TEXT("Could not write the city graph record: facade and street props will not be added after generation."));
		}
	}
	return Copy;
}

bool WriteRoadOnlyCityGraphRecord(const UPCGGraph* Graph, const FString& Label)
{
	TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
	Record->SetStringField(TEXT("__kit"), FString());
	Record->SetStringField(TEXT("__dress_after"), TEXT("0"));
	Record->SetStringField(TEXT("__label"), Label.TrimStartAndEnd());
	return Graph && WriteCityGraphRecord(Graph, Record);
}

void FillBuildingLayers(FCityLayerFill& Fill, UPCGGraph* Graph, int32 Depth)
{
	if (!Graph)
	{
		return;
	}
	const TArray<UPCGNode*> Nodes = CopyGraphNodes(*Graph);
	for (UPCGNode* Node : Nodes)
	{
		UPCGGraphInstance* Instance = GetSubgraphInstance(Node);
		if (!Instance)
		{
			continue;
		}
		const FString Title = Node->NodeTitle.ToString();
		const FString Grammar = GetInstanceParamText(Instance, TEXT("ShapeGrammarDefinition"));
		if (IsBuildingGrammarName(Grammar))
		{
			FillBuildingNode(Fill, Graph, Node, Instance, Title);
		}
		else if (!Grammar.IsEmpty() && IsRoadGrammarName(Grammar))
		{
			BuildRoadGrammar(Fill, Graph, Node, Instance, Grammar, Title);
		}
		else if (!FillTreeNode(Fill, Instance, Title) && !(IsSpawnAssetsInstance(Instance) && AddRooftopsAndGround(Fill, Node, Instance, Title)))
		{
			FillNestedGraph(Fill, Node, Instance, Depth);
		}
	}
}

bool AddRooftopsAndGround(FCityLayerFill& Fill, UPCGNode* Node, UPCGGraphInstance* Instance, const FString& Title)
{
	const FString Assets = GetRawParamText(Instance, TEXT("Assets"));
	if (Assets.Contains(TEXT("/PCG/DebugObjects/"), ESearchCase::IgnoreCase) || Assets.Contains(TEXT("PCG_Cube"), ESearchCase::IgnoreCase))
	{
		const TArray<const FKitMesh*> RooftopProps = Fill.Kit.FindMeshesByRole(TEXT("prop"), TEXT("rooftop"));
		if (RooftopProps.Num() == 0)
		{
			return false;
		}
		Instance->Modify();
		if (SetGraphInstanceParams(Instance, MakeSpawnParams(RooftopProps, false)))
		{
			Fill.FilledLayers.Add(TEXT("rooftops"));
			UseMeshes(Fill, RooftopProps, TEXT("rooftops"));
			AddLayerChange(Fill, TEXT("rooftops"), Title, FString::Printf(TEXT("%d rooftop props instead of the debug cubes"), RooftopProps.Num()));
		}
		return true;
	}
	const FString Trimmed = Assets.TrimStartAndEnd();
	if (!Trimmed.IsEmpty() && Trimmed != TEXT("()"))
	{
		return false;
	}
	UPCGNode* Up = nullptr;
	FName UpPin, InPin;
	const int32 GroundPieces = Fill.Kit.FindMeshesByRole(TEXT("ground"), FString()).Num();
	if (GroundPieces == 0 || !FindFirstUpstreamLink(Node, Up, UpPin, InPin) || !NameHoldsWord(Up->NodeTitle.ToString(), {TEXT("ground"), TEXT("tile")}))
	{
		return false;
	}
	AddLayerChange(Fill,
		TEXT("ground"),
		Title,
		FString::Printf(
			TEXT("not used: the graph's ground cells are much larger than the kit's %d ground tiles, which would be stretched; the landscape shows instead"),
			GroundPieces));
	return true;
}

bool PlaceKitBuildingsOnLots(FCityLayerFill& Fill, UPCGGraph* Graph, UPCGNode* GrammarNode, const TArray<const FKitMesh*>& Buildings, const FString& Title)
{
	UPCGNode* Up = nullptr;
	FName UpPin, InPin;
	if (!Graph || !FindFirstUpstreamLink(GrammarNode, Up, UpPin, InPin))
	{
		AddLayerChange(Fill, TEXT("buildings"), Title, TEXT("not changed: the grammar node has no input to feed the buildings"));
		return false;
	}
	Graph->Modify();
	const int32 X = GrammarNode->PositionX;
	const int32 Y = GrammarNode->PositionY + 300;
	UPCGNode* KitBuildings = nullptr;
	if (Fill.bRealSize)
	{
		TSharedPtr<FJsonObject> Params = MakeShared<FJsonObject>();
		Params->SetArrayField(TEXT("Assets"), KitMeshPaths(Buildings));
		Params->SetBoolField(TEXT("SpawnAssets"), true);
		KitBuildings = AddSubgraphNode(Graph, FillAreasGraph, KitBuildingsTitle, X, Y, Params);
		if (KitBuildings)
		{
			Graph->AddEdge(Up, UpPin, KitBuildings, GetFirstInputPinLabel(KitBuildings));
		}
	}
	else
	{
		TSharedPtr<FJsonObject> PointParams = MakeShared<FJsonObject>();
		PointParams->SetBoolField(TEXT("CombineAllInputsIntoSinglePoint"), false);
		if (UPCGNode* LotPoints = AddSubgraphNode(Graph, ExtractBoundsGraph, LotPointsTitle, X, Y, PointParams))
		{
			KitBuildings = AddSubgraphNode(Graph, SpawnAssetsPrimitive, KitBuildingsTitle, X + 400, Y, MakeSpawnParams(Buildings, true));
			if (KitBuildings)
			{
				Graph->AddEdge(Up, UpPin, LotPoints, GetFirstInputPinLabel(LotPoints));
				Graph->AddEdge(LotPoints, GetFirstOutputPinLabel(LotPoints), KitBuildings, GetFirstInputPinLabel(KitBuildings));
			}
		}
	}
	if (!KitBuildings)
	{
		AddLayerChange(
			Fill, TEXT("buildings"), Title, TEXT("not changed: PCG Primitives' Spawn_Assets, Extract_Bounds or Fill_Areas_WithFittingAssets is missing"));
		return false;
	}
	// The roof branch and the like go; kit buildings of any pass, their lot points and the building
	// grammar nodes (each turned into kit buildings by its own pass) keep their lots.
	TArray<FString> CutTitles;
	for (const FPcgOutputLink& Link : CollectOutputLinks(Up))
	{
		if (Link.OutPin != UpPin || Link.ToNode == GrammarNode || Link.ToNode->NodeTitle == FName(KitBuildingsTitle) ||
			Link.ToNode->NodeTitle == FName(LotPointsTitle) || IsBuildingGrammarNode(Link.ToNode))
		{
			continue;
		}
		Graph->RemoveEdge(Up, UpPin, Link.ToNode, Link.ToPin);
		CutTitles.Add(Link.ToNode->NodeTitle.ToString());
	}
	UPCGSettings* Settings = GrammarNode->GetSettings();
	Settings->Modify();
	Settings->bEnabled = false;
	FString Note = FString::Printf(TEXT("%d building meshes to place on the lots (%s); grammar node off"),
		Buildings.Num(),
		Fill.bRealSize ? TEXT("real size, only where they fit")
					   : TEXT("one per lot, fitted to it, proportions kept: on small lots they shrink, see shrunk in list_pcg_volumes"));
	if (CutTitles.Num() > 0)
	{
		Note += FString::Printf(TEXT("; roof branch off: %s"), *FString::Join(CutTitles, TEXT(", ")));
	}
	AddLayerChange(Fill, TEXT("buildings"), Title, Note);
	return true;
}
