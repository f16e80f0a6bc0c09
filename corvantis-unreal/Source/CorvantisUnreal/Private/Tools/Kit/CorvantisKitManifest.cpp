#include "Tools/Kit/CorvantisKitManifest.h"

#include "Tools/Kit/CorvantisKitAnalyzer.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Dom/JsonValue.h"

namespace
{
constexpr int32 MaxGroupExamples = 6;
constexpr int32 MaxManifestMeshes = 80;
// Under this a whole building cannot hold a storey: the kit was modelled a unit a building or a
// storey and imported a centimetre a unit.
constexpr double MinWholeBuildingCm = 200.0;

// The middle height of the kit's whole buildings, 0 without any.
double MedianBuildingHeight(const FKit& Kit)
{
	TArray<double> Heights;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Mesh.Category.Equals(TEXT("building"), ESearchCase::IgnoreCase) && Mesh.Size.Z > 0.0)
		{
			Heights.Add(Mesh.Size.Z);
		}
	}
	if (Heights.Num() == 0)
	{
		return 0.0;
	}
	Heights.Sort();
	return Heights[Heights.Num() / 2];
}

// Why the kit's sizes look authored in other units than centimetres, empty when they do not. The
// English text is the assistant's; the Spanish one is for the city panel of an editor in Spanish.
// (Printf takes its format as a literal in the engine: one call per language.)
FString DescribeUnitsWarning(const FKit& Kit, bool bSpanish)
{
	const FKitMeasures Measures = MeasureFacadeSet(Kit);
	if (Measures.TypicalPieceCm > 0.0 && Measures.TypicalPieceCm < 20.0)
	{
		return bSpanish ? FString::Printf(TEXT("La pieza t\u00edpica de este kit mide %.1f cm: parece modelado en metros, no en cent\u00edmetros. "
											   "Vuelve a importarlo con Import Uniform Scale 100 (o corrige la escala de origen); si no, la "
											   "ciudad quedar\u00eda diminuta."),
							  Measures.TypicalPieceCm)
						: FString::Printf(TEXT("The typical piece of this kit measures %.1f cm: it looks authored in metres, not centimetres. "
											   "Tell the user to re-import it with Import Uniform Scale 100 (or fix the source scale); the city "
											   "would be tiny otherwise."),
							  Measures.TypicalPieceCm);
	}
	double TileHeight = 0.0;
	if (Kit.Analysis.IsValid() && Kit.Analysis->TryGetNumberField(TEXT("tile_height_cm"), TileHeight) && TileHeight > 0.0)
	{
		const FString Scale = FormatTileImportScale(TileHeight);
		return bSpanish ? FString::Printf(TEXT("Las piezas de pared miden %.0f cm de alto: el kit parece modelado en tiles. Imp\u00f3rtalo con "
											   "una escala uniforme de %s para pisos de 300 cm."),
							  TileHeight,
							  *Scale)
						: FString::Printf(TEXT("The wall pieces are %.0f cm tall: the kit looks modelled in tiles. Import it at a uniform scale "
											   "of %s for 300 cm storeys."),
							  TileHeight,
							  *Scale);
	}
	const double BuildingHeight = MedianBuildingHeight(Kit);
	if (BuildingHeight > 0.0 && BuildingHeight < MinWholeBuildingCm)
	{
		const FString Scale = FormatTileImportScale(BuildingHeight);
		return bSpanish ? FString::Printf(TEXT("Los edificios miden %.0f cm de alto (el del medio): demasiado bajos para un piso, el kit parece "
											   "modelado en unidades mayores que el cent\u00edmetro. Imp\u00f3rtalo con una escala uniforme de "
											   "al menos %s (un piso de 300 cm para el edificio del medio), m\u00e1s para edificios m\u00e1s "
											   "altos; si no, la ciudad quedar\u00eda diminuta."),
							  BuildingHeight,
							  *Scale)
						: FString::Printf(TEXT("The buildings are %.0f cm tall (the middle one): too low for a storey, the kit looks modelled "
											   "in larger units than centimetres. Import it at a uniform scale of at least %s (a 300 cm storey "
											   "for the middle building), more for taller buildings; the city would be tiny otherwise."),
							  BuildingHeight,
							  *Scale);
	}
	return FString();
}

TSharedPtr<FJsonObject> MakeRoundedSize(const FVector& Size)
{
	return MakeSizeJson(RoundToWholeCm(Size.X), RoundToWholeCm(Size.Y), RoundToWholeCm(Size.Z));
}

