#include "Tools/Kit/CorvantisKitRoles.h"

#include "Tools/Kit/CorvantisKitAnalyzer.h"
#include "Dom/JsonValue.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "UObject/Object.h"
#include "UObject/Package.h"

namespace CorvantisKitRoles
{
// The word tables of the first role guess, English and Spanish side by side.
struct FGuessWords
{
	TArray<FString> Rooftop = {TEXT("ac"),
		TEXT("acunit"),
		TEXT("hvac"),
		TEXT("aircon"),
		TEXT("vent"),
		TEXT("antenna"),
		TEXT("antena"),
		TEXT("dish"),
		TEXT("satellite"),
		TEXT("chimney"),
		TEXT("chimenea"),
		TEXT("duct"),
		TEXT("ducting"),
		TEXT("rooftop"),
		TEXT("watertank")};
	TArray<FString> StreetProp = {TEXT("lamp"),
		TEXT("light"),
		TEXT("farola"),
		TEXT("streetlamp"),
		TEXT("streetlight"),
		TEXT("bench"),
		TEXT("banca"),
		TEXT("banco"),
		TEXT("sign"),
		TEXT("letrero"),
		TEXT("hydrant"),
		TEXT("trash"),
		TEXT("basura"),
		TEXT("bin"),
		TEXT("fence"),
		TEXT("valla"),
		TEXT("pole"),
		TEXT("poste"),
		TEXT("bollard"),
		TEXT("mailbox"),
		TEXT("kiosk")};
	TArray<FString> StandsOnStreet = {TEXT("lamp"),
		TEXT("farola"),
		TEXT("streetlamp"),
		TEXT("streetlight"),
		TEXT("bench"),
		TEXT("banca"),
		TEXT("banco"),
		TEXT("hydrant"),
		TEXT("trash"),
		TEXT("basura"),
		TEXT("bin"),
		TEXT("bollard"),
		TEXT("mailbox"),
		TEXT("kiosk"),
		TEXT("pole"),
		TEXT("poste")};
	TArray<FString> SignOrLight = {TEXT("sign"), TEXT("light"), TEXT("letrero")};
	TArray<FString> Light = {TEXT("light")};
	TArray<FString> StreetWords = {TEXT("street"), TEXT("traffic"), TEXT("road"), TEXT("highway"), TEXT("calle")};
	// Poles, fences and lights on a roof belong to the roof, not to the street.
	TArray<FString> OnTheRoof = {TEXT("roof"), TEXT("rooftop")};
	TArray<FString> Tree = {TEXT("tree"),
		TEXT("arbol"),
		TEXT("fir"),
		TEXT("pine"),
		TEXT("pino"),
		TEXT("oak"),
		TEXT("roble"),
		TEXT("poplar"),
		TEXT("birch"),
		TEXT("bush"),
		TEXT("arbusto"),
		TEXT("shrub"),
		TEXT("palm"),
		TEXT("foliage"),
		TEXT("veg"),
		TEXT("vegetation")};
	TArray<FString> Road = {TEXT("road"),
		TEXT("street"),
		TEXT("calle"),
		TEXT("lane"),
		TEXT("carril"),
		TEXT("sidewalk"),
		TEXT("acera"),
		TEXT("curb"),
		TEXT("kerb"),
		TEXT("bordillo"),
		TEXT("crosswalk"),
		TEXT("asphalt"),
		TEXT("pavement"),
		TEXT("marking"),
		TEXT("divider")};
	TArray<FString> Ground = {TEXT("ground"),
		TEXT("floor"),
		TEXT("suelo"),
		TEXT("piso"),
		TEXT("plaza"),
		TEXT("tile"),
		TEXT("paving"),
		TEXT("cobble"),
		TEXT("adoquin"),
		TEXT("baldosa"),
		TEXT("grass")};
	TArray<FString> Decal = {TEXT("decal"), TEXT("calcomania")};
	TArray<FString> Vehicle = {
		TEXT("car"), TEXT("vehicle"), TEXT("coche"), TEXT("auto"), TEXT("prop"), TEXT("truck"), TEXT("van"), TEXT("bus"), TEXT("taxi"), TEXT("tractor")};
	TArray<TPair<FString, TArray<FString>>> FacadeParts = {
		{TEXT("window"), {TEXT("window"), TEXT("ventana"), TEXT("win")}},
		{TEXT("door"), {TEXT("door"), TEXT("puerta"), TEXT("entrance"), TEXT("entrada")}},
		{TEXT("corner"), {TEXT("corner"), TEXT("esquina")}},
		{TEXT("roof"), {TEXT("roof"), TEXT("techo"), TEXT("cornice"), TEXT("cornisa"), TEXT("parapet")}},
		{TEXT("separator"), {TEXT("separator"), TEXT("ledge"), TEXT("slab")}},
		{TEXT("wall"), {TEXT("wall"), TEXT("pared"), TEXT("muro"), TEXT("facade"), TEXT("fachada"), TEXT("panel"), TEXT("column")}},
	};
	TArray<FString> Building = {TEXT("bldg"),
		TEXT("building"),
		TEXT("edificio"),
		TEXT("house"),
		TEXT("warehouse"),
		TEXT("casa"),
		TEXT("tower"),
		TEXT("torre"),
		TEXT("apartment"),
		TEXT("office"),
		TEXT("shop"),
		TEXT("tienda"),
		TEXT("store"),
		TEXT("skyscraper"),
		TEXT("home"),
		TEXT("cabin")};

