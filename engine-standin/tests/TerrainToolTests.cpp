// The terrain tools through the MCP endpoint over loopback (create_landscape, set_landscape_material),
// and their resolution and height-source helpers called directly for the algorithm cases.
#include "PluginTestSupport.h"

#include "Dom/JsonValue.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "IImageWrapperModule.h"
#include "Landscape.h"
#include "LandscapeInfo.h"
#include "LandscapeStreamingProxy.h"
#include "Materials/MaterialInterface.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "Misc/Paths.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "UObject/UObjectGlobals.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Level/CorvantisHeightSources.h"
#include "Tools/Level/CorvantisTerrainResolve.h"

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
const char* TerrainFixture = R"({
  "map": "TerrainTest",
  "assets": [
    {"path": "/Game/Env/M_Grass", "class": "Material"},
    {"path": "/Game/Env/MI_Grass_Wet", "class": "MaterialInstanceConstant"},
    {"path": "/Game/Env/T_Grass", "class": "Texture2D"},
    {"path": "/Game/Env/M_Rock", "class": "Material"},
    {"path": "/Game/Other/M_Missing", "class": "Material"},
    {"path": "/Game/Dup/A1/M_Dup", "class": "Material"}, {"path": "/Game/Dup/A2/M_Dup", "class": "Material"},
    {"path": "/Game/Dup/A3/M_Dup", "class": "Material"}, {"path": "/Game/Dup/A4/M_Dup", "class": "Material"},
    {"path": "/Game/Dup/A5/M_Dup", "class": "Material"}, {"path": "/Game/Dup/A6/M_Dup", "class": "MaterialInstanceConstant"},
    {"path": "/Game/Dup/A7/M_Dup", "class": "Material"},
    {"path": "/Game/SM_Pebble", "class": "StaticMesh"},
    {"path": "/Game/Rocks/SM_Boulder", "class": "StaticMesh"}
  ],
  "actors": [{"class": "Actor", "label": "Marker", "location": [5, 5, 5]}]
})";

// A Landscape of two streaming proxies beside its (empty-handed) Landscape actor.
const char* ProxiesFixture = R"({"actors": [
  {"class": "Landscape", "label": "Terrain", "name": "Landscape_7", "quads": 7, "components": [1, 1], "scale": [100, 100, 100], "material": "/Game/Env/M_Rock"},
  {"class": "LandscapeStreamingProxy", "landscape": "Terrain", "label": "TerrainPart1", "section": [7, 0], "scale": [100, 100, 100]},
  {"class": "LandscapeStreamingProxy", "landscape": "Terrain", "label": "TerrainPart2", "section": [0, 7], "scale": [100, 100, 100]}
]})";

std::string Rpc(const std::string& Tool, const json& Arguments)
{
	return json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", Tool}, {"arguments", Arguments}}}}.dump();
}

json TerrainToolError(const char* Code, const std::string& Message)
{
	return json{{"ok", false}, {"code", Code}, {"message", Message}};
}

// Writes a greyscale PNG with libpng; Value gives each pixel.
void WritePng(const std::filesystem::path& Path, int Width, int Height, int BitDepth, const std::function<int(int, int)>& Value)
{
	FILE* File = fopen(Path.c_str(), "wb");
	ASSERT_NE(File, nullptr);
	png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop Info = png_create_info_struct(Png);
	png_init_io(Png, File);
	png_set_compression_level(Png, 1);
	png_set_IHDR(Png, Info, Width, Height, BitDepth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(Png, Info);
	std::vector<unsigned char> Row((size_t)Width * (BitDepth / 8));
	for (int Y = 0; Y < Height; ++Y)
	{
		for (int X = 0; X < Width; ++X)
		{
			const int V = Value(X, Y);
			if (BitDepth == 16)
			{
				Row[(size_t)X * 2] = (unsigned char)(V >> 8);
				Row[(size_t)X * 2 + 1] = (unsigned char)(V & 255);
			}
			else
				Row[(size_t)X] = (unsigned char)V;
		}
		png_write_row(Png, Row.data());
	}
	png_write_end(Png, nullptr);
	png_destroy_write_struct(&Png, &Info);
	fclose(File);
}

// A PNG whose header claims Width x Height over a few bytes of pixel data: only a decoder would notice.
void WriteHeaderOnlyPng(const std::filesystem::path& Path, uint32_t Width, uint32_t Height)
{
	std::string Bytes("\x89PNG\r\n\x1a\n", 8);
	auto Chunk = [&Bytes](const char* Type, const std::string& Data)
	{
		auto Be32 = [](uint32_t V) { return std::string{(char)(V >> 24), (char)(V >> 16), (char)(V >> 8), (char)V}; };
		const std::string Body = std::string(Type, 4) + Data;
		Bytes += Be32((uint32_t)Data.size()) + Body + Be32((uint32_t)crc32(0, (const Bytef*)Body.data(), (uInt)Body.size()));
	};
	auto Be32 = [](uint32_t V) { return std::string{(char)(V >> 24), (char)(V >> 16), (char)(V >> 8), (char)V}; };
	Chunk("IHDR", Be32(Width) + Be32(Height) + std::string("\x10\x00\x00\x00\x00", 5));
	Bytes.resize(Bytes.size()); // keep the header as written
	unsigned char Packed[64];
	uLongf PackedSize = sizeof(Packed);
	const unsigned char Zero[4] = {0, 0, 0, 0};
	compress(Packed, &PackedSize, Zero, sizeof(Zero));
	Chunk("IDAT", std::string((const char*)Packed, PackedSize));
	Chunk("IEND", "");
	std::ofstream(Path, std::ios::binary) << Bytes;
}

class TerrainTools : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditorAndServer();
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(TerrainFixture), Error)) << Utf8(Error);
		UE::StandIn::ResetTransactions();
		Files = Project->Dir / "Heightmaps";
		std::filesystem::create_directories(Files);
	}
	void TearDown() override
	{
		UE::StandIn::SetLandscapeMaterialReflected(true);
		if (World())
			World()->StandInSetSpawnRefused(ALandscape::StaticClass(), false);
		FPluginTest::TearDown();
	}

	// The tool's result object as the client receives it; IsError is what tools/call said.
	json Tool(const std::string& Name, const json& Arguments = json::object())
	{
		const TestSupport::FHttpReply Reply = Post(Rpc(Name, Arguments));
		EXPECT_EQ(Reply.Status, 200);
		const json Result = json::parse(Reply.Body)["result"];
		LastIsError = Result.value("isError", false);
		return Result["structuredContent"];
	}
	void Load(const char* Fixture)
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(Fixture), Error)) << Utf8(Error);
		UE::StandIn::ResetTransactions();
	}

	UWorld* World() { return GEditor ? GEditor->GetEditorWorldContext().World() : nullptr; }
	std::string Level() { return Utf8(World()->StandInDescribeLevels()); }
	ALandscapeProxy* Proxy(const char* Label)
	{
		for (TActorIterator<ALandscapeProxy> It(World()); It; ++It)
		{
			if (It->GetActorLabel().Equals(FString(Label), ESearchCase::CaseSensitive))
				return *It;
		}
		return nullptr;
	}
	// Runs Call, then checks it made one undo step titled Title that puts the level back exactly.
	json UndoableCall(const std::string& Name, const json& Arguments, const char* Title, const std::function<void()>& BeforeUndo = {})
	{
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		const json Result = Tool(Name, Arguments);
		if (BeforeUndo)
			BeforeUndo();
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps + 1) << Result.dump();
		if (UE::StandIn::GetUndoCount() == Steps + 1)
		{
			EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), Title);
			EXPECT_TRUE(GEditor->UndoTransaction());
			EXPECT_EQ(Level(), Before);
			EXPECT_TRUE(GEditor->RedoTransaction());
		}
		return Result;
	}
	// A call that must fail without touching the level or leaving an undo step.
	void ExpectRefused(const std::string& Name, const json& Arguments, const json& Expected)
	{
		const std::string Before = Level();
		const int32 Steps = UE::StandIn::GetUndoCount();
		EXPECT_EQ(Tool(Name, Arguments), Expected) << Arguments.dump();
		EXPECT_TRUE(LastIsError);
		EXPECT_EQ(Level(), Before) << Arguments.dump();
		EXPECT_EQ(UE::StandIn::GetUndoCount(), Steps) << Arguments.dump();
	}
	std::string File(const char* Name) { return (Files / Name).string(); }

	std::filesystem::path Files;
	bool LastIsError = false;
};

