// The kit analyzer on kits named and sized the way openly licensed city kits are: authored in tiles,
// pieces named "wall-a-window" or "road-dirt-straight", lettered variants, vehicles, junction tiles.
#include "KitTestSupport.h"

#include "Dom/JsonValue.h"
#include "Tools/Kit/CorvantisKitAnalyzer.h"
#include "Tools/Kit/CorvantisKitManifest.h"
#include "Tools/Kit/Build/CorvantisForestBuilder.h"
#include "Tools/Kit/Build/CorvantisRoomBuilder.h"

#include <fstream>
#include <map>

using namespace KitTest;

namespace
{
// The CORVANTIS_REAL_KITS macro must expand to the folder of the fixtures, without a closing
// slash. A file that cannot be opened leaves the stream empty, and the parse then throws, so a
// wrong path stops the test instead of passing as an empty kit.
json ReadFixture(const char* Name)
{
	std::ifstream In(std::string(CORVANTIS_REAL_KITS) + "/" + Name);
	return json::parse(In);
}

// The kit as the scan leaves it: each piece at the import scale, with its first role from its name.
FKit ScanAt(const std::vector<std::tuple<std::string, double, double, double>>& Pieces, double Scale = 1.0)
{
	FKit Kit;
	Kit.Name = TEXT("Kit");
	for (const auto& [Name, X, Y, Z] : Pieces)
	{
		// Scale multiplies all three sizes, as a uniform import scale does: a wall of 100 x 10 x
		// 100 at 3 becomes 300 x 30 x 300.
		Kit.Meshes.Add(MakeMesh({Name.c_str(), X * Scale, Y * Scale, Z * Scale}));
		// The guess runs on the element already stored in the array, so the role lands in the kit
		// and not on a temporary.
		Kit.Meshes.Last().GuessRoleFromWords();
	}
	// Set by hand because no scan runs here; it has to agree with the meshes added above.
	Kit.StaticMeshCount = Kit.Meshes.Num();
	return Kit;
}

// Flattens the families into one list, each piece being an array of name, x, y and z. File order
// is kept, and tests that compare ordered lists or expect the first of equal pieces lean on it.
// The expected roles and family names stay behind, so the analysis cannot see the answers.
FKit ScanFixture(const json& Fixture, double Scale)
{
	std::vector<std::tuple<std::string, double, double, double>> Pieces;
	for (const json& Family : Fixture["families"])
		for (const json& P : Family["pieces"])
			Pieces.emplace_back(P[0].get<std::string>(), P[1].get<double>(), P[2].get<double>(), P[3].get<double>());
	return ScanAt(Pieces, Scale);
}

// Works on the caller's kit in place: the tests read the Kind of the kit and the Role, Why and
// Family of its meshes afterwards, so this has to run before those checks. The analysis is stored
// before the kind is classified, and the JSON returned is that same stored analysis.
json Analyze(FKit& Kit)
{
	Kit.Analysis = AnalyzeKit(Kit);
	Kit.ClassifyKitKind();
	return ToJson(Kit.Analysis);
}

// Keyed by name, so of two pieces with the same name the later one wins; a fixture needs distinct
// names for each piece to be checked.
std::map<std::string, std::string> RolesByName(const FKit& Kit)
{
	std::map<std::string, std::string> Out;
	for (const FKitMesh& Mesh : Kit.Meshes)
		Out[Utf8(Mesh.Name)] = Role(Mesh);
	return Out;
}

// Returns a reference into the kit's own array, so the kit must outlive it. An unknown name
// records a failure and hands back the first mesh, which lets the remaining checks run; the kit
// must therefore hold at least one mesh.
const FKitMesh& Piece(const FKit& Kit, const char* Name)
{
	for (const FKitMesh& Mesh : Kit.Meshes)
		if (Utf8(Mesh.Name) == Name)
			return Mesh;
	ADD_FAILURE() << "no piece " << Name;
	return Kit.Meshes[0];
}

// The manifest's units warning as the assistant reads it, or as the city panel of an editor in Spanish shows it.
std::string UnitsWarning(const FKit& Kit, bool bSpanish = false)
{
	const json Manifest = ToJson(BuildKitManifest(Kit, false, bSpanish));
	// A manifest without the key gives an empty string, which is how the tests express that no
	// warning is shown.
	return Manifest.value("units_warning", std::string());
}
} // namespace

