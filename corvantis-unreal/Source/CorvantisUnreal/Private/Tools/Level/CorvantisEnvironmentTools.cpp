// The terrain, foliage, lighting and Python tools. The texts are read by the assistant and carry the defaults and
// limits that the handlers will apply.
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/Level/CorvantisFoliageTools.h"
#include "Tools/Level/CorvantisLandscapeTools.h"
#include "Tools/Level/CorvantisLightingTools.h"
#include "Tools/Level/CorvantisPythonTools.h"

void RegisterTerrainTools(FCorvantisToolRegistry& Registry)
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
	Landscape.Add(TEXT("size_m"),
		NumberProp(TEXT("Side length in metres (square). Default 504. Rounded to whole components; the result gives the exact size. Max 8160 at 1 m quads.")));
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
	Landscape.Add(
		TEXT("material"), StringProp(TEXT("Material or material instance path from list_assets (e.g. /Game/Environment_Set/M_Ground_1), or its unique name.")));
	Landscape.Add(TEXT("height"), ObjectProp(TEXT("Terrain shape. Also accepts just the mode as a string."), Height));
	Landscape.Add(TEXT("label"), StringProp(TEXT("Actor label. Default Landscape.")));
	Landscape.Add(TEXT("folder"), StringProp(TEXT("Optional World Outliner folder.")));
	Landscape.Add(TEXT("heightmap"), StringProp(TEXT("A heightmap file: the same as height { mode: heightmap, path }.")));
	Landscape.Add(TEXT("amplitude_cm"), NumberProp(TEXT("The same as height.amplitude_cm.")));
	Landscape.Add(TEXT("frequency"), NumberProp(TEXT("The same as height.frequency.")));
	Landscape.Add(TEXT("octaves"), NumberProp(TEXT("The same as height.octaves.")));
	Landscape.Add(TEXT("seed"), NumberProp(TEXT("The same as height.seed.")));
	Landscape.Add(TEXT("height_range_cm"), NumberProp(TEXT("The same as height.height_range_cm.")));
	Registry.Add({
		.Name = TEXT("create_landscape"),
		.Description = TEXT(
			"Create a real Landscape actor (terrain, ground, the floor of a forest) in ONE call and ONE undo step: size in metres, centre, material, and height flat, noise (rolling hills, seeded) or from a heightmap file. Use this for any landscape/terrain request, never a scaled plane or cube. Returns the actor, its bounds in cm and the material applied."),
		.Properties = Landscape,
		.bLongRunning = true,
		.Handler = HandleCreateLandscape,
	});

	FToolProperties Material;
	Material.Add(TEXT("landscape"), StringProp(TEXT("Landscape label or id. Empty = the selected or the only Landscape.")));
	Material.Add(TEXT("material"), StringProp(TEXT("Material or material instance path (e.g. /Game/Environment_Set/MI_Ground_2), or its unique name.")));
	Registry.Add({
		.Name = TEXT("set_landscape_material"),
		.Description = TEXT("Apply a material or material instance to an existing Landscape (one undo step). Returns the landscape and the previous material."),
		.Properties = Material,
		.Required = {TEXT("material")},
		.Handler = HandleSetLandscapeMaterial,
	});

	FToolProperties Foliage;
	Foliage.Add(TEXT("meshes"),
		StringArrayProp(TEXT("Static mesh paths (trees, bushes, rocks), e.g. /Game/Environment_Set/Fir_03. Each instance picks one at random (seeded).")));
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
	Foliage.Add(TEXT("mesh"), StringProp(TEXT("One static mesh path, added to meshes.")));
	Registry.Add({
		.Name = TEXT("add_foliage"),
		.Description = TEXT(
			"Plant foliage (a forest, trees, grass, bushes, rocks) as instanced foliage in ONE call and ONE undo step, snapped to the Landscape: static meshes, a region or the whole Landscape, density per 100 m2, random scale and yaw, seed. Thousands of instances, not actors; editable afterwards in Foliage mode. Returns the count per mesh."),
		.Properties = Foliage,
		.Required = {TEXT("meshes")},
		.bLongRunning = true,
		.Handler = HandleAddFoliage,
	});
}

void RegisterLightingAndPythonTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Lighting;
	Lighting.Add(
		TEXT("time_of_day"), EnumProp(TEXT("Preset for the sun and sky. Default noon."), {TEXT("morning"), TEXT("noon"), TEXT("sunset"), TEXT("night")}));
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
	Registry.Add({
		.Name = TEXT("setup_lighting"),
		.Description = TEXT(
			"Light an outdoor level in ONE call and ONE undo step: sun (DirectionalLight as atmosphere sun), SkyLight with real-time capture, SkyAtmosphere, ExponentialHeightFog and VolumetricCloud, plus an optional PostProcessVolume. Use time_of_day for a preset and the other fields to tune it. Lights the level already has are updated, not duplicated. Returns what was created or updated."),
		.Properties = Lighting,
		.Handler = HandleSetupLighting,
	});

	FToolProperties Python;
	Python.Add(TEXT("code"), StringProp(TEXT("Python to run in the editor (import unreal). print() goes to output.")));
	Python.Add(TEXT("mode"),
		EnumProp(TEXT("script (default): run statements. expression: evaluate one expression and return its value in result."),
			{TEXT("script"), TEXT("expression")}));
	Registry.Add({
		.Name = TEXT("execute_python"),
		.Description = TEXT(
			"Run Python in Unreal Editor through the Python Editor Script Plugin. Use it ONLY when no specific tool covers the task; prefer create_landscape, add_foliage, spawn_actors and the other tools. One undo step. Returns result, output (the log) and errors. The user is asked before every script."),
		.Properties = Python,
		.Required = {TEXT("code")},
		.bLongRunning = true,
		.Gate = ECorvantisToolGate::Python,
		.Handler = HandleExecutePython,
	});
}