void ExpectNear(double Actual, double Expected, const std::string& What)
{
	EXPECT_NEAR(Actual, Expected, 1e-6) << What;
}
} // namespace

TEST_F(TerrainTools, NoArgumentsBuildAFlat504MetreLandscapeCentredOnTheOriginInOneUndoStep)
{
	const json R = UndoableCall("create_landscape",
		json::object(),
		"Corvantis Create Landscape",
		[this]
		{
			ALandscapeProxy* Made = Proxy("Landscape");
			EXPECT_EQ(GEditor->GetSelectedActors()->Num(), 1);
			EXPECT_TRUE(Made && GEditor->GetSelectedActors()->IsSelected(Made));
		});
	EXPECT_FALSE(LastIsError);
	std::vector<std::string> Keys;
	for (const auto& [Key, Value] : R.items())
		Keys.push_back(Key);
	EXPECT_EQ(
		Keys, (std::vector<std::string>{"label", "landscape", "bounds", "size_x_m", "size_y_m", "resolution", "height", "material", "material_applied", "ok"}));
	EXPECT_EQ(R["label"], "Landscape");
	EXPECT_EQ(R["size_x_m"], 504);
	EXPECT_EQ(R["size_y_m"], 504);
	EXPECT_EQ(R["resolution"],
		(json{{"components_x", 8},
			{"components_y", 8},
			{"quads_per_section", 63},
			{"sections_per_component", 1},
			{"vertices_x", 505},
			{"vertices_y", 505},
			{"quad_size_cm", 100}}));
	EXPECT_EQ(R["height"], (json{{"mode", "flat"}, {"z_scale", 100}, {"relief_cm", 0}}));
	EXPECT_EQ(R["bounds"]["min"], (json{{"x", -25200}, {"y", -25200}, {"z", 0}}));
	EXPECT_EQ(R["bounds"]["max"], (json{{"x", 25200}, {"y", 25200}, {"z", 0}}));
	EXPECT_EQ(R["bounds"]["center"], (json{{"x", 0}, {"y", 0}, {"z", 0}}));
	EXPECT_EQ(R["material"], "");
	EXPECT_EQ(R["material_applied"], false);
	const json& L = R["landscape"];
	EXPECT_EQ(L["class"], "Landscape");
	EXPECT_EQ(L["label"], "Landscape");
	EXPECT_EQ(L["bounds"], R["bounds"]);
	EXPECT_EQ(L["size_x_m"], 504);
	EXPECT_EQ(L["material"], "");
	ALandscapeProxy* Made = Proxy("Landscape");
	ASSERT_NE(Made, nullptr);
	EXPECT_EQ(Made->GetActorScale3D(), FVector(100, 100, 100));
	EXPECT_EQ(Made->LandscapeComponents.Num(), 64);
	ASSERT_NE(Made->GetLandscapeInfo(), nullptr);
	EXPECT_EQ(Made->GetLandscapeInfo()->StandInGetLayerMapUpdates(), 1);
	EXPECT_TRUE(LogHas(TEXT("create_landscape ok Landscape")));
}

TEST_F(TerrainTools, TheLayoutFollowsTheSizeOrTheExplicitComponents)
{
	struct FCase
	{
		json Arguments;
		int Cx, Cy, Quads, Sections;
		double SizeX, SizeY;
	};
	const std::vector<FCase> Cases = {
		{{{"size_m", 1000}}, 8, 8, 63, 2, 1008, 1008},
		{{{"size_m", 816}}, 6, 6, 63, 2, 756, 756},
		{{{"size_x_m", 8160.4}, {"size_y_m", 1}}, 16, 1, 255, 2, 8160, 510},
		{{{"size_m", 816}, {"quad_size_cm", 10}}, 16, 16, 255, 2, 816, 816},
		{{{"size_x_m", 100}, {"size_y_m", 300}}, 2, 5, 63, 1, 126, 315},
		{{{"components_x", 4}, {"components", 2}, {"size_m", 5000}}, 4, 2, 63, 1, 252, 126},
		{{{"components", 1}, {"quads_per_section", 7}, {"sections_per_component", 2}, {"quad_size_cm", 50}}, 1, 1, 7, 2, 7, 7},
		{{{"size_m", 0.001}}, 1, 1, 63, 1, 63, 63},
	};
	for (const FCase& C : Cases)
	{
		const json R = Tool("create_landscape", C.Arguments);
		ASSERT_EQ(R.value("ok", false), true) << C.Arguments.dump() << R.dump();
		EXPECT_EQ(R["resolution"]["components_x"], C.Cx) << C.Arguments.dump();
		EXPECT_EQ(R["resolution"]["components_y"], C.Cy) << C.Arguments.dump();
		EXPECT_EQ(R["resolution"]["quads_per_section"], C.Quads) << C.Arguments.dump();
		EXPECT_EQ(R["resolution"]["sections_per_component"], C.Sections) << C.Arguments.dump();
		ExpectNear(R["size_x_m"], C.SizeX, C.Arguments.dump());
		ExpectNear(R["size_y_m"], C.SizeY, C.Arguments.dump());
	}

	const char* TooLarge = "At most 8160 quads per side (8160 m at quad_size_cm 100). Use a smaller size_m or a larger quad_size_cm.";
	const std::vector<std::pair<json, json>> Refusals = {
		{{{"size_m", 8160.6}}, TerrainToolError("too_large", TooLarge)},
		{{{"size_m", 1e300}}, TerrainToolError("too_large", TooLarge)},
		{{{"size_y_m", 9000}}, TerrainToolError("too_large", TooLarge)},
		{{{"size_m", 816.1}, {"quad_size_cm", 10}},
			TerrainToolError("too_large", "At most 8160 quads per side (816 m at quad_size_cm 10). Use a smaller size_m or a larger quad_size_cm.")},
		{{{"size_m", 1700}, {"quad_size_cm", 20}},
			TerrainToolError("too_large", "At most 8160 quads per side (1632 m at quad_size_cm 20). Use a smaller size_m or a larger quad_size_cm.")},
		{{{"size_m", 0}}, TerrainToolError("bad_args", "size_m must be above 0 (metres per side).")},
		{{{"size_x_m", -5}}, TerrainToolError("bad_args", "size_m must be above 0 (metres per side).")},
		{{{"components", 40}}, TerrainToolError("bad_args", "components must be between 1 and 32 per side.")},
		{{{"components_y", 0}}, TerrainToolError("bad_args", "components must be between 1 and 32 per side.")},
		{{{"components", 1e12}}, TerrainToolError("bad_args", "components must be between 1 and 32 per side.")},
		{{{"components", 2}, {"quads_per_section", 64}}, TerrainToolError("bad_args", "quads_per_section must be 7, 15, 31, 63, 127 or 255.")},
		{{{"components", 2}, {"sections_per_component", 3}}, TerrainToolError("bad_args", "sections_per_component must be 1 or 2.")},
		{{{"quad_size_cm", 9.99}}, TerrainToolError("bad_args", "quad_size_cm must be between 10 and 1000 (default 100 = 1 m per quad).")},
		{{{"quad_size_cm", 1001}}, TerrainToolError("bad_args", "quad_size_cm must be between 10 and 1000 (default 100 = 1 m per quad).")},
		// The engine stops on a name this long; 1,023 characters plus the blanks around them still pass.
		{{{"folder", std::string(1100, 'f')}}, TerrainToolError("bad_args", "folder is longer than 1023 characters")},
		{{{"folder", std::string(1024, 'f')}}, TerrainToolError("bad_args", "folder is longer than 1023 characters")},
	};
	for (const auto& [Arguments, Expected] : Refusals)
		ExpectRefused("create_landscape", Arguments, Expected);

	const json Longest = Tool("create_landscape", {{"components", 1}, {"label", "Deep"}, {"folder", " " + std::string(1023, 'f') + " "}});
	ASSERT_EQ(Longest.value("ok", false), true) << Longest.dump();
	ASSERT_NE(Proxy("Deep"), nullptr);
	EXPECT_EQ(Utf8(Proxy("Deep")->GetFolderPath().ToString()), std::string(1023, 'f'));
}