	// Road piece parts.
	// Pieces a lane generator must not lay mid-block: turns, junctions and ends.
	TArray<FString> RoadNoPart = {TEXT("diag"),
		TEXT("diagonal"),
		TEXT("corner"),
		TEXT("curve"),
		TEXT("roundabout"),
		TEXT("crossroad"),
		TEXT("intersection"),
		TEXT("junction"),
		TEXT("split"),
		TEXT("bend"),
		TEXT("end"),
		TEXT("driveway")};
	TArray<FString> RoadMarking = {TEXT("marking"), TEXT("decal"), TEXT("crosswalk"), TEXT("crossing"), TEXT("zebra"), TEXT("paso")};
	TArray<FString> RoadCurb = {TEXT("curb"), TEXT("kerb"), TEXT("bordillo")};
	TArray<FString> RoadDivider = {TEXT("divider"), TEXT("separator"), TEXT("median"), TEXT("mediana")};
	TArray<FString> RoadSidewalk = {TEXT("sidewalk"), TEXT("acera"), TEXT("pavement"), TEXT("footpath"), TEXT("banqueta"), TEXT("vereda")};
};

// Function-local statics are made once, safely when two threads ask at the same time.
const FGuessWords& GuessWords()
{
	static const FGuessWords Words;
	return Words;
}

// Whole role texts that a user may type for a known role.
const TMap<FString, FString>& RoleAliases()
{
	static const TMap<FString, FString> Aliases = {
		{TEXT("ignore"), TEXT("unknown")},
		{TEXT("exclude"), TEXT("excluded:manual")},
		{TEXT("excluded"), TEXT("excluded:manual")},
		{TEXT("interior"), TEXT("excluded:interior")},
		{TEXT("decal"), TEXT("excluded:decal")},
		{TEXT("architecture"), TEXT("structure")},
		{TEXT("infrastructure"), TEXT("structure")},
		{TEXT("excluded:architecture"), TEXT("structure")},
		{TEXT("station"), TEXT("structure")},
		{TEXT("dressing"), TEXT("prop:dressing")},
		{TEXT("decoration"), TEXT("prop:dressing")},
		{TEXT("rock"), TEXT("nature:rock")},
		{TEXT("bush"), TEXT("nature:bush")},
		{TEXT("grass"), TEXT("nature:grass")},
		{TEXT("furniture"), TEXT("interior:furniture")},
		{TEXT("facade_module:shopfront"), TEXT("facade_module:door")},
		{TEXT("insert"), TEXT("facade_module:insert")},
		{TEXT("attached"), TEXT("prop:attached")},
		{TEXT("prop:assembly"), TEXT("prop:attached")},
	};
	return Aliases;
}

const TSet<FString>& KnownRoleSet()
{
	static const TSet<FString> Known = []
	{
		TSet<FString> Set;
		for (const FString& Role : GetKnownRoles())
		{
			Set.Add(Role);
		}
		return Set;
	}();
	return Known;
}

template <typename TMesh, typename TMeshes>
TArray<TMesh*> MeshesWithRole(TMeshes& Meshes, const FString& Category, const FString& Part)
{
	TArray<TMesh*> Found;
	for (TMesh& Mesh : Meshes)
	{
		if (Mesh.Category.Equals(Category, ESearchCase::IgnoreCase) && (Part.IsEmpty() || Mesh.Part.Equals(Part, ESearchCase::IgnoreCase)))
		{
			Found.Add(&Mesh);
		}
	}
	return Found;
}
} // namespace CorvantisKitRoles

