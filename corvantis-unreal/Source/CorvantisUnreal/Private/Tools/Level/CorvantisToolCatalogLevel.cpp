// The advertised schemas of the level, asset, terrain, lighting and Python tools. The texts are
// read by the assistant and carry the defaults and limits that the handlers apply.
#include "Tools/CorvantisToolSchema.h"

void AddSceneAndAssetTools(TArray<TSharedPtr<FJsonValue>>& Tools)
{
	const FToolProperties None;
	AddTool(Tools, TEXT("ping_editor"), TEXT("Check that Unreal Editor is open and return map name."), None);
	AddTool(Tools, TEXT("get_selection"), TEXT("List currently selected actors in the level editor."), None);
	AddTool(Tools, TEXT("get_visible_actors"), TEXT("List actors in the current level that are not hidden in the editor."), None);
	AddTool(Tools, TEXT("get_level_summary"), TEXT("Map name, actor count, and current selection."), None);

	FToolProperties ActorSet;
	ActorSet.Add(TEXT("actor"), StringProp(TEXT("Actor label or id. Empty = the single selected actor.")));
	AddTool(Tools, TEXT("get_actor_transform"), TEXT("World location/rotation of an actor by label, or the selected actor."), ActorSet);

	FToolProperties Translate = ActorSet;
	Translate.Add(TEXT("dx"), NumberProp(TEXT("Delta centimetres on X (Unreal units).")));
	Translate.Add(TEXT("dy"), NumberProp(TEXT("Delta centimetres on Y.")));
	Translate.Add(TEXT("dz"), NumberProp(TEXT("Delta centimetres on Z.")));
	AddTool(Tools, TEXT("translate_actor"), TEXT("Move an actor by a centimetre delta on X/Y/Z. Uses the selected actor if actor is omitted."), Translate);

	AddTool(Tools, TEXT("duplicate_actor"), TEXT("Duplicate an actor (or the selection) in the current level."), ActorSet);
	AddTool(Tools, TEXT("focus_actor"), TEXT("Frame the viewport cameras on an actor."), ActorSet);

	FToolProperties Visibility = ActorSet;
	Visibility.Add(TEXT("visible"), BoolProp(TEXT("true = show in editor, false = hide.")));
	AddTool(Tools, TEXT("set_actor_visibility"), TEXT("Show or hide an actor in the editor."), Visibility);

	FToolProperties Camera;
	Camera.Add(TEXT("name"), StringProp(TEXT("New camera label. Default CorvantisCam.")));
	Camera.Add(TEXT("eye_z"), NumberProp(TEXT("Eye height in centimetres. Default 160.")));
	AddTool(Tools, TEXT("create_camera"), TEXT("Spawn a camera at ~eye height, looking at the selected actor when one is selected."), Camera);

	FToolProperties ListAssets;
	ListAssets.Add(TEXT("path"), StringProp(TEXT("Full content path, e.g. /Game/Props, or the folder name as given by the user. A relative name can resolve to a nested or mounted content folder. Default /Game.")));
	ListAssets.Add(TEXT("type"), StringProp(TEXT("Asset class: StaticMesh, Blueprint, Material, Texture2D... Empty = any.")));
	ListAssets.Add(TEXT("name_contains"), StringProp(TEXT("Only assets whose name contains this text.")));
	ListAssets.Add(TEXT("limit"), NumberProp(TEXT("Max results (default 100, max 500).")));
	ListAssets.Add(TEXT("offset"), NumberProp(TEXT("Skip this many results (paging).")));
	ListAssets.Add(TEXT("recursive"), BoolProp(TEXT("Include subfolders. Default true.")));
	AddTool(Tools, TEXT("list_assets"),
		TEXT("Find assets in a content folder. With a user-supplied short folder name, pass it as given to find nested folders. On a unique candidate, retry at that exact path. Ask the user to choose if multiple candidates match. Use the returned asset paths to spawn, then check placement with find_actors. /Engine/BasicShapes has built-in primitives."),
		ListAssets);

	FToolProperties DescribeAsset;
	DescribeAsset.Add(TEXT("asset"), StringProp(TEXT("Asset path from list_assets, e.g. /Engine/BasicShapes/Cube.Cube.")));
	AddTool(Tools, TEXT("describe_asset"),
		TEXT("Size in centimetres (at scale 1) and pivot of an asset, and whether it can be placed. Use it to size and space things: a building footprint, how far apart to put copies. pivot_to_bottom_cm is how far the pivot sits above the lowest point."),
		DescribeAsset, {TEXT("asset")});

	FToolProperties FindActors;
	FindActors.Add(TEXT("name_contains"), StringProp(TEXT("Only actors whose label contains this text.")));
	FindActors.Add(TEXT("class_name"), StringProp(TEXT("Only actors whose class name contains this text, e.g. StaticMeshActor.")));
	FindActors.Add(TEXT("folder"), StringProp(TEXT("Only actors in this World Outliner folder (and its subfolders).")));
	FindActors.Add(TEXT("limit"), NumberProp(TEXT("Max results (default 50, max 500).")));
	FindActors.Add(TEXT("offset"), NumberProp(TEXT("Skip this many results (paging).")));
	AddTool(Tools, TEXT("find_actors"),
		TEXT("Search the level by label, class or folder with paging. Returns total plus a page of actors, each with a stable id usable in other tools."), FindActors);

	FToolProperties Point;
	Point.Add(TEXT("x"), NumberProp(TEXT("World X in centimetres.")));
	Point.Add(TEXT("y"), NumberProp(TEXT("World Y in centimetres.")));
	FToolProperties GroundHeights;
	GroundHeights.Add(TEXT("points"), ObjectArrayProp(TEXT("Points to sample, each {x, y}."), Point));
	AddTool(Tools, TEXT("get_ground_heights"),
		TEXT("Terrain/floor height (z, cm) under each {x, y} point, found by tracing down. hit=false means nothing is under that point."), GroundHeights,
		{TEXT("points")});

	FToolProperties SpawnItem;
	SpawnItem.Add(TEXT("asset"), StringProp(TEXT("Asset path from list_assets.")));
	SpawnItem.Add(TEXT("assets"), StringArrayProp(TEXT("Several asset paths; each copy picks one at random (seeded). Use this for variety.")));
	SpawnItem.Add(TEXT("x"), NumberProp(TEXT("Start X in centimetres.")));
	SpawnItem.Add(TEXT("y"), NumberProp(TEXT("Start Y in centimetres.")));
	SpawnItem.Add(TEXT("z"), NumberProp(TEXT("Pivot height in cm. With ground=true it is only the fallback ground height.")));
	SpawnItem.Add(TEXT("yaw"), NumberProp(TEXT("Rotation around Z in degrees.")));
	SpawnItem.Add(TEXT("pitch"), NumberProp(TEXT("Degrees.")));
	SpawnItem.Add(TEXT("roll"), NumberProp(TEXT("Degrees.")));
	SpawnItem.Add(TEXT("scale"), NumberProp(TEXT("Uniform scale (default 1).")));
	SpawnItem.Add(TEXT("sx"), NumberProp(TEXT("Scale on X (overrides scale).")));
	SpawnItem.Add(TEXT("sy"), NumberProp(TEXT("Scale on Y.")));
	SpawnItem.Add(TEXT("sz"), NumberProp(TEXT("Scale on Z.")));
	SpawnItem.Add(TEXT("count_x"), NumberProp(TEXT("Copies along X (default 1). With count_y this makes a grid.")));
	SpawnItem.Add(TEXT("count_y"), NumberProp(TEXT("Copies along Y (default 1).")));
	SpawnItem.Add(TEXT("step_x"), NumberProp(TEXT("Distance in cm between copies along X.")));
	SpawnItem.Add(TEXT("step_y"), NumberProp(TEXT("Distance in cm between copies along Y.")));
	SpawnItem.Add(TEXT("jitter"), NumberProp(TEXT("Random offset of up to this many cm on X and Y for each copy.")));
	SpawnItem.Add(TEXT("random_yaw"), BoolProp(TEXT("Give each copy a random rotation around Z.")));
	SpawnItem.Add(TEXT("yaw_snap"), NumberProp(TEXT("Random rotation in steps of this many degrees (e.g. 90 for buildings facing a street).")));
	SpawnItem.Add(TEXT("scale_min"), NumberProp(TEXT("With scale_max: each copy gets a random uniform scale in this range.")));
	SpawnItem.Add(TEXT("scale_max"), NumberProp(TEXT("See scale_min.")));
	SpawnItem.Add(TEXT("seed"), NumberProp(TEXT("Random seed. The same seed gives the same layout.")));
	SpawnItem.Add(TEXT("ground"), BoolProp(TEXT("Rest each copy on the surface under it (terrain, roads, floors) with its lowest point on the ground.")));
	SpawnItem.Add(TEXT("label"), StringProp(TEXT("Name for the actors; copies get _001, _002... Default is the asset name.")));
	SpawnItem.Add(TEXT("folder"), StringProp(TEXT("World Outliner folder to put them in. Default Corvantis.")));
	FToolProperties Spawn;
	Spawn.Add(TEXT("items"),
		ObjectArrayProp(TEXT("What to place. Each item is one asset (or a list of assets) and may expand into a grid with count_x/count_y/step_x/step_y."), SpawnItem));
	AddTool(Tools, TEXT("spawn_actors"),
		TEXT("Place many actors in ONE call and ONE undo step. Describe rows, grids and variation with count_x/count_y/step_x/step_y, assets, jitter, yaw_snap, scale_min/scale_max and seed instead of listing every actor. Use ground=true to rest things on terrain. Build a whole district per call (roads, buildings, props as separate items), not one actor per call. Returns how many were created and their ids. Distances are centimetres."),
		Spawn, {TEXT("items")});

	FToolProperties TransformItem;
	TransformItem.Add(TEXT("actor"), StringProp(TEXT("Actor label or id.")));
	TransformItem.Add(TEXT("x"), NumberProp(TEXT("Set X (cm).")));
	TransformItem.Add(TEXT("y"), NumberProp(TEXT("Set Y (cm).")));
	TransformItem.Add(TEXT("z"), NumberProp(TEXT("Set Z (cm).")));
	TransformItem.Add(TEXT("dx"), NumberProp(TEXT("Move by this many cm on X.")));
	TransformItem.Add(TEXT("dy"), NumberProp(TEXT("Move by this many cm on Y.")));
	TransformItem.Add(TEXT("dz"), NumberProp(TEXT("Move by this many cm on Z.")));
	TransformItem.Add(TEXT("yaw"), NumberProp(TEXT("Set rotation around Z (degrees).")));
	TransformItem.Add(TEXT("pitch"), NumberProp(TEXT("Set pitch (degrees).")));
	TransformItem.Add(TEXT("roll"), NumberProp(TEXT("Set roll (degrees).")));
	TransformItem.Add(TEXT("dyaw"), NumberProp(TEXT("Rotate by this many degrees around Z.")));
	TransformItem.Add(TEXT("scale"), NumberProp(TEXT("Set uniform scale.")));
	TransformItem.Add(TEXT("sx"), NumberProp(TEXT("Set scale on X.")));
	TransformItem.Add(TEXT("sy"), NumberProp(TEXT("Set scale on Y.")));
	TransformItem.Add(TEXT("sz"), NumberProp(TEXT("Set scale on Z.")));
	FToolProperties Transforms;
	Transforms.Add(TEXT("items"), ObjectArrayProp(TEXT("One entry per actor. Only the fields you give change; the rest stay as they are."), TransformItem));
	AddTool(Tools, TEXT("set_transforms"),
		TEXT("Move, rotate and scale many actors in ONE call and ONE undo step. Use x/y/z to place absolutely and dx/dy/dz to nudge."), Transforms,
		{TEXT("items")});

	FToolProperties Delete;
	Delete.Add(TEXT("actors"), StringArrayProp(TEXT("Actor labels or ids to delete.")));
	Delete.Add(TEXT("folder"), StringProp(TEXT("Delete every actor in this World Outliner folder (and subfolders), e.g. Corvantis.")));
	AddTool(Tools, TEXT("delete_actors"),
		TEXT("Delete actors by label/id and/or by folder in ONE undo step (Ctrl+Z restores them). Use the folder to clear what spawn_actors made before rebuilding."),
		Delete);
}