TEST_F(TerrainTools, NonFinitePositionsAreRefusedPerField)
{
	for (const char* Key : {"x", "y", "z"})
	{
		const std::string Body =
			R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_landscape","arguments":{")" + std::string(Key) + R"(":1e400}}})";
		const std::string Before = Level();
		const json Result = json::parse(Post(Body).Body)["result"]["structuredContent"];
		EXPECT_EQ(Result, TerrainToolError("bad_args", std::string(Key) + " must be a finite number")) << Key;
		EXPECT_EQ(Level(), Before);
		// A text without a digit would read as 0 and put the landscape at the origin.
		ExpectRefused("create_landscape", {{Key, "-"}}, TerrainToolError("bad_args", std::string(Key) + " must be a finite number"));
		// A finite centre outside the world is refused as spawn_actors and build_pcg_city refuse it:
		// its landscape would answer bounds no JSON prints.
		for (const double Far : {1.7e308, -1e308, 4398046511105.0})
			ExpectRefused("create_landscape",
				{{Key, Far}},
				TerrainToolError("bad_args", "x, y and z would put the landscape outside the world (more than 4398046511104 cm from the origin)"));
	}
}

TEST_F(TerrainTools, MaterialIsResolvedBeforeAnythingIsCreatedAndAMissingPropertyGivesAPartialResult)
{
	ExpectRefused("create_landscape",
		{{"material", "Env/M_Nothing"}},
		TerrainToolError("not_found", "material not found: /Game/Env/M_Nothing.M_Nothing (use list_assets to find the exact path)"));
	ExpectRefused(
		"create_landscape", {{"material", "/Game/Env/T_Grass"}}, TerrainToolError("not_found", "/Game/Env/T_Grass.T_Grass is a Texture2D, not a material"));
	ExpectRefused("create_landscape", {{"material", std::string(1100, 'm')}}, TerrainToolError("not_found", "material is longer than 1023 characters"));

	const json Good = UndoableCall("create_landscape", {{"material", "M_Grass"}, {"label", "  Field "}, {"folder", "Terrain"}}, "Corvantis Create Landscape");
	EXPECT_EQ(Good["material"], "/Game/Env/M_Grass.M_Grass");
	EXPECT_EQ(Good["material_applied"], true);
	EXPECT_EQ(Good["label"], "Field");
	EXPECT_EQ(Good["landscape"]["material"], "/Game/Env/M_Grass.M_Grass");
	EXPECT_EQ(Utf8(Proxy("Field")->GetFolderPath().ToString()), "Terrain");

	UE::StandIn::SetLandscapeMaterialReflected(false);
	const json Partial = UndoableCall("create_landscape", {{"material", "/Game/Env/MI_Grass_Wet"}, {"label", "Bare"}}, "Corvantis Create Landscape");
	EXPECT_TRUE(LastIsError);
	EXPECT_EQ(Partial["ok"], true);
	EXPECT_EQ(Partial["state"], "partial");
	EXPECT_EQ(Partial["message"], "The landscape was created but its material could not be set; call set_landscape_material.");
	EXPECT_EQ(Partial["material"], "");
	EXPECT_EQ(Partial["material_applied"], false);
	EXPECT_EQ(Partial["landscape"]["material"], "");
	std::vector<std::string> Keys;
	for (const auto& [Key, Value] : Partial.items())
		Keys.push_back(Key);
	EXPECT_EQ(std::vector<std::string>(Keys.end() - 5, Keys.end()), (std::vector<std::string>{"material", "material_applied", "state", "message", "ok"}));
}

TEST(TerrainImport, AssertsWithoutTheDefaultLayerListAsTheEngineDoes)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	auto ImportOne = [](bool bDefaultLayers)
	{
		ALandscape* Landscape = NewObject<ALandscape>();
		TMap<FGuid, TArray<uint16>> Heights;
		TArray<uint16> Flat;
		Flat.SetNum(8 * 8);
		Heights.Add(FGuid(), Flat);
		TMap<FGuid, TArray<FLandscapeImportLayerInfo>> Layers;
		if (bDefaultLayers)
			Layers.Add(FGuid(), {});
		Landscape->Import(FGuid::NewGuid(), 0, 0, 7, 7, 1, 7, Heights, nullptr, Layers, ELandscapeImportAlphamapType::Additive);
		return Landscape->LandscapeComponents.Num();
	};
	EXPECT_EQ(ImportOne(true), 1);
	EXPECT_DEATH(ImportOne(false), "Assertion failed");
}