// Builds no text: it runs for every token against every word table of every piece.
bool IsWordOrPlural(const FString& Token, const FString& Word)
{
	const int32 Extra = Token.Len() - Word.Len();
	if (Extra < 0 || Extra > 2 || !Token.StartsWith(Word, ESearchCase::IgnoreCase))
	{
		return false;
	}
	if (Extra == 0)
	{
		return true;
	}
	const TCHAR Last = FChar::ToLower(Token[Token.Len() - 1]);
	if (Extra == 1)
	{
		return Last == TEXT('s');
	}
	return Last == TEXT('s') && FChar::ToLower(Token[Token.Len() - 2]) == TEXT('e');
}

const TArray<FString>& GetKnownRoles()
{
	static const TArray<FString> Roles = {TEXT("facade_module:wall"),
		TEXT("facade_module:window"),
		TEXT("facade_module:door"),
		TEXT("facade_module:corner"),
		TEXT("facade_module:roof"),
		TEXT("facade_module:separator"),
		TEXT("facade_module:insert"),
		TEXT("building"),
		TEXT("road_piece:lane"),
		TEXT("road_piece:sidewalk"),
		TEXT("road_piece:curb"),
		TEXT("road_piece:marking"),
		TEXT("road_piece:divider"),
		TEXT("road_piece"),
		TEXT("prop:street"),
		TEXT("prop:rooftop"),
		TEXT("prop:facade"),
		TEXT("prop:attached"),
		TEXT("prop"),
		TEXT("ground"),
		TEXT("tree"),
		TEXT("building_part:base"),
		TEXT("building_part:middle"),
		TEXT("building_part:top"),
		TEXT("structure"),
		TEXT("structure:track"),
		TEXT("structure:platform"),
		TEXT("structure:edge"),
		TEXT("structure:pillar"),
		TEXT("structure:canopy"),
		TEXT("structure:stair"),
		TEXT("structure:bridge"),
		TEXT("structure:floor"),
		TEXT("structure:wall"),
		TEXT("nature:bush"),
		TEXT("nature:rock"),
		TEXT("nature:grass"),
		TEXT("nature:cover"),
		TEXT("nature:debris"),
		TEXT("interior:floor"),
		TEXT("interior:wall"),
		TEXT("interior:door"),
		TEXT("interior:window"),
		TEXT("interior:ceiling"),
		TEXT("interior:furniture"),
		TEXT("prop:dressing"),
		TEXT("excluded:interior"),
		TEXT("excluded:architecture"),
		TEXT("excluded:decal"),
		TEXT("excluded:environment"),
		TEXT("excluded:detail"),
		TEXT("excluded:manual"),
		TEXT("unknown")};
	return Roles;
}

