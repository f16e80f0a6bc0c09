// The district and procedural city tools, declared ahead of their handlers: until those are part of
// the build they answer "unavailable".
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisBuildingGrammar.h"
#include "Tools/Kit/CorvantisCitySummary.h"

namespace
{
// Any JSON value fits: true, or an object naming the tags of avenues, streets and area.
TSharedPtr<FJsonValue> UntypedProp(const FString& Description)
{
	TSharedPtr<FJsonObject> Prop = MakeShared<FJsonObject>();
	Prop->SetStringField(TEXT("description"), Description);
	return MakeShared<FJsonValueObject>(Prop);
}

// A list of points, each a list of numbers, with no item counts on either level.
TSharedPtr<FJsonValue> PointListProp(const FString& Description)
{
	TSharedPtr<FJsonObject> Numbers = MakeShared<FJsonObject>();
	Numbers->SetStringField(TEXT("type"), TEXT("number"));
	TSharedPtr<FJsonObject> Point = MakeShared<FJsonObject>();
	Point->SetStringField(TEXT("type"), TEXT("array"));
	Point->SetObjectField(TEXT("items"), Numbers);
	TSharedPtr<FJsonObject> Prop = MakeShared<FJsonObject>();
	Prop->SetStringField(TEXT("type"), TEXT("array"));
	Prop->SetObjectField(TEXT("items"), Point);
	Prop->SetStringField(TEXT("description"), Description);
	return MakeShared<FJsonValueObject>(Prop);
}
} // namespace

void RegisterDistrictTools(FCorvantisToolRegistry& Registry)
{
	// One property set and one required list serve the preview and the build.
	FToolProperties Prop;
	Prop.Add(TEXT("asset"), StringProp(TEXT("Static mesh to repeat along the sidewalks.")));
	Prop.Add(TEXT("spacing_cm"), NumberProp(TEXT("Distance between copies along each block edge. Default 800.")));
	Prop.Add(TEXT("scale_min"), NumberProp(TEXT("Minimum uniform scale. Default 0.8.")));
	Prop.Add(TEXT("scale_max"), NumberProp(TEXT("Maximum uniform scale. Default 1.2.")));

	FToolProperties District;
	District.Add(TEXT("blocks_x"), NumberProp(TEXT("Blocks along X. 1 to 40.")));
	District.Add(TEXT("blocks_y"), NumberProp(TEXT("Blocks along Y. 1 to 40.")));
	District.Add(TEXT("lot_cm"), NumberProp(TEXT("Block side in cm. Default 4000 (40 m).")));
	District.Add(TEXT("street_cm"), NumberProp(TEXT("Street width in cm. Default 1200 (12 m).")));
	District.Add(TEXT("sidewalk_cm"), NumberProp(TEXT("How far props sit from the block edge, into the street. Default 200.")));
	District.Add(TEXT("x"), NumberProp(TEXT("South-west corner X in cm. Default 0.")));
	District.Add(TEXT("y"), NumberProp(TEXT("South-west corner Y in cm. Default 0.")));
	District.Add(TEXT("seed"), NumberProp(TEXT("Same seed, same building heights and prop scatter.")));
	District.Add(TEXT("folder"), StringProp(TEXT("Outliner folder. Default City/District. Subfolders Roads, Buildings, Lights, Props.")));
	District.Add(TEXT("ground"), BoolProp(TEXT("Rest everything on the terrain. Default true.")));
	District.Add(TEXT("replace"), BoolProp(TEXT("Delete that folder first, in the same undo step. Default false.")));
	District.Add(TEXT("building"), StringProp(TEXT("One building mesh. Default /Engine/BasicShapes/Cube.Cube.")));
	District.Add(TEXT("buildings"), StringArrayProp(TEXT("Several building meshes; each block picks one from the seed.")));
	District.Add(TEXT("road"), StringProp(TEXT("Street mesh. Default the engine cube, flattened.")));
	District.Add(TEXT("floors_min"), NumberProp(TEXT("Shortest building, in floors. Default 2.")));
	District.Add(TEXT("floors_max"), NumberProp(TEXT("Tallest building, in floors. Default 6.")));
	District.Add(TEXT("floor_cm"), NumberProp(TEXT("Height of one floor in cm. Default 300.")));
	District.Add(TEXT("lights"), BoolProp(TEXT("A light at each crossing. Default true. Lights do not cast shadows.")));
	District.Add(TEXT("light_height_cm"), NumberProp(TEXT("Light height above the ground. Default 800.")));
	District.Add(TEXT("material_building"), StringProp(TEXT("Optional material applied to every building.")));
	District.Add(TEXT("material_road"), StringProp(TEXT("Optional material applied to every street.")));
	District.Add(TEXT("material_prop"), StringProp(TEXT("Optional material applied to instanced props.")));
	District.Add(TEXT("props"), ObjectArrayProp(TEXT("Repeated static meshes (trees, cars) placed as instances, not one actor each."), Prop));
	const TArray<FString> Blocks = {TEXT("blocks_x"), TEXT("blocks_y")};

	Registry.Add({
		.Name = TEXT("describe_district"),
		.Description = TEXT(
			"Preview a street district without changing the level. Same arguments as build_district. Returns how many buildings, streets, lights and instances it would create, and the size in metres."),
		.Properties = District,
		.Required = Blocks,
	});
	Registry.Add({
		.Name = TEXT("build_district"),
		.Description = TEXT(
			"Build a whole district in ONE call and ONE undo step: a street grid, one building per block (height and facing come from the seed), a light at each crossing, and instanced props along the sidewalks. Omit building and road to block out with engine cubes. replace=true clears the folder first. Distances are centimetres. Use describe_district first only when the user wants to see the plan before building. Not for a city or town: that is build_pcg_city."),
		.Properties = District,
		.Required = Blocks,
		.Hint = ECorvantisToolHint::Destructive,
		.bLongRunning = true,
	});
}

void RegisterPcgCityTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Graphs;
	Graphs.Add(TEXT("filter"), StringProp(TEXT("Only graphs whose path contains this text, e.g. City.")));
	Registry.Add({
		.Name = TEXT("list_pcg_graphs"),
		.Description = TEXT(
			"List the PCG graphs that can build things: PCG Primitives examples (cities, roads, forests, parks), City Sample and the project. Also says whether PCG Primitives and City Sample are present."),
		.Properties = Graphs,
	});

	FToolProperties DescribeGraph;
	DescribeGraph.Add(TEXT("graph"), StringProp(TEXT("Graph path from list_pcg_graphs, its name, or circular / medieval.")));
	DescribeGraph.Add(TEXT("nodes"), BoolProp(TEXT("Also list its subgraph nodes, their inputs and asset parameters (where models go in). Default false.")));
	Registry.Add({
		.Name = TEXT("describe_pcg_graph"),
		.Description = TEXT(
			"The user parameters a PCG graph takes (name, type, default value, enum options, tooltip): the names build_pcg_city and set_pcg_params accept."),
		.Properties = DescribeGraph,
		.Required = {TEXT("graph")},
	});

	FToolProperties City;
	City.Add(TEXT("style"),
		EnumProp(TEXT("City graph from PCG Primitives. Default circular (modern, 2 arteries). Or pass graph."), {TEXT("circular"), TEXT("medieval")}));
	City.Add(TEXT("graph"), StringProp(TEXT("Any PCG graph path or name from list_pcg_graphs, instead of style.")));
	City.Add(TEXT("size_m"),
		NumberProp(TEXT(
			"Side of the city area in metres (500 = 500 m, not centimetres). Default 1000. Calling build_pcg_city again with another size resizes the existing city in place (no second city); never scale the PCG volume by hand.")));
	City.Add(TEXT("new"),
		BoolProp(TEXT(
			"Make a second city even when one from this graph already stands at this centre. Default false: that city is resized, moved and regenerated in place.")));
	City.Add(TEXT("height_m"), NumberProp(TEXT("Height of the PCG volume in metres. Default 500.")));
	City.Add(TEXT("x"), NumberProp(TEXT("Centre X in cm. Default 0.")));
	City.Add(TEXT("y"), NumberProp(TEXT("Centre Y in cm. Default 0.")));
	City.Add(TEXT("z"), NumberProp(TEXT("Centre Z in cm. Default 0.")));
	City.Add(TEXT("params"), MapProp(TEXT("Graph parameters to set, { Name: value }, names and types from describe_pcg_graph. Vectors as [x, y, z].")));
	City.Add(TEXT("buildings_scale"),
		EnumProp(
			TEXT(
				"Whole buildings from assets_folder: real = their own size, only where they fit (default); fit = scaled to each lot keeping their proportions, which shrinks them on small lots. With a kit, the graph's lot, block and street sizes are raised to the kit's real measures (auto_params in the result)."),
			{TEXT("real"), TEXT("fit")}));
	City.Add(TEXT("assets_folders"),
		StringArrayProp(TEXT("Several libraries for one city, e.g. a road kit and a building kit: their pieces fill the layers together.")));
	City.Add(TEXT("kit"), StringProp(TEXT("A saved kit profile (kit_name from classify_assets), with the roles set by hand. Instead of assets_folder.")));
	City.Add(TEXT("props_spacing_m"), NumberProp(TEXT("Street props (lamps, signs, benches) along the sidewalks, every this many metres. Default 15.")));
	City.Add(TEXT("assets_folder"),
		StringProp(TEXT(
			"The folder the user named, as they named it (e.g. /Game/TrainStation, not a subfolder of it). Every layer takes the kit's pieces: roads and sidewalks (Epic's road grammars with the kit's lanes, sidewalks, markings), rooftop props, ground tiles, street props, trees, and buildings: a modular facade kit (walls, windows, doors, corners) becomes a Shape Grammar for the buildings, whole buildings are placed on the lots, trees replace the city's trees. Works on a copy of the graph.")));
	City.Add(TEXT("road_splines"),
		UntypedProp(TEXT(
			"The user's own road layout, like City Sample's Spline Guides: true = the city's avenues follow the Spline actors tagged CorvantisAvenue (or CorvantisRoad), CorvantisStreet splines add streets that also cut the blocks, and a closed CorvantisCityArea spline is the city's outline. Or { avenues, streets, area } with other tag names. Without size_m or x/y the city is centred on the splines and sized to them. See list_road_splines first; the result's roads says what the splines replaced.")));
	City.Add(TEXT("use_setup"),
		BoolProp(TEXT(
			"Default true: what the user prepared in the Corvantis panel fills what this call leaves out (the active kit, their marked road splines, style and size; from_setup in the result says what was taken). false: only what this call says.")));
	City.Add(TEXT("avenue_width_m"), NumberProp(TEXT("Width of the avenues (the graph's arteries) in metres, e.g. 30.")));
	City.Add(TEXT("street_width_m"), NumberProp(TEXT("Width of the streets (the graph's collector roads) in metres, e.g. 15.")));
	City.Add(TEXT("label"), StringProp(TEXT("Label of the PCG volume.")));
	City.Add(TEXT("folder"), StringProp(TEXT("World Outliner folder. Default PCG.")));
	City.Add(TEXT("generate"), BoolProp(TEXT("Generate now. Default true.")));
	Registry.Add({
		.Name = TEXT("build_pcg_city"),
		.Description = TEXT(
			"Build a whole procedural city (districts, roads, lots, buildings, ground, leftover plazas) with PCG in ONE call and ONE undo step: a PCG volume running a city graph, sized and with its parameters set, then generated. A city from the same graph at the same centre is reused (resized, moved, regenerated), never stacked. Generation runs in the background: the result has status running and a job_id; pcg_job_status tells when it is done. Everything stays editable (set_pcg_params, regenerate_pcg)."),
		.Properties = City,
		.bLongRunning = true,
	});

	FToolProperties Setup;
	Setup.Add(TEXT("kit"), BoolProp(TEXT("Include the active kit's layers (classifies its folders again). Default true.")));
	Registry.Add({
		.Name = TEXT("get_city_setup"),
		.Description = TEXT(
			"Read only, call it first for any city: what the user prepared in Unreal (Window > Corvantis > City, or right-click a folder or a spline > Corvantis): the active kit with the city layers it fills or the role it lacks, their road layout (avenues, streets, outline), style and size, and the cities in the level with their state. build_pcg_city uses this setup by itself: do not repeat it in the call."),
		.Properties = Setup,
		.Hint = ECorvantisToolHint::ReadOnly,
		.Handler = &HandleGetCitySetup,
	});

	Registry.Add({
		.Name = TEXT("list_road_splines"),
		.Description = TEXT(
			"Read only: the user's road layout in the level, Spline actors tagged CorvantisAvenue / CorvantisRoad (avenues), CorvantisStreet (streets) and CorvantisCityArea (a closed outline), each with length, closed, points and bounds in metres, plus untagged splines the user could tag. Call it before build_pcg_city with road_splines."),
		.Hint = ECorvantisToolHint::ReadOnly,
	});

	FToolProperties Road;
	Road.Add(TEXT("points"),
		PointListProp(TEXT(
			"[x, y] points in METRES (not cm), in order along the road, e.g. [[-500, 0], [0, 40], [500, 0]]. The spline curves through them on the ground.")));
	Road.Add(TEXT("kind"), EnumProp(TEXT("avenue (default), street, or area (the city's closed outline)."), {TEXT("avenue"), TEXT("street"), TEXT("area")}));
	Road.Add(TEXT("closed"), BoolProp(TEXT("Closed loop (a ring road). Default true for area, false otherwise.")));
	Road.Add(TEXT("linear"), BoolProp(TEXT("Straight segments between the points instead of a curve. Default false.")));
	Road.Add(TEXT("z"), NumberProp(TEXT("Height in metres for every point. Default: the ground under each point.")));
	Road.Add(TEXT("label"), StringProp(TEXT("Actor label, e.g. Avenida_Norte.")));
	Registry.Add({
		.Name = TEXT("add_road_spline"),
		.Description = TEXT(
			"Draw one road of the user's layout as a Spline actor tagged for build_pcg_city road_splines: an avenue, a street or the city's area. Only when the user describes roads to draw; never to redraw or replace splines the user made. One undo step."),
		.Properties = Road,
		.Required = {TEXT("points")},
	});
}

void RegisterPcgJobTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Grammar;
	Grammar.Add(TEXT("folder"), StringProp(TEXT("Folder with the modular facade pieces, e.g. /Game/MyKit.")));
	Grammar.Add(TEXT("name"), StringProp(TEXT("Name for the grammar. Default the folder name.")));
	Registry.Add({
		.Name = TEXT("make_building_grammar"),
		.Description = TEXT(
			"Make a building Shape Grammar (rules + SGD data assets in /Game/Norwenthal/Grammar) from a modular facade kit, the way City Sample's buildings are made: ground floor with door, upper floors repeated, optional roof, sizes from the real meshes. Returns the SGD path."),
		.Properties = Grammar,
		.Required = {TEXT("folder")},
		.bLongRunning = true,
		.Handler = &HandleMakeBuildingGrammar,
	});

	FToolProperties Volumes;
	Volumes.Add(TEXT("params"), BoolProp(TEXT("Include each volume's parameters and values. Default true.")));
	Volumes.Add(TEXT("meshes"),
		BoolProp(TEXT("Include what each volume generated, by mesh: instances, scale range and distorted (height scaled apart from width). Default true.")));
	Registry.Add({
		.Name = TEXT("list_pcg_volumes"),
		.Description = TEXT(
			"The PCG volumes and components in the level: graph, parameters with their values, whether they are still generating and how much they produced, and once generated the meshes with their scale. After build_pcg_city, check distorted meshes (scaled taller or flatter than wide) and shrunk meshes (smaller than their real size) and fix them as fix / fix_shrunk say: buildings_scale real, larger lots with params, or a kit piece renamed."),
		.Properties = Volumes,
	});

	FToolProperties Job;
	Job.Add(TEXT("job_id"), StringProp(TEXT("The job_id build_pcg_city, regenerate_pcg or set_pcg_params returned: the PCG volume label, or all.")));
	Registry.Add({
		.Name = TEXT("pcg_job_status"),
		.Description = TEXT(
			"Read only: whether a PCG generation job is running (still generating), done (generated something) or failed (volume missing or generated nothing), with the volume's graph, size and generated_resources."),
		.Properties = Job,
		.Required = {TEXT("job_id")},
		.Hint = ECorvantisToolHint::ReadOnly,
	});

	FToolProperties Params;
	Params.Add(TEXT("volume"), StringProp(TEXT("Volume label or graph name from list_pcg_volumes. Empty = the only PCG volume.")));
	Params.Add(TEXT("params"), MapProp(TEXT("Parameters to change, { Name: value } (names from list_pcg_volumes / describe_pcg_graph).")));
	Params.Add(TEXT("regenerate"), BoolProp(TEXT("Regenerate after the change. Default true.")));
	Registry.Add({
		.Name = TEXT("set_pcg_params"),
		.Description = TEXT(
			"Change parameters of an existing PCG volume (wider roads, lower buildings, more parking, other styles) and regenerate it, in ONE undo step. Returns what was applied and what was rejected with the reason."),
		.Properties = Params,
		.Required = {TEXT("params")},
		.Hint = ECorvantisToolHint::Destructive,
		.bLongRunning = true,
	});

	FToolProperties Regenerate;
	Regenerate.Add(TEXT("volume"), StringProp(TEXT("Volume label or graph name, or all (in their numbered order).")));
	Registry.Add({
		.Name = TEXT("regenerate_pcg"),
		.Description = TEXT("Clean and generate a PCG volume again, or all of them. Generation runs in the background."),
		.Properties = Regenerate,
		.Hint = ECorvantisToolHint::Destructive,
		.bLongRunning = true,
	});
}