TEST_F(TerrainTools, ARefusedSpawnLeavesNothingAndNoUndoStep)
{
	World()->StandInSetSpawnRefused(ALandscape::StaticClass(), true);
	ExpectRefused("create_landscape", {{"components", 1}}, TerrainToolError("spawn_failed", "Could not spawn a Landscape actor."));
	EXPECT_FALSE(UE::StandIn::IsTransactionOpen());
}

TEST_F(TerrainTools, HeightmapFilesGiveOneVertexPerPixelOrAreResampled)
{
	auto Pattern = [](int X, int Y) { return (X * 37 + Y * 101) % 65536; };
	WritePng(File("h1009.png"), 1009, 1009, 16, Pattern);
	const json R = UndoableCall("create_landscape", {{"heightmap", File("h1009.png")}, {"z", 300}}, "Corvantis Create Landscape");
	ASSERT_EQ(R.value("ok", false), true) << R.dump();
	EXPECT_EQ(R["resolution"]["quads_per_section"], 63);
	EXPECT_EQ(R["resolution"]["sections_per_component"], 2);
	EXPECT_EQ(R["resolution"]["components_x"], 8);
	EXPECT_EQ(R["resolution"]["vertices_x"], 1009);
	EXPECT_EQ(R["height"],
		(json{{"mode", "heightmap"},
			{"z_scale", 100},
			{"relief_cm", (65535.0 - 0.0) * 100.0 / 128.0},
			{"path", File("h1009.png")},
			{"file_width", 1009},
			{"file_height", 1009}}));
	ExpectNear(R["bounds"]["min"]["z"], 300, "bounds min z");
	ExpectNear(R["landscape"]["bounds"]["min"]["z"], 300, "landscape bounds min z");
	ALandscapeProxy* Made = Proxy("Landscape");
	bool bSame = true;
	for (int Y = 0; Y < 1009 && bSame; Y += 7)
	{
		for (int X = 0; X < 1009 && bSame; X += 5)
		{
			uint16 H = 0;
			bSame = Made->StandInGetHeight(X, Y, H) && H == Pattern(X, Y);
		}
	}
	EXPECT_TRUE(bSame);

	// 1025 pixels ask for 1024 quads and get 1008: the picture is stretched corner to corner.
	WritePng(File("h1025.png"), 1025, 1025, 16, [](int X, int Y) { return std::min(X * 64, 65535); });
	const json Big = Tool("create_landscape", {{"height", {{"mode", "heightmap"}, {"path", File("h1025.png")}}}, {"label", "Big"}});
	ASSERT_EQ(Big.value("ok", false), true) << Big.dump();
	EXPECT_EQ(Big["resolution"]["vertices_x"], 1009);
	EXPECT_EQ(Big["height"]["file_width"], 1025);
	uint16 Corner = 0, Middle = 0;
	ASSERT_TRUE(Proxy("Big")->StandInGetHeight(1008, 0, Corner));
	ASSERT_TRUE(Proxy("Big")->StandInGetHeight(504, 0, Middle));
	EXPECT_EQ(Corner, 65535);
	EXPECT_EQ(Middle, 512 * 64);
}

TArray<uint16> SamplesOf(const FHeightmapSamples& Samples)
{
	TArray<uint16> Out;
	for (int64 Index = 0; Index < Samples.Num(); ++Index)
	{
		Out.Add(Samples[Index]);
	}
	return Out;
}

int64 PeakResidentBytes()
{
	struct rusage Usage;
	getrusage(RUSAGE_SELF, &Usage);
	return (int64)Usage.ru_maxrss * 1024;
}

// The largest picture the reader takes is decoded once, into the samples themselves: the reader's
// peak is the 512 MB of samples, not a decoded copy beside them.
TEST_F(TerrainTools, HeightmapOfTheLargestSizeIsHeldOnce)
{
	WritePng(File("side16384.png"), 16384, 16384, 16, [](int X, int Y) { return (X + Y * 3) & 0xffff; });
	FHeightmapSamples Samples;
	int32 W = 0, H = 0;
	FString Resolved, Error;
	const int64 Before = PeakResidentBytes();
	ASSERT_TRUE(LoadHeightmapFile(FString(File("side16384.png").c_str()), Samples, W, H, Resolved, Error)) << Utf8(Error);
	const int64 Rise = PeakResidentBytes() - Before;
	EXPECT_EQ(W, 16384);
	EXPECT_EQ(H, 16384);
	ASSERT_EQ(Samples.Num(), 16384LL * 16384);
	EXPECT_EQ(Samples[1], 1);
	EXPECT_EQ(Samples[16384LL * 16384 - 1], (16383 + 16383 * 3) & 0xffff);
	const int64 SampleBytes = 16384LL * 16384 * 2;
	EXPECT_LT(Rise, SampleBytes * 3 / 2) << "the reader held " << Rise << " bytes at its peak";
}

