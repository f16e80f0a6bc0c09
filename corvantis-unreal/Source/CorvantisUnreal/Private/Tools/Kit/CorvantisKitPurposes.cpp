// The kit's purposes, one row each. A row holds everything that differs between two purposes; what
// reads the rows holds what they share.
#include "Tools/Kit/CorvantisKitPurposes.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/Kit/Build/CorvantisDressingBuilder.h"
#include "Tools/Kit/Build/CorvantisForestBuilder.h"
#include "Tools/Kit/Build/CorvantisRoomBuilder.h"
#include "Tools/Kit/Build/CorvantisStationBuilder.h"

#include <cmath>

// The rows, and the options their builders read from build_with_kit's arguments, in a namespace of
// their own so that the module's one-unit build keeps them apart from the other tools' readers.
namespace CorvantisKitPurposeRows
{
bool ReadArgNumber(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key, double& OutValue)
{
	return Args->TryGetNumberField(Key, OutValue);
}

// The density word for nature or dressing; blank takes the set-up's density.
double ReadDensityWord(const TSharedPtr<FJsonObject>& Args, const FCitySetup& Setup, bool bNature)
{
	const FString Word = GetStringArgCopy(Args, TEXT("density"));
	if (Word.IsEmpty())
	{
		return Setup.Density;
	}
	if (Word.Equals(TEXT("less"), ESearchCase::IgnoreCase))
	{
		return 0.5;
	}
	if (Word.Equals(TEXT("more"), ESearchCase::IgnoreCase))
	{
		return bNature ? 1.8 : 2.0;
	}
	if (Word.Equals(TEXT("kit"), ESearchCase::IgnoreCase) || !bNature)
	{
		return 1.0;
	}
	// Text that is no number reads as 0, which the clamp lifts to the least density.
	const double Value = FCString::Atod(*Word);
	return FMath::IsNaN(Value) ? 0.0 : Value;
}

// x and y, both present as finite numbers, with the ground height there. Earlier builder output is
// no ground: a rebuild at the same spot stands where the first one stood.
bool ReadCentre(const TSharedPtr<FJsonObject>& Args, FVector& OutCentre)
{
	double X = 0.0, Y = 0.0;
	if (!ReadArgNumber(Args, TEXT("x"), X) || !ReadArgNumber(Args, TEXT("y"), Y) || !FMath::IsFinite(X) || !FMath::IsFinite(Y))
	{
		OutCentre = FVector::ZeroVector;
		return false;
	}
	UWorld* World = GetEditorWorld();
	TArray<AActor*> Ignored;
	for (const FName& Tag : {CorvantisBuildTags::Station, CorvantisBuildTags::Rooms, CorvantisBuildTags::DressingProps, CorvantisBuildTags::Sample})
	{
		Ignored.Append(FindActorsWithTag(World, Tag));
	}
	OutCentre = FVector(X, Y, TraceRoadGroundZ(World, X, Y, 0.0, Ignored));
	return true;
}

// The seed clamped to the int32 range before it is rounded, halves up.
int32 ReadSeed(const TSharedPtr<FJsonObject>& Args, int32 Default)
{
	double Seed = 0.0;
	if (!ReadArgNumber(Args, TEXT("seed"), Seed) || FMath::IsNaN(Seed))
	{
		return Default;
	}
	const double Rounded = std::floor(FMath::Clamp(Seed, (double)INT32_MIN, (double)INT32_MAX) + 0.5);
	return (int32)FMath::Min(Rounded, (double)INT32_MAX);
}

TArray<FKitPurposeRow> MakeRows()
{
	TArray<FKitPurposeRow> Rows;
	Rows.Add({
		.Word = TEXT("city"),
		.Layers =
			{
				{TEXT("buildings"), {TEXT("facade_module:wall"), TEXT("facade_module:window"), TEXT("building")}, TEXT("facade_module:wall or building")},
				{TEXT("roads"), {TEXT("road_piece:lane"), TEXT("road_piece:divider"), TEXT("road_piece:marking")}, TEXT("road_piece:lane")},
				{TEXT("sidewalks"), {TEXT("road_piece:sidewalk")}, TEXT("road_piece:sidewalk")},
				{TEXT("rooftops"), {TEXT("prop:rooftop")}, TEXT("prop:rooftop")},
				{TEXT("ground"), {TEXT("ground")}, TEXT("ground")},
				{TEXT("street_props"), {TEXT("prop:street")}, TEXT("prop:street")},
				{TEXT("facade_props"), {TEXT("prop:facade"), TEXT("facade_module:insert"), TEXT("prop:attached")}, TEXT("prop:facade")},
				{TEXT("trees"), {TEXT("tree")}, TEXT("tree")},
			},
		// A road kit's streets are a city layer of their own: four road pieces make a city kit.
		.Offer =
			{
				.Counts =
					{
						{{TEXT("facade_module:wall"), TEXT("facade_module:window"), TEXT("facade_module:door")}, {{4, 0.6}, {1, 0.3}}},
						{{TEXT("building")}, {{1, 0.3}}},
						{{TEXT("road_piece:lane"), TEXT("road_piece:sidewalk"), TEXT("road_piece:curb")}, {{4, 0.3}, {1, 0.2}}},
					},
				.Why = TEXT("{0} facade pieces, {1} whole buildings, {2} road pieces"),
				// Every piece a city's layers place: facades, buildings, roads, the city's props, its ground and trees.
				.Serving = {TEXT("facade_module:wall"),
					TEXT("facade_module:window"),
					TEXT("facade_module:door"),
					TEXT("facade_module:corner"),
					TEXT("facade_module:roof"),
					TEXT("facade_module:separator"),
					TEXT("facade_module:insert"),
					TEXT("building"),
					TEXT("building_part:base"),
					TEXT("building_part:middle"),
					TEXT("building_part:top"),
					TEXT("road_piece:lane"),
					TEXT("road_piece:sidewalk"),
					TEXT("road_piece:curb"),
					TEXT("road_piece:marking"),
					TEXT("road_piece:divider"),
					TEXT("prop:street"),
					TEXT("prop:rooftop"),
					TEXT("prop:facade"),
					TEXT("prop:attached"),
					TEXT("ground"),
					TEXT("tree")},
				// Wall, window and door pieces set aside only for their tile scale still make it a city kit.
				.bTilePieces = true,
			},
		.RoadKinds = {ERoadKind::Avenue, ERoadKind::Street},
		.Panel =
			{
				.Label = {TEXT("City"), TEXT("Ciudad")},
				.Phrase = {TEXT("city"), TEXT("una ciudad")},
				.Icon = TEXT("ClassIcon.StaticMeshActor"),
				.Description = {TEXT("Blocks, buildings, streets and furniture."), TEXT("Manzanas, edificios, calles y mobiliario.")},
				.Zone = {TEXT("City limit"), TEXT("L\u00edmite de la ciudad")},
				.Choice = EKitPurposeChoice::Style,
			},
	});
	Rows.Add({
		.Word = TEXT("station"),
		.ToolOrder = 1,
		.Layers =
			{
				{TEXT("tracks"), {TEXT("structure:track")}, TEXT("structure:track")},
				{TEXT("platforms"), {TEXT("structure:platform"), TEXT("structure:edge"), TEXT("structure:floor")}, TEXT("structure:platform")},
				{TEXT("structure"),
					{TEXT("structure:pillar"), TEXT("structure:canopy"), TEXT("structure:wall"), TEXT("structure:bridge"), TEXT("structure")},
					TEXT("structure:pillar")},
				{TEXT("stairs"), {TEXT("structure:stair")}, TEXT("structure:stair")},
				{TEXT("station_props"), {TEXT("prop:street"), TEXT("prop"), TEXT("prop:dressing")}, TEXT("prop")},
			},
		.Offer =
			{
				.Counts =
					{
						{{TEXT("structure:track")}, {{1, 0.5}}},
						{{TEXT("structure:platform"), TEXT("structure:edge")}, {{1, 0.25}}},
						{{TEXT("structure:pillar"), TEXT("structure:canopy"), TEXT("structure:stair"), TEXT("structure:bridge")}, {{1, 0.2}}},
					},
				.Why = TEXT("{0} track, {1} platform, {2} pillar, canopy, stair or bridge pieces"),
				.Serving = {TEXT("structure:track"),
					TEXT("structure:platform"),
					TEXT("structure:edge"),
					TEXT("structure:pillar"),
					TEXT("structure:canopy"),
					TEXT("structure:stair"),
					TEXT("structure:bridge")},
			},
		.RoadKinds = {ERoadKind::Track},
		.Build =
			[](const FKitBuildRequest& Request)
		{
			FStationBuildOptions Options;
			Options.LengthM = Request.Setup.SizeM > 0.0 && Request.Setup.SizeM <= 2000.0 ? Request.Setup.SizeM : 0.0;
			ReadArgNumber(Request.Args, TEXT("length_m"), Options.LengthM);
			Options.bReplace = Request.bReplace;
			Options.bHasCenter = ReadCentre(Request.Args, Options.Center);
			return BuildStation(Request.Kit, Options);
		},
		.Missing = TEXT("This kit has no track pieces (manifest.purposes has no station)."),
		.Next = TEXT(
			"Done in one undo step, on the actor Norwenthal_Station (Outliner Norwenthal/Station). Tell the user what came out by layer and where it came from (from: learned from the kit's examples, taught, or defaults by kind). Building again replaces it. Pieces at a wrong side or height: build_kit_sample shows a stretch to fix and learn from."),
		.Sample = EKitSampleVariant::Station,
		.Panel =
			{
				.Label = {TEXT("Station"), TEXT("Estaci\u00f3n")},
				.Phrase = {TEXT("station"), TEXT("una estaci\u00f3n")},
				.Icon = TEXT("ClassIcon.SplineComponent"),
				.Description = {TEXT("Tracks, platforms, canopies and stairs along a line."),
					TEXT("V\u00edas, andenes, techos y escaleras a lo largo de una l\u00ednea.")},
				.Zone = {TEXT("Limit"), TEXT("L\u00edmite")},
				.Hint = {TEXT("It goes along each track you drew (or a straight one in front of the camera, as long as the size), with "
							  "the platforms, pillars, canopies and stairs where the kit's examples put them. Building again replaces it."),
					TEXT("Va a lo largo de cada v\u00eda que dibujaste (o una recta frente a la c\u00e1mara, del largo del tama\u00f1o), con "
						 "andenes, columnas, techos y escaleras donde los ponen los ejemplos del kit. Construir otra vez la reemplaza.")},
				.Built = {TEXT("Station built along {0} {0}|plural(one=track,other=tracks): Outliner Norwenthal/Station."),
					TEXT("Estaci\u00f3n lista a lo largo de {0} {0}|plural(one=v\u00eda,other=v\u00edas): Outliner Norwenthal/Station.")},
				.BuiltCounts = {TEXT("lines")},
			},
	});
	Rows.Add({
		.Word = TEXT("nature"),
		.ToolOrder = 0,
		.Layers =
			{
				{TEXT("trees"), {TEXT("tree")}, TEXT("tree")},
				{TEXT("bushes"), {TEXT("nature:bush")}, TEXT("nature:bush")},
				{TEXT("rocks"), {TEXT("nature:rock")}, TEXT("nature:rock")},
				{TEXT("grass"), {TEXT("nature:grass"), TEXT("nature:cover")}, TEXT("nature:grass")},
				{TEXT("debris"), {TEXT("nature:debris")}, TEXT("nature:debris")},
			},
		.Offer =
			{
				.Counts =
					{
						{{TEXT("tree")}, {{1, 0.5}}},
						{{TEXT("nature:bush"), TEXT("nature:rock"), TEXT("nature:grass"), TEXT("nature:cover"), TEXT("nature:debris")}, {{1, 0.4}}},
						{{TEXT("tree"), TEXT("nature:bush"), TEXT("nature:rock"), TEXT("nature:grass"), TEXT("nature:cover"), TEXT("nature:debris")},
							{{6, 0.1}}},
					},
				.Why = TEXT("{0} trees, {1} bushes, rocks, grass or debris"),
				.Serving = {TEXT("tree"), TEXT("nature:bush"), TEXT("nature:rock"), TEXT("nature:grass"), TEXT("nature:cover"), TEXT("nature:debris")},
			},
		.RoadKinds = {ERoadKind::Trail, ERoadKind::Stream},
		.Build =
			[](const FKitBuildRequest& Request)
		{
			FForestBuildOptions Options;
			double Density = ReadDensityWord(Request.Args, Request.Setup, true);
			ReadArgNumber(Request.Args, TEXT("density_scale"), Density);
			Options.Density = FMath::Clamp(FMath::IsNaN(Density) ? 0.0 : Density, 0.05, 5.0);
			Options.SizeM = Request.Setup.SizeM;
			ReadArgNumber(Request.Args, TEXT("size_m"), Options.SizeM);
			Options.bReplace = Request.bReplace;
			Options.bHasCenter = ReadCentre(Request.Args, Options.Center);
			Options.Seed = ReadSeed(Request.Args, 7);
			return BuildForest(Request.Kit, Options);
		},
		.Missing = TEXT("This kit has no trees, bushes, rocks or grass (manifest.purposes has no nature)."),
		.Next = TEXT(
			"Done in one undo step, as foliage: the user paints or erases it with the Foliage tool. Tell them how much of each came out (kit_instances_by_layer) and where; building again replaces the kit's plants inside the zone."),
		.Sample = EKitSampleVariant::Nature,
		.Panel =
			{
				.Label = {TEXT("Forest"), TEXT("Bosque")},
				.Phrase = {TEXT("forest"), TEXT("un bosque")},
				.Icon = TEXT("ClassIcon.ProceduralFoliageVolume"),
				.Description = {TEXT("Trees, bushes and rocks over an area, paths kept clear."),
					TEXT("\u00c1rboles, arbustos y rocas en una zona, con los senderos libres.")},
				.Zone = {TEXT("Forest limit"), TEXT("L\u00edmite del bosque")},
				.Choice = EKitPurposeChoice::Density,
				.ChoiceLabel = {TEXT("Density"), TEXT("Densidad")},
				.Hint = {TEXT("It goes inside the forest limit you drew (or a square in front of the camera), the trails and streams kept clear. It "
							  "is foliage: paint or erase it with the Foliage tool. Building again replaces it."),
					TEXT("Va dentro del l\u00edmite del bosque que dibujaste (o un cuadro frente a la c\u00e1mara), con los senderos y arroyos libres. Es "
						 "foliage: p\u00edntalo o b\u00f3rralo con la herramienta Foliage. Construir otra vez lo reemplaza.")},
				.Built = {TEXT("Forest of {0} m2 built. Paint or erase it with the Foliage tool."),
					TEXT("Bosque de {0} m2 listo. P\u00edntalo o b\u00f3rralo con la herramienta Foliage.")},
				.BuiltCounts = {TEXT("area_m2")},
			},
	});
	Rows.Add({
		.Word = TEXT("interior"),
		.ToolOrder = 2,
		.Layers =
			{
				{TEXT("floors"), {TEXT("interior:floor")}, TEXT("interior:floor")},
				{TEXT("walls"), {TEXT("interior:wall"), TEXT("interior:window")}, TEXT("interior:wall")},
				{TEXT("doors"), {TEXT("interior:door")}, TEXT("interior:door")},
				{TEXT("ceilings"), {TEXT("interior:ceiling")}, TEXT("interior:ceiling")},
				{TEXT("furniture"), {TEXT("interior:furniture")}, TEXT("interior:furniture")},
				{TEXT("room_props"), {TEXT("prop"), TEXT("prop:dressing")}, TEXT("prop")},
			},
		.Offer =
			{
				.Counts =
					{
						{{TEXT("interior:floor"), TEXT("interior:wall")}, {{2, 0.5}, {1, 0.3}}},
						{{TEXT("interior:furniture"), TEXT("interior:door"), TEXT("interior:window"), TEXT("interior:ceiling")}, {{1, 0.3}}},
					},
				.Why = TEXT("{0} floor and wall pieces, {1} doors, windows, ceilings or furniture"),
				.Serving = {TEXT("interior:floor"),
					TEXT("interior:wall"),
					TEXT("interior:furniture"),
					TEXT("interior:door"),
					TEXT("interior:window"),
					TEXT("interior:ceiling")},
			},
		.RoadKinds = {ERoadKind::Corridor},
		.Build =
			[](const FKitBuildRequest& Request)
		{
			FRoomBuildOptions Options;
			Options.RoomM = Request.Setup.SizeM > 0.0 && Request.Setup.SizeM <= 60.0 ? Request.Setup.SizeM : 0.0;
			ReadArgNumber(Request.Args, TEXT("room_m"), Options.RoomM);
			Options.bReplace = Request.bReplace;
			Options.bHasCenter = ReadCentre(Request.Args, Options.Center);
			Options.Seed = 11;
			return BuildRooms(Request.Kit, Options);
		},
		.Missing = TEXT("This kit has no room pieces (manifest.purposes has no interior)."),
		.Next = TEXT(
			"Done in one undo step, on the actor Norwenthal_Rooms (Outliner Norwenthal/Rooms). Tell the user what came out by layer, how many doors and windows, and where it came from (from). Building again replaces it."),
		.Sample = EKitSampleVariant::Room,
		.Panel =
			{
				.Label = {TEXT("Interiors"), TEXT("Interiores")},
				.Phrase = {TEXT("room"), TEXT("interiores")},
				.Icon = TEXT("ClassIcon.LevelBounds"),
				.Description = {TEXT("Floors, walls, doors and furniture in a room."), TEXT("Pisos, muros, puertas y muebles en un cuarto.")},
				.Zone = {TEXT("Room"), TEXT("Cuarto")},
				.Hint = {TEXT("Each room you drew (a closed zone) gets its floor, walls with doors and windows, ceiling and furniture; "
							  "without one, a room as wide as the size in front of the camera. Building again replaces them."),
					TEXT("Cada cuarto que dibujaste (una zona cerrada) recibe piso, muros con puertas y ventanas, techo y muebles; sin dibujo, "
						 "un cuarto del ancho del tama\u00f1o frente a la c\u00e1mara. Construir otra vez los reemplaza.")},
				.Built = {TEXT("{0} {0}|plural(one=room,other=rooms) built with {1} doors: Outliner Norwenthal/Rooms."),
					TEXT("{0} {0}|plural(one=cuarto,other=cuartos) con {1} puertas: Outliner Norwenthal/Rooms.")},
				.BuiltCounts = {TEXT("rooms"), TEXT("doors")},
			},
	});
	Rows.Add({
		.Word = TEXT("dressing"),
		.ToolOrder = 3,
		.Layers =
			{
				{TEXT("props"), {TEXT("prop"), TEXT("prop:dressing"), TEXT("prop:street"), TEXT("prop:rooftop")}, TEXT("prop")},
				{TEXT("facade_props"), {TEXT("prop:facade"), TEXT("prop:attached")}, TEXT("prop:facade")},
			},
		.Offer =
			{
				.Counts = {{{TEXT("prop"), TEXT("prop:street"), TEXT("prop:facade"), TEXT("prop:rooftop"), TEXT("prop:dressing")}, {{10, 0.6}, {4, 0.4}}}},
				.Why = TEXT("{0} props"),
				.Serving = {TEXT("prop"), TEXT("prop:street"), TEXT("prop:facade"), TEXT("prop:rooftop"), TEXT("prop:dressing")},
			},
		.Build =
			[](const FKitBuildRequest& Request)
		{
			FDressingBuildOptions Options;
			Options.Density = FMath::Clamp(ReadDensityWord(Request.Args, Request.Setup, false), 0.1, 5.0);
			Options.SizeM = Request.Setup.SizeM;
			ReadArgNumber(Request.Args, TEXT("size_m"), Options.SizeM);
			Options.bReplace = Request.bReplace;
			Options.Seed = 13;
			return BuildDressing(Request.Kit, Options);
		},
		// Dressing runs for any kit: its builder says when there is nothing to dress with.
		.Missing = nullptr,
		.Next = TEXT(
			"Done in one undo step, on the actor Norwenthal_Dressing (Outliner Norwenthal/Dressing). Tell the user how many props went next to how many pieces, and where it came from (from: learned, taught or defaults). Dressing again replaces it."),
		.Panel =
			{
				.Label = {TEXT("Dressing"), TEXT("Decoraci\u00f3n")},
				.Phrase = {TEXT("dressing"), TEXT("la decoraci\u00f3n")},
				.Icon = TEXT("ClassIcon.GroupActor"),
				.Description = {TEXT("Props next to what is already in the level."), TEXT("Props junto a lo que ya hay en el nivel.")},
				.Zone = {TEXT("Area to dress"), TEXT("Zona a decorar")},
				.Choice = EKitPurposeChoice::Density,
				.ChoiceLabel = {TEXT("Amount"), TEXT("Cantidad")},
				.Hint = {TEXT("Props go next to what already stands in the zone you drew (or in front of the camera): by the walls, platforms, "
							  "trees they go with in the kit's examples. Dressing again replaces it."),
					TEXT("Los props van junto a lo que ya hay en la zona que dibujaste (o frente a la c\u00e1mara): junto a los muros, andenes o "
						 "\u00e1rboles con los que van en los ejemplos del kit. Decorar otra vez lo reemplaza.")},
				.Built = {TEXT("{0} props placed next to {1} pieces: Outliner Norwenthal/Dressing."),
					TEXT("{0} props junto a {1} piezas: Outliner Norwenthal/Dressing.")},
				.BuiltCounts = {TEXT("instances"), TEXT("hosts_dressed")},
			},
	});
	return Rows;
}
} // namespace CorvantisKitPurposeRows