// The fixtures carry the expected answers: a role per family, an optional "at_tiles" role for the
// plain import, and the storey and module in unscaled centimetres. Each kit is scanned afresh for
// each scale because the analysis writes into it.
TEST(KitRealKits, EveryFamilyOfTwoTileKitsTakesItsRoleAtTileScaleAndAtStoreyScale)
{
	for (const char* File : {"retro-urban.json", "suburban-roads.json"})
	{
		const json Fixture = ReadFixture(File);
		for (double Scale : {1.0, 3.0})
		{
			// The cast keeps the label short: "at scale 3" instead of "at scale 3.000000".
			const std::string Label = std::string(File) + " at scale " + std::to_string((int)Scale);
			FKit Kit = ScanFixture(Fixture, Scale);
			const json Document = Analyze(Kit);
			const std::map<std::string, std::string> Roles = RolesByName(Kit);
			std::map<std::string, std::string> Families;
			for (const FKitMesh& Mesh : Kit.Meshes)
				Families[Utf8(Mesh.Name)] = Utf8(Mesh.Family);
			for (const json& Family : Fixture["families"])
			{
				// At tile scale the facade pieces wait for the right import scale.
				std::string Expected = Family["role"];
				// An explicit "at_tiles" role wins. Otherwise a role that starts with
				// "facade_module:" is expected as "excluded:facade_other" at scale 1, and at scale
				// 3 it stays as written. Other roles have to be the same at both scales.
				if (Scale == 1.0 && Family.contains("at_tiles"))
					Expected = Family["at_tiles"];
				else if (Scale == 1.0 && Expected.rfind("facade_module:", 0) == 0)
					Expected = "excluded:facade_other";
				for (const json& P : Family["pieces"])
				{
					EXPECT_EQ(Roles.at(P[0]), Expected) << Label << ": " << P[0];
					EXPECT_EQ(Families.at(P[0]), Family["family"]) << Label << ": " << P[0];
				}
			}

			// The kit's real storey and module at this scale, within 10 %; at tile scale the warning instead.
			const double Storey = Fixture["storey_cm"].get<double>() * Scale;
			const double Module = Fixture["module_cm"].get<double>() * Scale;
			// Three outcomes: a scaled storey of 150 cm or more must give a full facade set, a
			// smaller one must give the warning, and a fixture storey of 0 skips both. A storey of
			// 100 cm takes the warning at scale 1 and the facade branch, as 300 cm, at scale 3.
			if (Storey >= 150.0)
			{
				// For a storey of 300 cm the tolerance accepts 270 to 330 cm.
				EXPECT_NEAR(Document["storey_cm"].get<double>(), Storey, 0.1 * Storey) << Label;
				EXPECT_NEAR(Document["module_cm"].get<double>(), Module, 0.1 * Module) << Label;
				EXPECT_FALSE(Document["facade"]["corners"].empty()) << Label;
				EXPECT_FALSE(Document["facade"]["roof"].empty()) << Label;
				EXPECT_EQ(Document["facade"]["missing"], json::array()) << Label;
				EXPECT_EQ(UnitsWarning(Kit), "") << Label;
			}
			else if (Storey > 0.0)
			{
				// Zero stands for no storey found. The text below names 100 cm, so a fixture that
				// reaches this branch must have walls of that height.
				EXPECT_EQ(Document["storey_cm"], 0) << Label;
				EXPECT_EQ(UnitsWarning(Kit),
					"The wall pieces are 100 cm tall: the kit looks modelled in tiles. Import it at a uniform scale of 3 for 300 cm storeys.")
					<< Label;
			}
			EXPECT_NE(Utf8(Kit.Kind), "trees_only") << Label;
			EXPECT_NE(Utf8(Kit.Kind), "none") << Label;
			// Fatal, unlike the other checks, because the next line indexes the first purpose.
			ASSERT_FALSE(Document["purposes"].empty()) << Label;
			EXPECT_EQ(Document["purposes"][0]["id"], "city") << Label;
			// A prefix test: the fourth summary line must begin with these words, and what follows
			// them is left open.
			EXPECT_EQ(Document["summary"][3].get<std::string>().rfind("Made for: city", 0), 0u) << Label;
		}
	}
}