TEST_F(TerrainTools, HeightmapReaderTakesGreyPngsAndSquareR16Files)
{
	FHeightmapSamples Samples;
	int32 W = 0, H = 0;
	FString Resolved, Error;
	WritePng(File("g8.png"), 3, 2, 8, [](int X, int Y) { return X == 0 ? 255 : X + Y; });
	ASSERT_TRUE(LoadHeightmapFile(FString(File("g8.png").c_str()), Samples, W, H, Resolved, Error)) << Utf8(Error);
	EXPECT_EQ(W, 3);
	EXPECT_EQ(H, 2);
	EXPECT_EQ(SamplesOf(Samples), (TArray<uint16>{65535, 257, 514, 65535, 514, 771}));

	std::ofstream(File("ok.r16"), std::ios::binary) << std::string("\x01\x00\x02\x01\xff\xff\x00\x80", 8);
	ASSERT_TRUE(LoadHeightmapFile(FString(File("ok.r16").c_str()), Samples, W, H, Resolved, Error)) << Utf8(Error);
	EXPECT_EQ(SamplesOf(Samples), (TArray<uint16>{1, 258, 65535, 32768}));
	EXPECT_EQ(W, 2);

	// Relative paths start at the project folder and come back absolute with "." and ".." collapsed;
	// backslashes are slashes.
	std::filesystem::copy_file(File("ok.r16"), Project->Dir / "Heightmaps" / "Rel.RAW");
	const std::string Full = std::filesystem::weakly_canonical(Project->Dir).string() + "/Heightmaps/Rel.RAW";
	for (const TCHAR* Relative : {TEXT("Heightmaps\\Rel.RAW"), TEXT("./Heightmaps/../Heightmaps/./Rel.RAW")})
	{
		ASSERT_TRUE(LoadHeightmapFile(Relative, Samples, W, H, Resolved, Error)) << Utf8(Error);
		EXPECT_EQ(Utf8(Resolved), Full);
	}
	// As the engine's project folder is relative, so may the base be.
	EXPECT_EQ(
		Utf8(FPaths::ConvertRelativePathToFull(TEXT("Game/Project/"), TEXT("../Maps/./h.png"))), std::filesystem::current_path().string() + "/Game/Maps/h.png");
	EXPECT_EQ(Utf8(FPaths::ConvertRelativePathToFull(TEXT("Game/"), TEXT("/srv/a/../h.png"))), "/srv/h.png");
	EXPECT_FALSE(LoadHeightmapFile(TEXT("../Outside.r16"), Samples, W, H, Resolved, Error));
	EXPECT_EQ(Utf8(Error), "could not read the heightmap file " + std::filesystem::weakly_canonical(Project->Dir).parent_path().string() + "/Outside.r16");

	std::ofstream(File("six.r16"), std::ios::binary) << std::string(6, '\0');
	std::ofstream(File("seven.r16"), std::ios::binary) << std::string(7, '\0');
	std::ofstream(File("fake.png"), std::ios::binary) << "not a picture";
	std::ofstream(File("notes.txt"), std::ios::binary) << "x";
	WritePng(File("one.png"), 1, 5, 16, [](int, int) { return 0; });
	std::filesystem::create_directories(Files / "folder.png");
	ASSERT_EQ(mkfifo(File("pipe.r16").c_str(), 0600), 0);
	{
		const int Fd = open(File("sparse.r16").c_str(), O_CREAT | O_WRONLY, 0600);
		ASSERT_GE(Fd, 0);
		ASSERT_EQ(ftruncate(Fd, 536870913), 0);
		close(Fd);
	}
	// Another kind of file is refused by its name before anything of it is read or even looked at.
	ASSERT_EQ(mkfifo(File("pipe.tif").c_str(), 0600), 0);
	{
		const int Fd = open(File("large.exr").c_str(), O_CREAT | O_WRONLY, 0600);
		ASSERT_GE(Fd, 0);
		ASSERT_EQ(ftruncate(Fd, 536870913), 0);
		close(Fd);
	}
	std::ofstream(File("cap.r16"), std::ios::binary); // the cap itself is allowed: see below
	WriteHeaderOnlyPng(File("huge.png"), 20000, 20000);
	const std::vector<std::pair<std::string, std::string>> Failures = {
		{"six.r16", "a .r16/.raw heightmap must be square, 16-bit little-endian"},
		{"seven.r16", "a .r16/.raw heightmap must be square, 16-bit little-endian"},
		{"fake.png", "the heightmap is not a valid PNG"},
		{"notes.txt", "use a .png (16-bit greyscale) or .r16/.raw heightmap"},
		{"pipe.tif", "use a .png (16-bit greyscale) or .r16/.raw heightmap"},
		{"large.exr", "use a .png (16-bit greyscale) or .r16/.raw heightmap"},
		{"one.png", "the heightmap must be between 2 and 16384 pixels per side"},
		{"huge.png", "the heightmap must be between 2 and 16384 pixels per side"},
		{"missing.png", "could not read the heightmap file " + File("missing.png")},
		{"folder.png", "could not read the heightmap file " + File("folder.png")},
		{"pipe.r16", "could not read the heightmap file " + File("pipe.r16")},
		{"sparse.r16", "the heightmap file " + File("sparse.r16") + " is larger than 536870912 bytes (16384 x 16384 16-bit samples)"},
	};
	const int32 Decodes = UE::StandIn::GetPngDecodeCount();
	for (const auto& [Name, Message] : Failures)
	{
		const auto Started = std::chrono::steady_clock::now();
		EXPECT_FALSE(LoadHeightmapFile(FString(File(Name.c_str()).c_str()), Samples, W, H, Resolved, Error)) << Name;
		EXPECT_EQ(Utf8(Error), Message) << Name;
		EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(2)) << Name << " was read";
	}
	EXPECT_EQ(UE::StandIn::GetPngDecodeCount(), Decodes) << "a refused PNG was decoded";

	// Through the tool the reader's refusals are "bad_heightmap" and leave the level alone.
	ExpectRefused(
		"create_landscape", {{"heightmap", File("pipe.r16")}}, ::TerrainToolError("bad_heightmap", "could not read the heightmap file " + File("pipe.r16")));
	ExpectRefused("create_landscape",
		{{"height", "heightmap"}, {"heightmap", File("huge.png")}},
		::TerrainToolError("bad_heightmap", "the heightmap must be between 2 and 16384 pixels per side"));
}

TEST(HeightSpec, ModesAndLimitsAreReadAsTheToolDocumentsThem)
{
	struct FCase
	{
		json Arguments;
		std::string Mode;
		std::string Error;
	};
	const std::vector<FCase> Cases = {
		{json::object(), "flat", ""},
		{{{"height", " Noise "}}, "noise", ""},
		{{{"height", "HEIGHTMAP"}, {"heightmap", "a.png"}}, "heightmap", ""},
		{{{"height", {{"mode", ""}}}}, "flat", ""},
		{{{"height", {{"path", "a.png"}}}}, "flat", ""},
		{{{"heightmap", "a.png"}}, "heightmap", ""},
		{{{"height", ""}, {"heightmap", "a.png"}}, "heightmap", ""},
		{{{"height", ""}}, "", "height must be flat, noise or heightmap (got )"},
		{{{"height", "hills"}}, "", "height must be flat, noise or heightmap (got hills)"},
		{{{"height", "heightmap"}}, "", "height mode heightmap needs path (a .png or .r16 file on disk)"},
		{{{"height", {{"mode", "heightmap"}, {"height_range_cm", 0}}}, {"heightmap", "a.r16"}}, "", "height_range_cm must be above 0 and at most 2000000"},
		{{{"height", "noise"}, {"amplitude_cm", 400001}}, "", "amplitude_cm must be above 0 and at most 400000 (4 km)"},
		{{{"height", {{"mode", "noise"}, {"amplitude_cm", 0}}}, {"amplitude_cm", 5}}, "", "amplitude_cm must be above 0 and at most 400000 (4 km)"},
		{{{"height", "noise"}, {"frequency", 1000.5}}, "", "frequency (hills per km) must be above 0 and at most 1000"},
		{{{"height", "flat"}, {"frequency", -1}, {"amplitude_cm", -1}}, "flat", ""},
	};
	for (const FCase& C : Cases)
	{
		TSharedPtr<FJsonObject> Args;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(C.Arguments.dump().c_str())), Args);
		FHeightSpec Spec;
		FString Error;
		const bool bOk = ParseHeightSpec(Args, Spec, Error);
		EXPECT_EQ(bOk, C.Error.empty()) << C.Arguments.dump();
		EXPECT_EQ(Utf8(Error), C.Error) << C.Arguments.dump();
		if (bOk)
		{
			EXPECT_EQ(Utf8(Spec.Mode), C.Mode) << C.Arguments.dump();
		}
	}

	TSharedPtr<FJsonObject> Args;
	FJsonSerializer::Deserialize(
		TJsonReaderFactory<>::Create(
			TEXT(R"({"height": {"mode": "noise", "octaves": 0, "seed": 7.5}, "octaves": 5, "seed": 3, "frequency": 4, "amplitude_cm": 900})")),
		Args);
	FHeightSpec Spec;
	FString Error;
	ASSERT_TRUE(ParseHeightSpec(Args, Spec, Error));
	EXPECT_EQ(Spec.Octaves, 1); // the object wins, then the clamp
	EXPECT_EQ(Spec.Seed, 8);
	EXPECT_EQ(Spec.Frequency, 4);
	EXPECT_EQ(Spec.AmplitudeCm, 900);
	Args->SetNumberField(TEXT("octaves"), 20);
	Args->GetObjectField(TEXT("height"))->RemoveField(TEXT("octaves"));
	ASSERT_TRUE(ParseHeightSpec(Args, Spec, Error));
	EXPECT_EQ(Spec.Octaves, 8);
}