bool NormalizeRoleName(const FString& RoleText, FString& OutCategory, FString& OutPart)
{
	FString Role = RoleText.TrimStartAndEnd().ToLower();
	Role = Role.Replace(TEXT("facade:"), TEXT("facade_module:")).Replace(TEXT("road:"), TEXT("road_piece:")).Replace(TEXT("building:"), TEXT("building_part:"));
	if (const FString* Alias = CorvantisKitRoles::RoleAliases().Find(Role))
	{
		Role = *Alias;
	}
	if (!CorvantisKitRoles::KnownRoleSet().Contains(Role))
	{
		return false;
	}
	if (!Role.Split(TEXT(":"), &OutCategory, &OutPart))
	{
		OutCategory = Role;
		OutPart.Empty();
	}
	return true;
}

FString LowerCaseName(const FString& Name)
{
	// A fixed rule, not the editor's culture: a Turkish culture would lower "I" to a dotless i and
	// split "Interiors" from "interiors". ASCII and the Latin-1 capitals (Á, É, Ñ, Ü…) are enough for
	// the names kits use.
	FString Lower = Name;
	for (int32 Index = 0; Index < Lower.Len(); ++Index)
	{
		const TCHAR C = Lower[Index];
		if ((C >= TEXT('A') && C <= TEXT('Z')) || (C >= 0xC0 && C <= 0xDE && C != 0xD7))
		{
			Lower[Index] = static_cast<TCHAR>(C + 32);
		}
	}
	return Lower;
}

FNameWords SplitNameWords(const FString& Name)
{
	FNameWords Words;
	Words.Text = LowerCaseName(Name);
	FString Current;
	const auto Finish = [&Words, &Current]()
	{
		if (!Current.IsEmpty())
		{
			Words.Tokens.Add(LowerCaseName(Current));
			Current.Empty();
		}
	};
	for (int32 Index = 0; Index < Name.Len(); ++Index)
	{
		const TCHAR C = Name[Index];
		if (!FChar::IsAlpha(C))
		{
			Finish();
			continue;
		}
		if (FChar::IsUpper(C) && !Current.IsEmpty())
		{
			const TCHAR Last = Current[Current.Len() - 1];
			const bool bNextLower = Index + 1 < Name.Len() && FChar::IsLower(Name[Index + 1]);
			if (FChar::IsLower(Last) || (FChar::IsUpper(Last) && bNextLower))
			{
				Finish();
			}
		}
		Current.AppendChar(C);
	}
	Finish();
	return Words;
}