// Whole buildings about a metre tall at the plain import are a units problem, as tile-sized walls are.
TEST(KitRealKits, AKitOfWholeBuildingsImportedTooSmallIsWarnedWithTheScaleThatMakesAStorey)
{
	struct FCase
	{
		const char* File;
		double Scale;
		const char* Warning; // empty: none
		const char* SpanishWarning;
	};
	// The scale in the text is 300 divided by the middle building's height, to one decimal: 300 /
	// 100 gives 3, and 300 / 110 = 2.73 gives 2.7. At the larger scales the middle buildings are
	// 1000 and 330 cm tall, so no warning is expected.
	const FCase Cases[] = {
		{"harbour-town.json",
			1.0,
			"The buildings are 100 cm tall (the middle one): too low for a storey, the kit looks modelled in larger units than centimetres. Import it at a "
			"uniform scale of at least 3 (a 300 cm storey for the middle building), more for taller buildings; the city would be tiny otherwise.",
			"Los edificios miden 100 cm de alto (el del medio): demasiado bajos para un piso, el kit parece modelado en unidades mayores que el "
			"cent\u00edmetro. Imp\u00f3rtalo con una escala uniforme de al menos 3 (un piso de 300 cm para el edificio del medio), m\u00e1s para "
			"edificios m\u00e1s altos; si no, la ciudad quedar\u00eda diminuta."},
		{"harbour-town.json", 10.0, "", ""},
		{"suburban-roads.json",
			1.0,
			"The buildings are 110 cm tall (the middle one): too low for a storey, the kit looks modelled in larger units than centimetres. Import it at a "
			"uniform scale of at least 2.7 (a 300 cm storey for the middle building), more for taller buildings; the city would be tiny otherwise.",
			"Los edificios miden 110 cm de alto (el del medio): demasiado bajos para un piso, el kit parece modelado en unidades mayores que el "
			"cent\u00edmetro. Imp\u00f3rtalo con una escala uniforme de al menos 2.7 (un piso de 300 cm para el edificio del medio), m\u00e1s para "
			"edificios m\u00e1s altos; si no, la ciudad quedar\u00eda diminuta."},
		{"suburban-roads.json", 3.0, "", ""},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(std::string(C.File) + " at scale " + std::to_string(C.Scale));
		FKit Kit = ScanFixture(ReadFixture(C.File), C.Scale);
		Analyze(Kit);
		EXPECT_EQ(UnitsWarning(Kit), C.Warning);
		// The same analysed kit is read a second time: the language is chosen when the manifest is
		// built, not during the analysis.
		EXPECT_EQ(UnitsWarning(Kit, true), C.SpanishWarning);
	}
	// The kit's buildings keep their role at either scale, and at the designer's scale they are whole buildings.
	for (double Scale : {1.0, 10.0})
	{
		FKit Kit = ScanFixture(ReadFixture("harbour-town.json"), Scale);
		Analyze(Kit);
		EXPECT_EQ(Utf8(Kit.Kind), "whole_buildings") << Scale;
		for (const FKitMesh& Mesh : Kit.Meshes)
		{
			EXPECT_EQ(Role(Mesh), "building") << Utf8(Mesh.Name) << " at " << Scale;
			// At scale 1 the role alone is pinned; the wording of the reason is checked at scale
			// 10.
			if (Scale == 10.0)
			{
				EXPECT_EQ(Utf8(Mesh.Why), "a whole building") << Utf8(Mesh.Name);
			}
		}
	}
}