TEST(HeightSources, NoiseIsSeededAndBoundedAndResamplingRunsCornerToCorner)
{
	const FLandscapeLayout Layout{7, 1, 2, 1};
	FHeightSpec Spec;
	Spec.Mode = TEXT("noise");
	Spec.Frequency = 40.0;
	TArray<uint16> Zero, One, Two;
	Spec.Seed = 0;
	MakeNoiseHeights(Layout, 100.0, Spec, 100.0, Zero);
	Spec.Seed = 1;
	MakeNoiseHeights(Layout, 100.0, Spec, 100.0, One);
	Spec.Seed = 2;
	MakeNoiseHeights(Layout, 100.0, Spec, 100.0, Two);
	ASSERT_EQ(Zero.Num(), 15 * 8);
	EXPECT_EQ(Zero, One);
	EXPECT_NE(One, Two);
	for (const uint16 Sample : One)
	{
		EXPECT_GE(Sample, 32768);
		EXPECT_LE(Sample, 32768 + 1500 * 128 / 100);
	}

	// Seed 1, one octave: the offsets are the first two draws of the engine's stream.
	Spec.Octaves = 1;
	Spec.Seed = 1;
	TArray<uint16> Single;
	MakeNoiseHeights(Layout, 100.0, Spec, 100.0, Single);
	uint32_t State = 1;
	auto Draw = [&State]
	{
		State = State * 196314165u + 907633515u;
		return (double)(State >> 9) / 8388608.0;
	};
	const double OffY = -5000 + 10000 * Draw(), OffX = -5000 + 10000 * Draw();
	const double F = 40.0 / 100000.0;
	const double V = FMath::Clamp(0.5 + 0.75 * FMath::PerlinNoise2D(FVector2D(3 * 100.0 * F + OffX, 5 * 100.0 * F + OffY)), 0.0, 1.0);
	EXPECT_EQ(Single[5 * 15 + 3], (uint16)std::floor(32768 + V * 1500 * 128 / 100 + 0.5));

	TArray<uint16> Out;
	ResampleHeights({0, 100, 200, 300}, 2, 2, 3, 3, Out);
	EXPECT_EQ(Out, (TArray<uint16>{0, 50, 100, 100, 150, 200, 200, 250, 300}));
	ResampleHeights({0, 65535, 65535, 0}, 2, 2, 1, 1, Out);
	EXPECT_EQ(Out, (TArray<uint16>{0}));
}

TEST(PerlinNoise, IsZeroOnTheLatticeWithinRangeAndRepeatable)
{
	float Low = 0, High = 0;
	for (int I = 0; I < 20000; ++I)
	{
		const FVector2D P(I * 0.173 - 1000.0, I * 0.0917 + 3.3);
		const float V = FMath::PerlinNoise2D(P);
		Low = std::min(Low, V);
		High = std::max(High, V);
		ASSERT_EQ(V, FMath::PerlinNoise2D(P));
	}
	EXPECT_GE(Low, -1.0f);
	EXPECT_LE(High, 1.0f);
	EXPECT_LT(Low, -0.3f);
	EXPECT_GT(High, 0.3f);
	EXPECT_EQ(FMath::PerlinNoise2D(FVector2D(12, -7)), 0.0f);
	EXPECT_EQ(FMath::PerlinNoise2D(FVector2D(1e300, 2)), FMath::PerlinNoise2D(FVector2D(1e300, 2)));
}

TEST_F(TerrainTools, NoiseScalesZByTheAmplitudeAndTheGroundIsTraceable)
{
	for (const auto& [Amplitude, ZScale] : std::vector<std::pair<double, double>>{{1500, 100}, {50000, 200}, {400000, 1600}})
	{
		const json R =
			Tool("create_landscape", {{"height", {{"mode", "noise"}, {"amplitude_cm", Amplitude}}}, {"components", 1}, {"label", "N"}, {"x", 500000}});
		ASSERT_EQ(R.value("ok", false), true) << R.dump();
		EXPECT_EQ(R["height"]["z_scale"], ZScale) << Amplitude;
		EXPECT_LE(R["height"]["relief_cm"].get<double>(), Amplitude) << Amplitude;
		EXPECT_EQ(R["height"]["octaves"], 4);
		EXPECT_EQ(R["height"]["seed"], 1);
	}
	const json Hills = UndoableCall("create_landscape",
		{{"height", "noise"},
			{"amplitude_cm", 3000},
			{"frequency", 20},
			{"octaves", 0},
			{"seed", 0},
			{"z", -250},
			{"x", 1000},
			{"size_m", 100},
			{"label", "Hills"}},
		"Corvantis Create Landscape");
	ASSERT_EQ(Hills.value("ok", false), true) << Hills.dump();
	EXPECT_EQ(Hills["height"]["octaves"], 1);
	EXPECT_EQ(Hills["height"]["seed"], 0);
	ExpectNear(Hills["bounds"]["min"]["z"], -250, "bounds min z");
	ExpectNear(Hills["landscape"]["bounds"]["min"]["z"], -250, "landscape min z");
	ExpectNear(Hills["landscape"]["bounds"]["max"]["z"], -250 + Hills["height"]["relief_cm"].get<double>(), "landscape max z");
	EXPECT_GT(Hills["height"]["relief_cm"].get<double>(), 100);

	json Points = json::array();
	for (int I = 0; I < 5; ++I)
		Points.push_back({{"x", 1000 - 3000 + I * 1371.3}, {"y", -2000 + I * 917.7}});
	const json Ground = Tool("get_ground_heights", {{"points", Points}});
	ASSERT_EQ(Ground["hits"], 5) << Ground.dump();
	for (const json& P : Ground["points"])
	{
		EXPECT_GE(P["z"].get<double>(), Hills["bounds"]["min"]["z"].get<double>() - 1e-6);
		EXPECT_LE(P["z"].get<double>(), Hills["bounds"]["max"]["z"].get<double>() + 1e-6);
	}

	// A trace meets the triangle under the point and reports its upward unit normal.
	FHitResult Hit;
	ASSERT_TRUE(World()->LineTraceSingleByChannel(Hit, FVector(1234, 567, 50000), FVector(1234, 567, -50000), ECC_Visibility));
	const FVector N = Hit.ImpactNormal;
	EXPECT_NEAR(std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z), 1.0, 1e-9);
	EXPECT_GT(N.Z, 0.0);
	EXPECT_EQ(Hit.GetActor(), Proxy("Hills"));
	// From below a height field is not hit.
	EXPECT_FALSE(World()->LineTraceSingleByChannel(Hit, FVector(1234, 567, -50000), FVector(1234, 567, -40000), ECC_Visibility));
	// A slanted trace meets the surface at the same height the vertical one found under its hit point.
	ASSERT_TRUE(World()->LineTraceSingleByChannel(Hit, FVector(-2000, -1500, 20000), FVector(3000, 2500, -20000), ECC_Visibility));
	FHitResult Down;
	ASSERT_TRUE(World()->LineTraceSingleByChannel(
		Down, FVector(Hit.ImpactPoint.X, Hit.ImpactPoint.Y, 50000), FVector(Hit.ImpactPoint.X, Hit.ImpactPoint.Y, -50000), ECC_Visibility));
	EXPECT_NEAR(Down.ImpactPoint.Z, Hit.ImpactPoint.Z, 1e-6);
}