void AddTerrainTools(TArray<TSharedPtr<FJsonValue>>& Tools)
{
	FToolProperties Height;
	Height.Add(TEXT("mode"), EnumProp(TEXT("flat (default), noise (rolling hills) or heightmap (a file)."), {TEXT("flat"), TEXT("noise"), TEXT("heightmap")}));
	Height.Add(TEXT("amplitude_cm"), NumberProp(TEXT("noise: height from the lowest to the highest point in cm. Default 1500 (15 m).")));
	Height.Add(TEXT("frequency"), NumberProp(TEXT("noise: hills per kilometre. Default 2. Higher = smaller, closer hills.")));
	Height.Add(TEXT("octaves"), NumberProp(TEXT("noise: detail layers, 1 to 8. Default 4.")));
	Height.Add(TEXT("seed"), NumberProp(TEXT("noise: same seed, same terrain. Default 1.")));
	Height.Add(TEXT("path"), StringProp(TEXT("heightmap: .png (16-bit greyscale) or .r16/.raw file on disk; relative paths start at the project folder.")));
	Height.Add(TEXT("height_range_cm"), NumberProp(TEXT("heightmap: height from black to white in cm. Default 51200.")));

	FToolProperties Landscape;
	Landscape.Add(TEXT("size_m"), NumberProp(TEXT("Side length in metres (square). Default 504. Rounded to whole components; the result gives the exact size. Max 8160 at 1 m quads.")));
	Landscape.Add(TEXT("size_x_m"), NumberProp(TEXT("Length along X in metres (overrides size_m).")));
	Landscape.Add(TEXT("size_y_m"), NumberProp(TEXT("Length along Y in metres (overrides size_m).")));
	Landscape.Add(TEXT("components"), NumberProp(TEXT("Instead of size_m: components per side, 1 to 32.")));
	Landscape.Add(TEXT("components_x"), NumberProp(TEXT("Components along X.")));
	Landscape.Add(TEXT("components_y"), NumberProp(TEXT("Components along Y.")));
	Landscape.Add(TEXT("quads_per_section"), NumberProp(TEXT("With components: 7, 15, 31, 63 (default), 127 or 255.")));
	Landscape.Add(TEXT("sections_per_component"), NumberProp(TEXT("With components: 1 (default) or 2.")));
	Landscape.Add(TEXT("quad_size_cm"), NumberProp(TEXT("Size of one quad in cm. Default 100 (1 m).")));
	Landscape.Add(TEXT("x"), NumberProp(TEXT("Centre X in cm. Default 0.")));
	Landscape.Add(TEXT("y"), NumberProp(TEXT("Centre Y in cm. Default 0.")));
	Landscape.Add(TEXT("z"), NumberProp(TEXT("Height of the lowest point in cm. Default 0.")));
	Landscape.Add(TEXT("material"), StringProp(TEXT("Material or material instance path from list_assets (e.g. /Game/Environment_Set/M_Ground_1), or its unique name.")));
	Landscape.Add(TEXT("height"), ObjectProp(TEXT("Terrain shape. Also accepts just the mode as a string."), Height));
	Landscape.Add(TEXT("label"), StringProp(TEXT("Actor label. Default Landscape.")));
	Landscape.Add(TEXT("folder"), StringProp(TEXT("Optional World Outliner folder.")));
	AddTool(Tools, TEXT("create_landscape"),
		TEXT("Create a real Landscape actor (terrain, ground, the floor of a forest) in ONE call and ONE undo step: size in metres, centre, material, and height flat, noise (rolling hills, seeded) or from a heightmap file. Use this for any landscape/terrain request, never a scaled plane or cube. Returns the actor, its bounds in cm and the material applied."),
		Landscape);

	FToolProperties Material;
	Material.Add(TEXT("landscape"), StringProp(TEXT("Landscape label or id. Empty = the selected or the only Landscape.")));
	Material.Add(TEXT("material"), StringProp(TEXT("Material or material instance path (e.g. /Game/Environment_Set/MI_Ground_2), or its unique name.")));
	AddTool(Tools, TEXT("set_landscape_material"),
		TEXT("Apply a material or material instance to an existing Landscape (one undo step). Returns the landscape and the previous material."), Material,
		{TEXT("material")});

	FToolProperties Foliage;
	Foliage.Add(TEXT("meshes"), StringArrayProp(TEXT("Static mesh paths (trees, bushes, rocks), e.g. /Game/Environment_Set/Fir_03. Each instance picks one at random (seeded).")));
	Foliage.Add(TEXT("landscape"), StringProp(TEXT("Landscape to grow on (label or id). Empty = the selected or only Landscape. Instances land on it only.")));
	Foliage.Add(TEXT("x"), NumberProp(TEXT("Region centre X in cm. Omit x, y and size to cover the whole Landscape.")));
	Foliage.Add(TEXT("y"), NumberProp(TEXT("Region centre Y in cm.")));
	Foliage.Add(TEXT("size"), NumberProp(TEXT("Square region side in cm.")));
	Foliage.Add(TEXT("size_x"), NumberProp(TEXT("Region length along X in cm.")));
	Foliage.Add(TEXT("size_y"), NumberProp(TEXT("Region length along Y in cm.")));
	Foliage.Add(TEXT("density"), NumberProp(TEXT("Instances per 100 m2 (a 10 x 10 m square). Default 1. A dense forest is about 2 to 4.")));
	Foliage.Add(TEXT("scale_min"), NumberProp(TEXT("Smallest uniform scale. Default 0.8.")));
	Foliage.Add(TEXT("scale_max"), NumberProp(TEXT("Largest uniform scale. Default 1.2.")));
	Foliage.Add(TEXT("random_yaw"), BoolProp(TEXT("Random rotation around Z. Default true.")));
	Foliage.Add(TEXT("seed"), NumberProp(TEXT("Same seed, same layout. Default 1.")));
	Foliage.Add(TEXT("max_slope_deg"), NumberProp(TEXT("Skip ground steeper than this many degrees. Default 0 = no limit.")));
	Foliage.Add(TEXT("align_to_normal"), BoolProp(TEXT("Tilt instances to the ground slope. Default false (trees grow straight up).")));
	Foliage.Add(TEXT("z_offset_cm"), NumberProp(TEXT("Raise (+) or sink (-) each instance in cm. Default 0.")));
	AddTool(Tools, TEXT("add_foliage"),
		TEXT("Plant foliage (a forest, trees, grass, bushes, rocks) as instanced foliage in ONE call and ONE undo step, snapped to the Landscape: static meshes, a region or the whole Landscape, density per 100 m2, random scale and yaw, seed. Thousands of instances, not actors; editable afterwards in Foliage mode. Returns the count per mesh."),
		Foliage, {TEXT("meshes")});
}