TEST(KitRealKits, AKitModelledInTilesIsNamedWithTheScaleThatMakesStoreys)
{
	struct FCase
	{
		double Height;
		const char* Scale;
	};
	// Heights picked so that the scale to a 300 cm storey comes out exact with at most one
	// decimal: 300 / 100 = 3, 300 / 125 = 2.4, 300 / 120 = 2.5.
	for (const FCase& C : {FCase{100, "3"}, FCase{125, "2.4"}, FCase{120, "2.5"}})
	{
		const double H = C.Height;
		// The four wall pieces share the height H, which is what marks a tile kit. The door leaf
		// and the trees have other heights and must not disturb that agreement.
		FKit Kit = ScanAt({{"wall-a", 100, 10, H},
			{"wall-a-window", 100, 10, H},
			{"wall-b-window", 100, 10, H},
			{"wall-a-door", 100, 10, H},
			{"door-a", 40, 4, 70},
			{"tree-large", 100, 100, 200},
			{"tree-small", 60, 60, 150}});
		const json Document = Analyze(Kit);
		// Whole centimetres, as the messages print them; converting the double directly would give
		// "100.000000".
		const std::string Height = std::to_string((int)H);
		EXPECT_EQ(Document["storey_cm"], 0);
		EXPECT_EQ(Document["tile_height_cm"], H);
		EXPECT_EQ(Document["summary"][0],
			"No facade set: the wall pieces are " + Height + " cm tall, a kit modelled in tiles; imported at a uniform scale of " + C.Scale +
				" they make 300 cm storeys.");
		EXPECT_EQ(UnitsWarning(Kit),
			"The wall pieces are " + Height + " cm tall: the kit looks modelled in tiles. Import it at a uniform scale of " + C.Scale + " for 300 cm storeys.");
		EXPECT_EQ(UnitsWarning(Kit, true),
			"Las piezas de pared miden " + Height + " cm de alto: el kit parece modelado en tiles. Imp\u00f3rtalo con una escala uniforme de " + C.Scale +
				" para pisos de 300 cm.");
		EXPECT_EQ(Utf8(Piece(Kit, "wall-a").Why), "the kit looks modelled in tiles (walls " + Height + " cm tall): no storey-tall piece at this import scale");
		// The kit counts as modular although no facade set could be built at this scale. The mixed
		// kit further down, which also has walls and a tree, does not.
		EXPECT_EQ(Utf8(Kit.Kind), "modular");
		EXPECT_EQ(Document["purposes"][0]["id"], "city") << Document["purposes"];
	}

	// Heights that do not agree are no tile kit: the old reason, and no warning.
	FKit Mixed = ScanAt({{"wall-a", 100, 10, 100}, {"wall-a-window", 100, 10, 120}, {"wall-a-door", 100, 10, 140}, {"tree", 100, 100, 200}});
	// Walls of 100, 120 and 140 cm share no tile height, so no import scale can be suggested.
	const json Document = Analyze(Mixed);
	// The key is left out altogether here, unlike storey_cm, which is written as 0 when there is
	// none.
	EXPECT_FALSE(Document.contains("tile_height_cm"));
	EXPECT_EQ(Document["summary"][0], "No facade set: the buildings use whole buildings from the kit or Epic's facades.");
	EXPECT_EQ(Utf8(Piece(Mixed, "wall-a").Why), "no storey-tall wall or window in the kit to build a facade with");
	EXPECT_EQ(UnitsWarning(Mixed), "");
	EXPECT_EQ(Utf8(Mixed.Kind), "trees_only");
}