TEST_F(TerrainTools, AssetsResolveByPathOrUniqueName)
{
	EXPECT_EQ(Utf8(NormalizeContentPath(TEXT(" Props/SM_Rock "))), "/Game/Props/SM_Rock.SM_Rock");
	EXPECT_EQ(Utf8(NormalizeContentPath(TEXT("Content\\Props\\SM_Rock"))), "/Game/Props/SM_Rock.SM_Rock");
	EXPECT_EQ(Utf8(NormalizeContentPath(TEXT("content/A"))), "/Game/A.A");
	EXPECT_EQ(Utf8(NormalizeContentPath(TEXT("/Game/M_Grass.M_Grass"))), "/Game/M_Grass.M_Grass");
	EXPECT_EQ(Utf8(NormalizeContentPath(TEXT("/Game/v1.2/M_A"))), "/Game/v1.2/M_A.M_A");
	EXPECT_EQ(Utf8(NormalizeContentPath(TEXT("  "))), "");

	struct FCase
	{
		const char* Text;
		std::string Path; // the out path on success
		std::string Error;
	};
	const std::string Dups = "/Game/Dup/A1/M_Dup.M_Dup, /Game/Dup/A2/M_Dup.M_Dup, /Game/Dup/A3/M_Dup.M_Dup, /Game/Dup/A4/M_Dup.M_Dup, /Game/Dup/A5/M_Dup.M_Dup";
	const std::vector<FCase> Cases = {
		{"M_Grass", "/Game/Env/M_Grass.M_Grass", ""},
		{" m_grass.M_Grass ", "/Game/Env/M_Grass.M_Grass", ""},
		{"/Game/Env/MI_Grass_Wet", "/Game/Env/MI_Grass_Wet.MI_Grass_Wet", ""},
		{"Env/M_Missing", "", "material not found: /Game/Env/M_Missing.M_Missing (use list_assets to find the exact path)"},
		{"M_Nowhere", "", "material not found: M_Nowhere (use list_assets to find the exact path)"},
		{"SM_Pebble", "", "/Game/SM_Pebble.SM_Pebble is a StaticMesh, not a material"},
		{"SM_Boulder", "", "material not found: SM_Boulder (use list_assets to find the exact path)"},
		{"Env/T_Grass", "", "/Game/Env/T_Grass.T_Grass is a Texture2D, not a material"},
		{"M_Dup", "", "several material assets are named M_Dup: " + Dups + ". Pass the full path."},
		{"   ", "", "material is empty"},
	};
	for (const FCase& C : Cases)
	{
		FString Path, Error;
		UMaterialInterface* Found = ResolveAssetByPathOrName<UMaterialInterface>(FString(C.Text), TEXT("material"), Path, Error);
		EXPECT_EQ(Found != nullptr, C.Error.empty()) << C.Text;
		EXPECT_EQ(Utf8(Error), C.Error) << C.Text;
		if (Found)
		{
			EXPECT_EQ(Utf8(Path), C.Path) << C.Text;
		}
	}
	FString Path, Error;
	// "/Game/" and ".<name>" are added before the load: a 1,100-character text and a bare name whose
	// path grows past the limit are both refused, one that stays within it is looked up.
	for (const std::string& Long : {std::string(1100, 'm'), std::string(509, 'm'), std::string(1017, 'm') + "/M.M"})
	{
		EXPECT_EQ(ResolveAssetByPathOrName<UMaterialInterface>(FString(Long.c_str()), TEXT("material"), Path, Error), nullptr) << Long.size();
		// What was given is counted: a text that fits is told that the limit counts what it grew by.
		EXPECT_EQ(Utf8(Error),
			Long.size() > 1023 ? std::string("material is longer than 1023 characters")
							   : std::string("material is longer than 1023 characters as the full content path it stands for: the limit counts the "
											 "/Game/ a relative path is read under and an asset's name after the dot"))
			<< Long.size();
	}
	EXPECT_EQ(ResolveAssetByPathOrName<UMaterialInterface>(FString((std::string(1013, 'm') + "/M.M").c_str()), TEXT("material"), Path, Error), nullptr);
	EXPECT_EQ(Utf8(Error), "material not found: /Game/" + std::string(1013, 'm') + "/M.M (use list_assets to find the exact path)");
	EXPECT_NE(ResolveAssetByPathOrName<UStaticMesh>(TEXT("sm_boulder"), TEXT("static mesh"), Path, Error), nullptr);
	EXPECT_EQ(Utf8(Path), "/Game/Rocks/SM_Boulder.SM_Boulder");

	// A material directly under /Game loads by its path before any search.
	Load(R"({"assets": [{"path": "/Game/M_Grass", "class": "Material"}]})");
	EXPECT_NE(ResolveAssetByPathOrName<UMaterialInterface>(TEXT("M_Grass"), TEXT("material"), Path, Error), nullptr);
	EXPECT_EQ(Utf8(Path), "/Game/M_Grass.M_Grass");
	EXPECT_EQ(UE::StandIn::GetLoadWarningCount(), 0);
}

TEST(TerrainArguments, IntegersRoundHalfUpAndArraysKeepTheirTexts)
{
	TSharedPtr<FJsonObject> Args;
	FJsonSerializer::Deserialize(
		TJsonReaderFactory<>::Create(TEXT(R"({"a": 2.5, "b": -2.5, "c": 1e300, "d": "7", "e": true, "l": [" x ", "", 3, "y", null], "s": "z"})")), Args);
	EXPECT_EQ(GetIntArg(Args, TEXT("a"), 0), 3);
	EXPECT_EQ(GetIntArg(Args, TEXT("b"), 0), -2);
	EXPECT_EQ(GetIntArg(Args, TEXT("c"), 0), INT32_MAX);
	EXPECT_EQ(GetIntArg(Args, TEXT("d"), 0), 7);
	EXPECT_EQ(GetIntArg(Args, TEXT("missing"), 9), 9);
	EXPECT_EQ(GetIntArg(nullptr, TEXT("a"), 4), 4);
	const TArray<FString> List = GetStringArrayArg(Args, TEXT("l"));
	ASSERT_EQ(List.Num(), 3);
	EXPECT_EQ(Utf8(List[0]), "x");
	EXPECT_EQ(Utf8(List[1]), "3");
	EXPECT_EQ(Utf8(List[2]), "y");
	EXPECT_EQ(GetStringArrayArg(Args, TEXT("s")).Num(), 0);
	EXPECT_EQ(BoundsToJson(FBox())->Values.Num(), 0);
}