void AddLightingAndPythonTools(TArray<TSharedPtr<FJsonValue>>& Tools)
{
	FToolProperties Lighting;
	Lighting.Add(TEXT("time_of_day"), EnumProp(TEXT("Preset for the sun and sky. Default noon."), {TEXT("morning"), TEXT("noon"), TEXT("sunset"), TEXT("night")}));
	Lighting.Add(TEXT("sun_pitch"), NumberProp(TEXT("Sun elevation in degrees (5 = low, 90 = overhead). Overrides the preset.")));
	Lighting.Add(TEXT("sun_yaw"), NumberProp(TEXT("Sun direction around Z in degrees. Default 35.")));
	Lighting.Add(TEXT("sun_intensity"), NumberProp(TEXT("Sun intensity in lux (about 10 for daylight). Overrides the preset.")));
	Lighting.Add(TEXT("sun_temperature"), NumberProp(TEXT("Sun color temperature in Kelvin (3400 warm sunset, 6500 neutral). Overrides the preset.")));
	Lighting.Add(TEXT("sky_intensity"), NumberProp(TEXT("SkyLight intensity. Default from the preset (1 by day).")));
	Lighting.Add(TEXT("fog"), BoolProp(TEXT("Add or update ExponentialHeightFog. Default true.")));
	Lighting.Add(TEXT("fog_density"), NumberProp(TEXT("Fog density. Default 0.02 (light haze); 0.05+ is a misty forest.")));
	Lighting.Add(TEXT("volumetric_fog"), BoolProp(TEXT("Volumetric fog (light shafts). Default true.")));
	Lighting.Add(TEXT("clouds"), BoolProp(TEXT("Add VolumetricCloud. Default true.")));
	Lighting.Add(TEXT("post_process"), BoolProp(TEXT("Add an unbound PostProcessVolume with exposure_bias. Default false.")));
	Lighting.Add(TEXT("exposure_bias"), NumberProp(TEXT("Exposure compensation for post_process. Default 0.")));
	Lighting.Add(TEXT("folder"), StringProp(TEXT("World Outliner folder for new actors. Default Lighting.")));
	AddTool(Tools, TEXT("setup_lighting"),
		TEXT("Light an outdoor level in ONE call and ONE undo step: sun (DirectionalLight as atmosphere sun), SkyLight with real-time capture, SkyAtmosphere, ExponentialHeightFog and VolumetricCloud, plus an optional PostProcessVolume. Use time_of_day for a preset and the other fields to tune it. Lights the level already has are updated, not duplicated. Returns what was created or updated."),
		Lighting);

	FToolProperties Python;
	Python.Add(TEXT("code"), StringProp(TEXT("Python to run in the editor (import unreal). print() goes to output.")));
	Python.Add(TEXT("mode"), EnumProp(TEXT("script (default): run statements. expression: evaluate one expression and return its value in result."), {TEXT("script"), TEXT("expression")}));
	AddTool(Tools, TEXT("execute_python"),
		TEXT("Run Python in Unreal Editor through the Python Editor Script Plugin. Use it ONLY when no specific tool covers the task; prefer create_landscape, add_foliage, spawn_actors and the other tools. One undo step. Returns result, output (the log) and errors. The user is asked before every script."),
		Python, {TEXT("code")});
}