TEST(KitRealKits, WordsOfRealKits)
{
	struct FCase
	{
		const char* Label;
		std::vector<std::tuple<std::string, double, double, double>> Pieces;
		// Pieces not listed here are context: in the door case "wall-a" and "wall-a-window" help
		// to set the 300 cm storey that the other pieces are judged against, and their own roles
		// go unchecked.
		std::vector<std::pair<const char*, const char*>> Roles; // piece, role after the analysis
	};
	// Sizes are final centimetres, since the scale stays at 1. Many rows pair pieces that share a
	// word but must part ways, such as "road-dirt-straight" and "dirt-pile", or the 450 cm
	// "detail-light-double" and the 75 cm "detail-light-wall".
	const std::vector<FCase> Cases = {
		{"a dirt road is a road, a manhole on it and a dirt pile are still prints",
			{{"road-dirt-straight", 400, 400, 10}, {"road-dirt-bend", 400, 400, 10}, {"road-asphalt-manhole", 100, 100, 2}, {"dirt-pile", 100, 100, 30}},
			{{"road-dirt-straight", "road_piece:lane"},
				{"road-dirt-bend", "road_piece"},
				{"road-asphalt-manhole", "excluded:decal"},
				{"dirt-pile", "excluded:decal"}}},
		{"junction, bend and end tiles are not lanes; a crossing is a marking",
			{{"road-straight", 300, 300, 15},
				{"road-crossroad-line", 300, 300, 15},
				{"road-intersection", 300, 300, 15},
				{"road-junction-t", 300, 300, 15},
				{"road-split", 300, 300, 15},
				{"road-bend", 300, 300, 15},
				{"road-end", 300, 300, 15},
				{"road-driveway", 300, 300, 15},
				{"road-crossing", 300, 300, 15}},
			{{"road-straight", "road_piece:lane"},
				{"road-crossroad-line", "road_piece"},
				{"road-intersection", "road_piece"},
				{"road-junction-t", "road_piece"},
				{"road-split", "road_piece"},
				{"road-bend", "road_piece"},
				{"road-end", "road_piece"},
				{"road-driveway", "road_piece"},
				{"road-crossing", "road_piece:marking"}}},
		{"vehicles are props, a standing light and a highway sign stand on the street",
			{{"truck-grey", 600, 240, 300},
				{"van", 480, 195, 225},
				{"bus", 1200, 255, 330},
				{"taxi", 450, 180, 150},
				{"tractor", 360, 210, 270},
				{"detail-light-double", 90, 30, 450},
				{"detail-light-wall", 60, 45, 75},
				{"sign-highway", 300, 30, 450}},
			{{"truck-grey", "prop"},
				{"van", "prop"},
				{"bus", "prop"},
				{"taxi", "prop"},
				{"tractor", "prop"},
				{"detail-light-double", "prop:street"},
				{"detail-light-wall", "prop"},
				{"sign-highway", "prop:street"}}},
		{"door leaves and window frames sit in the openings; a door taller than the storey is still another height",
			{{"wall-a", 300, 30, 300},
				{"wall-a-window", 300, 30, 300},
				{"wall-a-door", 300, 30, 300},
				{"door-a", 120, 12, 210},
				{"window-frame-a", 180, 15, 180},
				{"wall-a-door-tall", 300, 30, 700}},
			{{"wall-a-door", "facade_module:door"},
				{"door-a", "facade_module:insert"},
				{"window-frame-a", "facade_module:insert"},
				{"wall-a-door-tall", "excluded:facade_other"}}},
		{"poles on a roof belong to the roof",
			{{"roof-metal-poles", 300, 15, 120}, {"detail-pole", 30, 30, 300}},
			{{"roof-metal-poles", "prop:rooftop"}, {"detail-pole", "prop:street"}}},
		{"a flat tile of grass is ground, a clump of grass is nature",
			{{"grass", 300, 300, 15}, {"grass-clump", 50, 50, 30}},
			{{"grass", "ground"}, {"grass-clump", "nature:grass"}}},
	};
	for (const FCase& C : Cases)
	{
		// One kit per case: a role can depend on the neighbours, so walls from one case would
		// otherwise lend their storey to the pieces of another.
		FKit Kit = ScanAt(C.Pieces);
		Analyze(Kit);
		for (const auto& [Name, Expected] : C.Roles)
			EXPECT_EQ(Role(Piece(Kit, Name)), Expected) << C.Label << ": " << Name;
	}

	// Role and reason agree: the highway sign is no facade sign; the door leaf says where it goes.
	FKit Kit = ScanAt({{"sign-highway", 300, 30, 450}, {"wall-a", 300, 30, 300}, {"wall-a-window", 300, 30, 300}, {"door-a", 120, 12, 210}});
	Analyze(Kit);
	EXPECT_EQ(Utf8(Piece(Kit, "sign-highway").Why), "street furniture that stands on its own");
	EXPECT_EQ(Utf8(Piece(Kit, "door-a").Why), "made to sit in an opening of the facade set: 210 cm tall, under the storey (300 cm)");
	// An exact comparison works because 0.75 has an exact binary form.
	EXPECT_EQ(Piece(Kit, "door-a").Confidence, 0.75);
}