const TArray<FKitPurposeRow>& GetKitPurposeRows()
{
	// Function-local statics are made once, safely when two threads ask at the same time.
	static const TArray<FKitPurposeRow> Rows = CorvantisKitPurposeRows::MakeRows();
	return Rows;
}

const FKitPurposeRow* FindKitPurposeRow(const FString& Word)
{
	for (const FKitPurposeRow& Row : GetKitPurposeRows())
	{
		if (Word.Equals(Row.Word, ESearchCase::IgnoreCase))
		{
			return &Row;
		}
	}
	return nullptr;
}

const FKitPurposeRow& GetDefaultKitPurpose()
{
	return GetKitPurposeRows()[0];
}

bool IsCityPurpose(const FString& Word)
{
	const FKitPurposeRow* Row = FindKitPurposeRow(Word);
	return Row && !Row->Build;
}

const TArray<FKitLayer>& GetCityLayers()
{
	return GetDefaultKitPurpose().Layers;
}

const TArray<FKitLayer>& GetPurposeLayers(const FString& Purpose)
{
	static const TArray<FKitLayer> None;
	const FKitPurposeRow* Row = FindKitPurposeRow(Purpose);
	return Row && Row->Build ? Row->Layers : None;
}

TSharedPtr<FJsonObject> DescribeKitLayers(const FKit& Kit, const FString& Purpose)
{
	const FKitPurposeRow* Row = Purpose.IsEmpty() ? &GetDefaultKitPurpose() : FindKitPurposeRow(Purpose);
	return DescribeLayers(Kit, Row ? Row->Layers : TArray<FKitLayer>());
}

TArray<ERoadKind> RoadKindsForPurpose(const FString& Purpose)
{
	const FKitPurposeRow* Row = FindKitPurposeRow(Purpose);
	return (Row ? *Row : GetDefaultKitPurpose()).RoadKinds;
}

TArray<ERoadKind> GetPurposeLineKinds(const FString& Purpose)
{
	return RoadKindsForPurpose(Purpose);
}