TSharedPtr<FJsonObject> MakeMeshObject(const FKitMesh& Mesh)
{
	TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("path"), Mesh.Path);
	Object->SetStringField(TEXT("category"), Mesh.Category);
	if (!Mesh.Part.IsEmpty())
	{
		Object->SetStringField(TEXT("part"), Mesh.Part);
	}
	Object->SetObjectField(TEXT("size_cm"), MakeRoundedSize(Mesh.Size));
	Object->SetStringField(TEXT("family"), Mesh.Family);
	Object->SetNumberField(TEXT("confidence"), RoundToHundredths(Mesh.Confidence));
	Object->SetStringField(TEXT("why"), Mesh.Why);
	return Object;
}

TSharedPtr<FJsonObject> MakeHeadline(const FJsonObject& Analysis)
{
	TSharedPtr<FJsonObject> Headline = MakeShared<FJsonObject>();
	for (const TCHAR* Key : {TEXT("summary"), TEXT("storey_cm"), TEXT("module_cm"), TEXT("review_total"), TEXT("excluded_total")})
	{
		if (const TSharedPtr<FJsonValue> Value = Analysis.TryGetField(Key))
		{
			Headline->SetField(Key, Value);
		}
	}
	const TSharedPtr<FJsonObject>* Facade = nullptr;
	if (Analysis.TryGetObjectField(TEXT("facade"), Facade) && Facade->IsValid())
	{
		if (const TSharedPtr<FJsonValue> Missing = (*Facade)->TryGetField(TEXT("missing")))
		{
			Headline->SetField(TEXT("facade_missing"), Missing);
		}
	}
	return Headline;
}

TSharedPtr<FJsonObject> MakeOtherAssets(const FKit& Kit)
{
	TArray<FString> Classes;
	Kit.OtherAssetCounts.GetKeys(Classes);
	Classes.StableSort([&Kit](const FString& A, const FString& B) { return Kit.OtherAssetCounts.FindRef(A) > Kit.OtherAssetCounts.FindRef(B); });
	TSharedPtr<FJsonObject> Others = MakeShared<FJsonObject>();
	for (const FString& Class : Classes)
	{
		TArray<TSharedPtr<FJsonValue>> Examples;
		if (const TArray<FString>* Names = Kit.OtherAssetExamples.Find(Class))
		{
			for (const FString& Name : *Names)
			{
				Examples.Add(MakeShared<FJsonValueString>(Name));
			}
		}
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetNumberField(TEXT("count"), Kit.OtherAssetCounts.FindRef(Class));
		Entry->SetArrayField(TEXT("examples"), Examples);
		Others->SetObjectField(Class, Entry);
	}
	return Others;
}
} // namespace

TSharedPtr<FJsonObject> BuildKitManifest(const FKit& Kit, bool bDetails, bool bSpanishWarning)
{
	TSharedPtr<FJsonObject> Manifest = MakeShared<FJsonObject>();
	Manifest->SetStringField(TEXT("kit"), Kit.Kind);
	Manifest->SetStringField(TEXT("kit_name"), Kit.Name);
	Manifest->SetStringField(TEXT("folder"), Kit.FolderText);
	Manifest->SetStringField(TEXT("profile"), TEXT("Norwenthal/Kits/") + Kit.Name + TEXT(".json (in the project folder)"));
	Manifest->SetNumberField(TEXT("roles_set_by_hand"), Kit.HandRoles.Num());
	Manifest->SetNumberField(TEXT("meshes_total"), Kit.StaticMeshCount);
	if (Kit.Meshes.Num() < Kit.StaticMeshCount)
	{
		Manifest->SetNumberField(TEXT("meshes_read"), Kit.Meshes.Num());
	}
	const FString UnitsWarning = DescribeUnitsWarning(Kit, bSpanishWarning);
	if (!UnitsWarning.IsEmpty())
	{
		Manifest->SetStringField(TEXT("units_warning"), UnitsWarning);
	}

	// Role keys in the order they are first met; counts and groups share it.
	TArray<FString> Keys;
	TMap<FString, int32> Counts;
	TMap<FString, TArray<TSharedPtr<FJsonValue>>> Examples;
	TArray<TSharedPtr<FJsonValue>> Meshes;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		const FString Key = Mesh.GetRoleText();
		if (!Counts.Contains(Key))
		{
			Keys.Add(Key);
		}
		++Counts.FindOrAdd(Key);
		TArray<TSharedPtr<FJsonValue>>& Group = Examples.FindOrAdd(Key);
		if (Group.Num() < MaxGroupExamples)
		{
			TSharedPtr<FJsonObject> Example = MakeShared<FJsonObject>();
			Example->SetStringField(TEXT("name"), Mesh.Name);
			Example->SetObjectField(TEXT("size_cm"), MakeRoundedSize(Mesh.Size));
			Group.Add(MakeShared<FJsonValueObject>(Example));
		}
		if (bDetails && Meshes.Num() < MaxManifestMeshes)
		{
			Meshes.Add(MakeShared<FJsonValueObject>(MakeMeshObject(Mesh)));
		}
	}
	TSharedPtr<FJsonObject> CountsObject = MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> Groups = MakeShared<FJsonObject>();
	for (const FString& Key : Keys)
	{
		CountsObject->SetNumberField(Key, Counts.FindRef(Key));
		TSharedPtr<FJsonObject> Group = MakeShared<FJsonObject>();
		Group->SetNumberField(TEXT("count"), Counts.FindRef(Key));
		Group->SetArrayField(TEXT("examples"), Examples.FindRef(Key));
		Groups->SetObjectField(Key, Group);
	}
	Manifest->SetObjectField(TEXT("counts"), CountsObject);
	Manifest->SetObjectField(TEXT("groups"), Groups);

	if (Kit.Analysis.IsValid())
	{
		Manifest->SetObjectField(TEXT("analysis"), MakeHeadline(*Kit.Analysis));
		if (bDetails)
		{
			Manifest->SetObjectField(TEXT("manifest"), Kit.Analysis);
		}
	}
	if (Counts.Contains(TEXT("unknown")))
	{
		Manifest->SetStringField(TEXT("unknown_hint"),
			TEXT(
				"Not recognised by name, folder or shape, so left out of the city (kit_contact_sheet shows them). set_kit_roles gives any mesh its role (saved in the kit profile); names with wall, window, door, corner, roof, building, tree, lamp, sidewalk or road (also in Spanish) are read on their own."));
	}
	Manifest->SetObjectField(TEXT("other_assets"), MakeOtherAssets(Kit));
	if (bDetails)
	{
		Manifest->SetArrayField(TEXT("meshes"), Meshes);
	}
	return Manifest;
}