TEST(KitRealKits, LetteredVariantsAreOneFamily)
{
	std::vector<std::tuple<std::string, double, double, double>> Houses;
	// From a to u makes 21 names.
	for (char Letter = 'a'; Letter <= 'u'; ++Letter)
		Houses.emplace_back(std::string("building-type-") + Letter, 450, 360, 330);
	// A letter followed by a number must fall into the same family too, which brings the count to
	// 22.
	Houses.emplace_back("building-type-k-02", 450, 360, 330);
	FKit Kit = ScanAt(Houses);
	const json Document = Analyze(Kit);
	for (const FKitMesh& Mesh : Kit.Meshes)
		EXPECT_EQ(Utf8(Mesh.Family), "building type") << Utf8(Mesh.Name);
	// The 22 houses count as a single item to review, because they share one family.
	EXPECT_EQ(Document["review_total"], 1);
	// The list shows the first four names and sums up the rest: 22 - 4 = 18 more.
	EXPECT_EQ(Document["buildings"]["whole"], json::parse(R"([{"family":"building type","count":22,
		"names":["building-type-a","building-type-b","building-type-c","building-type-d","... 18 more"]}])"));

	// Letters inside a name, and a name of one letter, stay.
	EXPECT_EQ(Utf8(MakeFamilyKey(TEXT("wall-k-window"))), "wall k window");
	// The "SM_" prefix goes and the case is lowered, but the lone letter is kept; dropping it as a
	// variant would leave an empty key.
	EXPECT_EQ(Utf8(MakeFamilyKey(TEXT("SM_X"))), "x");
	// A size such as "2x1" is dropped even with no separator before it.
	EXPECT_EQ(Utf8(MakeFamilyKey(TEXT("Door2x1"))), "door");
}

TEST(KitRealKits, NaturePiecesOfTileKitsBecomeSpeciesAndTheirWallsTheRoomsFallback)
{
	// Trees and bushes named "tree-large" or "hedge-a" are strewn by their kind; facade walls, doors
	// and windows stand in for room pieces, and a kit without a floor piece has none to build on.
	struct FCase
	{
		const char* File;
		// An empty list here does not mean no trees: the test then asks for at least one tree of
		// whatever name. An empty Bushes list would be compared as it stands.
		std::vector<std::string> Trees;
		std::vector<std::string> Bushes;
	};
	const FCase Cases[] = {
		{"retro-urban.json", {"tree-large", "tree-small", "tree-pine"}, {"detail-bush-a", "detail-bush-b"}},
		{"suburban-roads.json", {}, {"hedge-a", "hedge-b"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		// Scale 3 makes the walls storey-tall, the same scale at which the family test expects
		// facade modules.
		FKit Kit = ScanFixture(ReadFixture(Case.File), 3.0);
		Analyze(Kit);
		std::vector<std::string> Trees, Bushes;
		for (const FScatterSpecies& One : ReadScatterSpecies(Kit))
		{
			std::string Name = Utf8(One.Mesh);
			// The mesh is an object path such as "/Game/Kit/wall-a.wall-a", and the piece name
			// follows the last dot. Without a dot, rfind gives npos, adding 1 wraps to 0, and the
			// whole string is kept.
			Name = Name.substr(Name.rfind('.') + 1);
			EXPECT_EQ(Utf8(One.Origin), "default") << Name;
			if (Utf8(One.Category) == "tree")
				Trees.push_back(Name);
			else if (Utf8(One.Category) == "bush")
				Bushes.push_back(Name);
		}
		if (!Case.Trees.empty())
			EXPECT_EQ(Trees, Case.Trees);
		else
			EXPECT_FALSE(Trees.empty());
		// Compared in order as well as content, so the species must come out in the order the
		// fixture lists them.
		EXPECT_EQ(Bushes, Case.Bushes);
		// An empty path is the answer for no match; neither category may offer some other piece as
		// a floor.
		EXPECT_EQ(Utf8(FindLargestKitMesh(Kit, TEXT("structure"), TEXT("floor"))), "");
		EXPECT_EQ(Utf8(FindLargestKitMesh(Kit, TEXT("interior"), TEXT("floor"))), "");
	}
	// The widest window of the retro kit, the first of equal size among the walls.
	FKit Retro = ScanFixture(ReadFixture("retro-urban.json"), 3.0);
	Analyze(Retro);
	// The category is in capitals here and in small letters in the next check, and both must
	// match: the lookup ignores case.
	EXPECT_EQ(Utf8(FindLargestKitMesh(Retro, TEXT("FACADE_MODULE"), TEXT("window"))), "/Game/Kit/wall-a-window-wide.wall-a-window-wide");
	EXPECT_EQ(Utf8(FindLargestKitMesh(Retro, TEXT("facade_module"), TEXT("wall"))), "/Game/Kit/wall-a.wall-a");
}