bool FNameWords::TokensContainWord(const TArray<FString>& Words) const
{
	for (const FString& Word : Words)
	{
		for (const FString& Token : Tokens)
		{
			if (IsWordOrPlural(Token, Word))
			{
				return true;
			}
		}
		if (Word.Len() >= 6 && Text.Contains(Word, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

FString ClassifyRoadPieceWord(const FNameWords& Words, const FVector& Size)
{
	const CorvantisKitRoles::FGuessWords& Table = CorvantisKitRoles::GuessWords();
	if (Words.TokensContainWord(Table.RoadNoPart))
	{
		return FString();
	}
	if (Words.TokensContainWord(Table.RoadMarking))
	{
		return TEXT("marking");
	}
	if (Words.TokensContainWord(Table.RoadCurb))
	{
		return TEXT("curb");
	}
	if (Words.TokensContainWord(Table.RoadDivider))
	{
		return TEXT("divider");
	}
	if (Size.Z > 40.0)
	{
		return FString();
	}
	if (Words.TokensContainWord(Table.RoadSidewalk))
	{
		return TEXT("sidewalk");
	}
	return TEXT("lane");
}

// Here, beside the role texts it makes, rather than among the names and families that read the roles.
FString MakeRoleString(const FString& Category, const FString& Part)
{
	return Part.IsEmpty() ? Category : Category + TEXT(":") + Part;
}

FString FKitMesh::GetRoleText() const
{
	return MakeRoleString(Category, Part);
}

void FKitMesh::GuessRoleFromWords()
{
	const CorvantisKitRoles::FGuessWords& Table = CorvantisKitRoles::GuessWords();
	const FNameWords W = SplitNameWords(Name);
	const double Z = Size.Z;
	const double Short = FMath::Min(Size.X, Size.Y);
	const double Long = FMath::Max(Size.X, Size.Y);

	if (W.TokensContainWord(Table.Rooftop))
	{
		Category = TEXT("prop");
		Part = TEXT("rooftop");
		return;
	}
	if (W.TokensContainWord(Table.StreetProp))
	{
		Category = TEXT("prop");
		if (W.TokensContainWord(Table.OnTheRoof))
		{
			Part = TEXT("rooftop");
			return;
		}
		// A light taller than it is wide stands on its own: a street lamp, not a wall or ceiling light.
		const bool bStandingLight = W.TokensContainWord(Table.Light) && Z > Long;
		const bool bStreetWord =
			W.TokensContainWord(Table.StandsOnStreet) || bStandingLight || (W.TokensContainWord(Table.SignOrLight) && W.TokensContainWord(Table.StreetWords));
		if (Z >= 80.0 && Short >= 5.0 && bStreetWord)
		{
			Part = TEXT("street");
		}
		return;
	}
	if (W.TokensContainWord(Table.Tree))
	{
		Category = TEXT("tree");
		return;
	}
	if (W.TokensContainWord(Table.Road))
	{
		Category = TEXT("road_piece");
		Part = ClassifyRoadPieceWord(W, Size);
		return;
	}
	if (W.TokensContainWord(Table.Ground) && !W.TokensContainWord(Table.Decal) && Z <= 40.0 && Long >= 100.0 && Long <= 1000.0)
	{
		Category = TEXT("ground");
		return;
	}
	if (W.TokensContainWord(Table.Vehicle))
	{
		Category = TEXT("prop");
		return;
	}
	FString FacadePart;
	for (const TPair<FString, TArray<FString>>& Candidate : Table.FacadeParts)
	{
		if (W.TokensContainWord(Candidate.Value))
		{
			FacadePart = Candidate.Key;
			break;
		}
	}
	const bool bLowPart = FacadePart.Equals(TEXT("roof")) || FacadePart.Equals(TEXT("separator"));
	if (!FacadePart.IsEmpty() && (bLowPart || Z >= 100.0))
	{
		Category = TEXT("facade_module");
		Part = FacadePart;
		return;
	}
	if (W.TokensContainWord(Table.Building))
	{
		Category = TEXT("building");
		return;
	}
	if (FacadePart.IsEmpty() && Z >= 200.0 && Z <= 600.0 && Short <= 80.0 && Long >= 100.0 && Long <= 1200.0)
	{
		Category = TEXT("facade_module");
		Part = TEXT("wall");
		return;
	}
	if (FacadePart.IsEmpty() && Z > 600.0 && Short > 300.0)
	{
		Category = TEXT("building");
		return;
	}
	Category = TEXT("unknown");
}

TSharedPtr<FJsonObject> DescribeLayers(const FKit& Kit, const TArray<FKitLayer>& Layers)
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	for (const FKitLayer& Layer : Layers)
	{
		int32 Pieces = 0;
		TArray<TSharedPtr<FJsonValue>> Examples;
		for (const FKitMesh& Mesh : Kit.Meshes)
		{
			if (Layer.Roles.Contains(Mesh.GetRoleText()))
			{
				++Pieces;
				if (Examples.Num() < 3)
				{
					Examples.Add(MakeShared<FJsonValueString>(Mesh.Name));
				}
			}
		}
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetNumberField(TEXT("pieces"), Pieces);
		Entry->SetStringField(TEXT("uses"), Pieces > 0 ? TEXT("kit") : TEXT("epic"));
		if (Pieces > 0)
		{
			Entry->SetArrayField(TEXT("examples"), Examples);
		}
		else
		{
			Entry->SetStringField(TEXT("missing_role"), Layer.MissingRole);
		}
		Result->SetObjectField(Layer.Name, Entry);
	}
	return Result;
}

FString CityGraphRecordPath(const UObject* Graph)
{
	if (!Graph)
	{
		return FString();
	}
	const UPackage* Package = Graph->GetPackage();
	const FString Folder = FPackageName::GetLongPackagePath(Package ? Package->GetName() : FString());
	const FString Segment = FPaths::GetCleanFilename(Folder);
	if (Segment.IsEmpty())
	{
		return FString();
	}
	return FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Norwenthal/Cities"), Segment + TEXT(".json"));
}

TArray<FKitMesh*> FKit::FindMeshesByRole(const FString& InCategory, const FString& InPart)
{
	return CorvantisKitRoles::MeshesWithRole<FKitMesh>(Meshes, InCategory, InPart);
}

TArray<const FKitMesh*> FKit::FindMeshesByRole(const FString& InCategory, const FString& InPart) const
{
	return CorvantisKitRoles::MeshesWithRole<const FKitMesh>(Meshes, InCategory, InPart);
}

void FKit::ClassifyKitKind()
{
	// A kit modelled in tiles is a facade kit whose pieces wait for the right import scale.
	double TileHeight = 0.0;
	const bool bTiles = Analysis.IsValid() && Analysis->TryGetNumberField(TEXT("tile_height_cm"), TileHeight) && TileHeight > 0.0;
	const bool bFacade =
		bTiles || !FindMeshesByRole(TEXT("facade_module"), TEXT("wall")).IsEmpty() || !FindMeshesByRole(TEXT("facade_module"), TEXT("window")).IsEmpty();
	const bool bBuildings = !FindMeshesByRole(TEXT("building"), FString()).IsEmpty();
	const bool bTrees = !FindMeshesByRole(TEXT("tree"), FString()).IsEmpty();
	if (bFacade)
	{
		Kind = bBuildings ? TEXT("mixed") : TEXT("modular");
	}
	else if (bBuildings)
	{
		Kind = TEXT("whole_buildings");
	}
	else
	{
		Kind = bTrees ? TEXT("trees_only") : TEXT("none");
	}
}

TArray<FString> GetKitPurposes(const FKit& Kit)
{
	TArray<FString> Ids;
	const TArray<TSharedPtr<FJsonValue>>* Purposes = nullptr;
	if (!Kit.Analysis.IsValid() || !Kit.Analysis->TryGetArrayField(TEXT("purposes"), Purposes) || !Purposes)
	{
		return Ids;
	}
	for (const TSharedPtr<FJsonValue>& Entry : *Purposes)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FString Id;
		if (Entry.IsValid() && Entry->TryGetObject(Object) && Object && Object->IsValid() && (*Object)->TryGetStringField(TEXT("id"), Id))
		{
			Ids.Add(Id);
		}
	}
	return Ids;
}

double RoundedQuantileOf(const TArray<double>& Numbers, double Q)
{
	if (Numbers.IsEmpty())
	{
		return 0.0;
	}
	TArray<double> Sorted = Numbers;
	Sorted.Sort();
	const double Last = (double)(Sorted.Num() - 1);
	double Position = FMath::FloorToDouble(Last * Q + 0.5);
	// Clamped as a double first: a wild quantile must not overflow the index.
	Position = (Position == Position) ? FMath::Clamp(Position, 0.0, Last) : 0.0;
	return Sorted[(int32)Position];
}

TSharedPtr<FJsonObject> MakeSizeJson(double X, double Y, double Z)
{
	TSharedPtr<FJsonObject> Size = MakeShared<FJsonObject>();
	Size->SetNumberField(TEXT("x"), X);
	Size->SetNumberField(TEXT("y"), Y);
	Size->SetNumberField(TEXT("z"), Z);
	return Size;
}