TEST_F(TerrainTools, LandscapesResolveBySelectionLabelOrObjectName)
{
	FString Code, Message;
	EXPECT_EQ(ResolveLandscape(World(), TEXT(""), Code, Message), nullptr);
	EXPECT_EQ(Utf8(Code), "no_landscape");
	EXPECT_EQ(Utf8(Message), "There is no Landscape in the level. Create one with create_landscape first.");
	EXPECT_EQ(ResolveLandscape(nullptr, TEXT("x"), Code, Message), nullptr);
	EXPECT_EQ(Utf8(Code), "no_editor");

	Load(ProxiesFixture);
	ALandscapeProxy* Terrain = Proxy("Terrain");
	ALandscapeProxy* Part = Proxy("TerrainPart2");
	EXPECT_EQ(ResolveLandscape(World(), TEXT(""), Code, Message), Terrain);
	EXPECT_EQ(ResolveLandscape(World(), TEXT("terrain"), Code, Message), Terrain);
	EXPECT_EQ(ResolveLandscape(World(), TEXT("Landscape_7"), Code, Message), Terrain);
	EXPECT_EQ(ResolveLandscape(World(), TEXT("landscape_7"), Code, Message), nullptr);
	EXPECT_EQ(Utf8(Code), "not_found");
	EXPECT_EQ(Utf8(Message), "No Landscape matched \"landscape_7\". Use find_actors with class_name Landscape to list them.");
	GEditor->SelectActor(Part, true, false, true);
	EXPECT_EQ(ResolveLandscape(World(), TEXT(""), Code, Message), Part);

	const TArray<ALandscapeProxy*> Proxies = CollectLandscapeProxies(World(), Part);
	EXPECT_EQ(Proxies, (TArray<ALandscapeProxy*>{Terrain, Proxy("TerrainPart1"), Part}));
	EXPECT_EQ(CollectLandscapeProxies(World(), nullptr).Num(), 0);
	// The bounds span all three parts: 14 x 14 quads of 1 m.
	const FBox Bounds = GetLandscapeBounds(World(), Terrain);
	EXPECT_EQ(Bounds.Min, FVector(0, 0, 0));
	EXPECT_EQ(Bounds.Max, FVector(1400, 1400, 0));
	const json Described = json::parse(Utf8(
		[&]
		{
			FString Text;
			FJsonSerializer::Serialize(
				LandscapeToJson(World(), Part).ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
			return Text;
		}()));
	EXPECT_EQ(Described["label"], "TerrainPart2");
	EXPECT_EQ(Described["size_x_m"], 14);
	EXPECT_EQ(Described["material"], "/Game/Env/M_Rock.M_Rock"); // inherited from its Landscape
	EXPECT_EQ(Described["bounds"]["size"], (json{{"x", 1400}, {"y", 1400}, {"z", 0}}));

	Load(R"({"actors": [{"class": "Landscape", "label": "Second", "location": [5000, 0, 0]}]})");
	GEditor->SelectNone(false, true);
	EXPECT_EQ(ResolveLandscape(World(), TEXT(""), Code, Message), nullptr);
	EXPECT_EQ(Utf8(Code), "ambiguous");
	EXPECT_EQ(Utf8(Message), "Several Landscapes are in the level (Terrain, Second). Pass landscape with one of them.");
}

TEST_F(TerrainTools, SetLandscapeMaterialChangesTheWholeLandscapeAsOneUndoStep)
{
	ExpectRefused("set_landscape_material",
		{{"material", "M_Nowhere"}},
		TerrainToolError("not_found", "material not found: M_Nowhere (use list_assets to find the exact path)"));
	ExpectRefused("set_landscape_material", {{"material", " "}}, TerrainToolError("bad_args", "material is empty"));
	ExpectRefused("set_landscape_material", {{"material", std::string(1100, 'm')}}, TerrainToolError("not_found", "material is longer than 1023 characters"));
	ExpectRefused("set_landscape_material", json::object(), TerrainToolError("bad_args", "material is empty"));
	ExpectRefused("set_landscape_material",
		{{"material", "M_Grass"}},
		TerrainToolError("no_landscape", "There is no Landscape in the level. Create one with create_landscape first."));

	Load(ProxiesFixture);
	ALandscapeProxy* Terrain = Proxy("Terrain");
	GEditor->SelectActor(Proxy("TerrainPart1"), true, false, true);
	const json First = UndoableCall("set_landscape_material", {{"material", "/Game/Env/MI_Grass_Wet"}}, "Corvantis Set Landscape Material");
	std::vector<std::string> Keys;
	for (const auto& [Key, Value] : First.items())
		Keys.push_back(Key);
	EXPECT_EQ(Keys, (std::vector<std::string>{"label", "landscape", "material", "previous_material", "ok"}));
	EXPECT_EQ(First["label"], "Terrain");
	EXPECT_EQ(First["landscape"]["label"], "Terrain");
	EXPECT_EQ(First["landscape"]["material"], "/Game/Env/MI_Grass_Wet.MI_Grass_Wet");
	EXPECT_EQ(First["material"], "/Game/Env/MI_Grass_Wet.MI_Grass_Wet");
	EXPECT_EQ(First["previous_material"], "/Game/Env/M_Rock.M_Rock");
	EXPECT_EQ(Terrain->StandInGetMaterialRebuilds(), 1);
	const json Again = Tool("set_landscape_material", {{"material", "MI_Grass_Wet"}, {"landscape", "TERRAIN"}});
	EXPECT_EQ(Again["previous_material"], Again["material"]);
	EXPECT_EQ(Utf8(Proxy("TerrainPart2")->GetLandscapeMaterial()->GetPathName()), "/Game/Env/MI_Grass_Wet.MI_Grass_Wet");

	ExpectRefused(
		"set_landscape_material", {{"material", "Env/T_Grass"}}, TerrainToolError("not_found", "/Game/Env/T_Grass.T_Grass is a Texture2D, not a material"));
	ExpectRefused("set_landscape_material",
		{{"material", "M_Grass"}, {"landscape", "Nope"}},
		TerrainToolError("not_found", "No Landscape matched \"Nope\". Use find_actors with class_name Landscape to list them."));

	UE::StandIn::SetLandscapeMaterialReflected(false);
	ExpectRefused("set_landscape_material",
		{{"material", "M_Grass"}},
		TerrainToolError("unsupported", "This engine version has no LandscapeMaterial property to set; use execute_python."));
	UE::StandIn::SetLandscapeMaterialReflected(true);

	Load(R"({"actors": [{"class": "Landscape", "label": "Second", "location": [5000, 0, 0]}]})");
	GEditor->SelectNone(false, true);
	ExpectRefused("set_landscape_material",
		{{"material", "M_Grass"}},
		TerrainToolError("ambiguous", "Several Landscapes are in the level (Terrain, Second). Pass landscape with one of them."));
	const json Named = UndoableCall("set_landscape_material", {{"material", "M_Grass"}, {"landscape", "second"}}, "Corvantis Set Landscape Material");
	EXPECT_EQ(Named["label"], "Second");
	EXPECT_EQ(Named["previous_material"], "");
}