FKitMeasures MeasureFacadeSet(const FKit& Kit)
{
	TArray<double> Largest, BuildingWidths, BuildingDepths, Lanes, Sidewalks, WallHeights, WallWidths;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		const FVector& S = Mesh.Size;
		const double W = FMath::Max(S.X, S.Y);
		const double D = FMath::Min(S.X, S.Y);
		Largest.Add(FMath::Max(W, S.Z));
		const bool bRoad = Mesh.Category.Equals(TEXT("road_piece"), ESearchCase::IgnoreCase);
		if (Mesh.Category.Equals(TEXT("building"), ESearchCase::IgnoreCase) && Mesh.Confidence >= 0.6 && W <= 8000.0)
		{
			BuildingWidths.Add(W);
			BuildingDepths.Add(D);
		}
		else if (bRoad && Mesh.Part.Equals(TEXT("lane"), ESearchCase::IgnoreCase))
		{
			Lanes.Add(D);
		}
		else if (bRoad && Mesh.Part.Equals(TEXT("sidewalk"), ESearchCase::IgnoreCase))
		{
			Sidewalks.Add(D);
		}
		else if (Mesh.Category.Equals(TEXT("facade_module"), ESearchCase::IgnoreCase) &&
			(Mesh.Part.Equals(TEXT("wall"), ESearchCase::IgnoreCase) || Mesh.Part.Equals(TEXT("window"), ESearchCase::IgnoreCase)))
		{
			WallHeights.Add(S.Z);
			WallWidths.Add(W);
		}
	}

	FKitMeasures Measures;
	Measures.LotSourceCount = BuildingWidths.Num();
	Measures.LotWidthCm = RoundedQuantileOf(BuildingWidths, 0.5);
	Measures.LotDepthCm = RoundedQuantileOf(BuildingDepths, 0.5);
	Measures.LaneWidthCm = RoundedQuantileOf(Lanes, 0.5);
	Measures.SidewalkWidthCm = RoundedQuantileOf(Sidewalks, 0.5);
	Measures.TypicalPieceCm = RoundedQuantileOf(Largest, 0.5);
	Measures.StoreyCm = RoundedQuantileOf(WallHeights, 0.5);
	double Storey = 0.0, Module = 0.0;
	if (Kit.Analysis.IsValid() && Kit.Analysis->TryGetNumberField(TEXT("storey_cm"), Storey) && Storey > 0.0)
	{
		Measures.StoreyCm = Storey;
	}
	const bool bAnalysedModule = Kit.Analysis.IsValid() && Kit.Analysis->TryGetNumberField(TEXT("module_cm"), Module) && Module > 0.0;
	Measures.ModuleCm = bAnalysedModule ? Module : RoundedQuantileOf(WallWidths, 0.5);
	Measures.bHasFacadeWalls = WallHeights.Num() > 0;
	if (Measures.bHasFacadeWalls && Measures.ModuleCm > 0.0)
	{
		Measures.LotSourceCount = WallHeights.Num();
		Measures.LotWidthCm = Measures.LotDepthCm = 2.0 * Measures.ModuleCm;
	}
	return Measures;
}
