#include "Tools/Kit/CorvantisKitAnalyzer.h"

#include "Dom/JsonValue.h"
#include "Misc/Paths.h"
#include "Tools/Kit/CorvantisKitRoles.h"

namespace CorvantisKitNames
{
struct FFolderTable
{
	EKitFolderHint Hint;
	TArray<FString> Words;
};

// Tried in this order: a structure word anywhere in the path wins over a props or facade word.
const TArray<FFolderTable>& FolderTables()
{
	static const TArray<FFolderTable> Tables = {
		{EKitFolderHint::Structure,
			{TEXT("stair"),
				TEXT("staircase"),
				TEXT("bridge"),
				TEXT("overpass"),
				TEXT("tunnel"),
				TEXT("track"),
				TEXT("railway"),
				TEXT("platform"),
				TEXT("interior"),
				TEXT("room"),
				TEXT("underground"),
				TEXT("metro"),
				TEXT("subway"),
				TEXT("escalera"),
				TEXT("puente"),
				TEXT("interiores")}},
		{EKitFolderHint::Merged, {TEXT("merged"), TEXT("baked"), TEXT("combined")}},
		{EKitFolderHint::Decal, {TEXT("decal"), TEXT("calcomania")}},
		{EKitFolderHint::Road,
			{TEXT("road"), TEXT("street"), TEXT("sidewalk"), TEXT("pavement"), TEXT("highway"), TEXT("calle"), TEXT("carretera"), TEXT("acera")}},
		{EKitFolderHint::Nature,
			{TEXT("tree"),
				TEXT("foliage"),
				TEXT("vegetation"),
				TEXT("plant"),
				TEXT("nature"),
				TEXT("forest"),
				TEXT("grass"),
				TEXT("arbol"),
				TEXT("vegetacion")}},
		{EKitFolderHint::Props,
			{TEXT("prop"), TEXT("furniture"), TEXT("branding"), TEXT("signage"), TEXT("sign"), TEXT("clutter"), TEXT("dressing"), TEXT("mobiliario")}},
		{EKitFolderHint::Facade, {TEXT("facade"), TEXT("modular"), TEXT("module"), TEXT("wall"), TEXT("fachada"), TEXT("modulo")}},
		{EKitFolderHint::Building, {TEXT("skyscraper"), TEXT("tower"), TEXT("building"), TEXT("bldg"), TEXT("edificio"), TEXT("torre")}},
	};
	return Tables;
}

struct FTierWords
{
	TArray<FString> Base = {TEXT("bottom"), TEXT("base"), TEXT("ground"), TEXT("lower"), TEXT("podium"), TEXT("foot")};
	TArray<FString> Middle = {TEXT("middle"), TEXT("mid"), TEXT("long"), TEXT("body"), TEXT("section"), TEXT("shaft"), TEXT("repeat"), TEXT("side")};
	TArray<FString> Top = {TEXT("top"), TEXT("crown"), TEXT("upper"), TEXT("roof")};
	TArray<FString> Building = {TEXT("skyscraper"), TEXT("tower"), TEXT("building"), TEXT("bldg"), TEXT("highrise"), TEXT("edificio"), TEXT("torre")};
};

const FTierWords& TierWords()
{
	static const FTierWords Words;
	return Words;
}

bool ContainsWord(const FString& Token, const TArray<FString>& Words)
{
	for (const FString& Word : Words)
	{
		if (IsWordOrPlural(Token, Word))
		{
			return true;
		}
	}
	return false;
}

// The engine's path append: exactly one "/" between the folder and the rest.
FString AppendPath(const FString& Folder, const FString& Rest)
{
	return Folder.IsEmpty() ? Rest : FPaths::Combine(Folder, Rest);
}

FString FamilyId(const FKitMesh& Mesh, const FString& Key)
{
	return AppendPath(Mesh.SubFolder, Key);
}

// Counts ignoring case; the first value met wins ties and keeps its letter case.
template <typename T, typename KeyOf>
T MostCommon(const TArray<T>& Values, double& OutShare, KeyOf Key)
{
	OutShare = 0.0;
	if (Values.IsEmpty())
	{
		return T();
	}
	TMap<decltype(Key(Values[0])), int32> Counts;
	int32 Best = 0;
	for (const T& Value : Values)
	{
		Best = FMath::Max(Best, ++Counts.FindOrAdd(Key(Value)));
	}
	int32 BestIndex = 0;
	while (Counts.FindChecked(Key(Values[BestIndex])) != Best)
	{
		++BestIndex;
	}
	OutShare = (double)Best / (double)Values.Num();
	return Values[BestIndex];
}
void FindStacks(FKit& Kit, TArray<TSharedPtr<FJsonValue>>& OutStackable)
{
	const FTierWords& Words = TierWords();
	const TSet<FString>& Modifiers = GetModifierWords();

	// Stack key -> tier -> piece indices; both maps keep the order first met and ignore case.
	TMap<FString, TMap<FString, TArray<int32>>> Stacks;
	for (int32 Index = 0; Index < Kit.Meshes.Num(); ++Index)
	{
		const FKitMesh& Mesh = Kit.Meshes[Index];
		if (Mesh.bRoleFixed)
		{
			continue;
		}
		FString Tier;
		TArray<FString> Rest;
		for (const FString& Token : TokenizeMeshName(Mesh.Name))
		{
			if (ContainsWord(Token, Words.Base))
			{
				Tier = TEXT("base");
			}
			else if (ContainsWord(Token, Words.Middle))
			{
				if (Tier.IsEmpty())
				{
					Tier = TEXT("middle");
				}
			}
			else if (ContainsWord(Token, Words.Top))
			{
				Tier = TEXT("top");
			}
			else if (!(Modifiers.Contains(Token) && !IsDigitToken(Token)))
			{
				Rest.Add(Token);
			}
		}
		if (!Tier.IsEmpty() && !Rest.IsEmpty())
		{
			Stacks.FindOrAdd(AppendPath(Mesh.SubFolder, FString::Join(Rest, TEXT(" ")))).FindOrAdd(Tier).Add(Index);
		}
	}

	for (const auto& Stack : Stacks)
	{
		const TMap<FString, TArray<int32>>& Tiers = Stack.Value;
		if (Tiers.Num() < 2 || !(Tiers.Contains(TEXT("base")) || Tiers.Contains(TEXT("top"))))
		{
			continue;
		}
		TArray<double> Widths;
		TArray<double> Depths;
		for (const auto& Tier : Tiers)
		{
			for (int32 Index : Tier.Value)
			{
				const FVector& Size = Kit.Meshes[Index].Size;
				Widths.Add(FMath::Max(Size.X, Size.Y));
				Depths.Add(FMath::Min(Size.X, Size.Y));
			}
		}
		const bool bNamedBuilding = TokensContainAnyWord(TokenizeMeshName(Stack.Key), Words.Building);
		if (!bNamedBuilding && !(MedianOrDefault(Widths, 0.0) >= 800.0 && MedianOrDefault(Depths, 0.0) >= 300.0))
		{
			continue;
		}
		TSharedPtr<FJsonObject> Building = MakeShared<FJsonObject>();
		Building->SetStringField(TEXT("name"), Stack.Key);
		for (const auto& Tier : Tiers)
		{
			TArray<FString> Names;
			for (int32 Index : Tier.Value)
			{
				FKitMesh& Mesh = Kit.Meshes[Index];
				Mesh.Category = TEXT("building_part");
				Mesh.Part = Tier.Key;
				Mesh.Confidence = 0.8;
				Mesh.Why = FString::Printf(TEXT("the %s of the stackable building %s"), *Tier.Key, *Stack.Key);
				Mesh.Family = Stack.Key;
				Names.Add(Mesh.Name);
			}
			Building->SetArrayField(Tier.Key, MakeNameList(Names, 4));
		}
		if (!Tiers.Contains(TEXT("middle")))
		{
			Building->SetStringField(TEXT("note"), TEXT("no middle piece: the base and top stand one on the other"));
		}
		OutStackable.Add(MakeShared<FJsonValueObject>(Building));
	}
}

} // namespace CorvantisKitNames

TArray<FString> TokenizeMeshName(const FString& Name)
{
	TArray<FString> Tokens;
	FString Current;
	const auto Finish = [&Tokens, &Current]()
	{
		if (!Current.IsEmpty())
		{
			Tokens.Add(LowerCaseName(Current));
			Current.Empty();
		}
	};
	for (int32 Index = 0; Index < Name.Len(); ++Index)
	{
		const TCHAR C = Name[Index];
		if (!FChar::IsAlnum(C))
		{
			Finish();
			continue;
		}
		if (!Current.IsEmpty())
		{
			const TCHAR Before = Name[Index - 1];
			const bool bNextLower = Index + 1 < Name.Len() && FChar::IsLower(Name[Index + 1]);
			const bool bWordStart = FChar::IsUpper(C) && (FChar::IsLower(Before) || (FChar::IsUpper(Before) && bNextLower));
			const bool bDigitEdge = FChar::IsDigit(C) != FChar::IsDigit(Before);
			if (bWordStart || bDigitEdge)
			{
				Finish();
			}
		}
		Current.AppendChar(C);
	}
	Finish();
	return Tokens;
}

bool IsDigitToken(const FString& Token)
{
	return !Token.IsEmpty() && FChar::IsDigit(Token[0]);
}

bool TokensContainAnyWord(const TArray<FString>& Tokens, const TArray<FString>& Words)
{
	for (const FString& Token : Tokens)
	{
		if (CorvantisKitNames::ContainsWord(Token, Words))
		{
			return true;
		}
	}
	return false;
}

const TSet<FString>& GetModifierWords()
{
	static const TSet<FString> Words = {TEXT("sm"),
		TEXT("sk"),
		TEXT("bp"),
		TEXT("s"),
		TEXT("mesh"),
		TEXT("one"),
		TEXT("two"),
		TEXT("three"),
		TEXT("third"),
		TEXT("thirds"),
		TEXT("half"),
		TEXT("quarter"),
		TEXT("cap"),
		TEXT("caps"),
		TEXT("end"),
		TEXT("diag"),
		TEXT("diagonal"),
		TEXT("inset"),
		TEXT("double"),
		TEXT("single"),
		TEXT("small"),
		TEXT("large"),
		TEXT("big"),
		TEXT("short"),
		TEXT("left"),
		TEXT("right"),
		TEXT("l"),
		TEXT("r"),
		TEXT("a"),
		TEXT("b"),
		TEXT("c"),
		TEXT("d"),
		TEXT("e"),
		TEXT("f"),
		TEXT("open"),
		TEXT("closed"),
		TEXT("alt"),
		TEXT("var"),
		TEXT("variant"),
		TEXT("v"),
		TEXT("lod"),
		TEXT("new"),
		TEXT("old"),
		TEXT("copy"),
		TEXT("version")};
	return Words;
}

FString MakeFamilyKey(const FString& Name)
{
	const TSet<FString>& Modifiers = GetModifierWords();
	TArray<FString> Kept;
	for (const FString& Token : TokenizeMeshName(Name))
	{
		if (!IsDigitToken(Token) && !Modifiers.Contains(Token))
		{
			Kept.Add(Token);
		}
	}
	// Trailing letters number the variants (building-type-a ... -u), whether or not a letter is also a
	// modifier word; a name that is nothing but one letter keeps it.
	while (Kept.Num() > 1 && Kept.Last().Len() == 1 && FChar::IsAlpha(Kept.Last()[0]))
	{
		Kept.Pop();
	}
	return Kept.IsEmpty() ? LowerCaseName(Name) : FString::Join(Kept, TEXT(" "));
}

EKitFolderHint ClassifyFolderWords(const FString& FolderPath)
{
	const TArray<FString> Tokens = TokenizeMeshName(FolderPath);
	for (const CorvantisKitNames::FFolderTable& Table : CorvantisKitNames::FolderTables())
	{
		if (TokensContainAnyWord(Tokens, Table.Words))
		{
			return Table.Hint;
		}
	}
	return EKitFolderHint::None;
}

void FindStackableBuildings(FKit& Kit, TArray<TSharedPtr<FJsonValue>>& OutStackable)
{
	CorvantisKitNames::FindStacks(Kit, OutStackable);
}

TArray<FKitFamily> GroupKitFamilies(FKit& Kit)
{
	TArray<FKitFamily> Families;
	TMap<FString, int32> ById;
	for (int32 Index = 0; Index < Kit.Meshes.Num(); ++Index)
	{
		FKitMesh& Mesh = Kit.Meshes[Index];
		if (!Mesh.bRoleFixed && Mesh.Category.Equals(TEXT("building_part"), ESearchCase::IgnoreCase))
		{
			continue;
		}
		const FString Key = MakeFamilyKey(Mesh.Name);
		const FString Id = CorvantisKitNames::FamilyId(Mesh, Key);
		int32* Found = ById.Find(Id);
		if (!Found)
		{
			FKitFamily Family;
			Family.Id = Id;
			Family.SubFolder = Mesh.SubFolder;
			Family.Tokens = TokenizeMeshName(Key);
			Family.FolderHint = ClassifyFolderWords(Mesh.SubFolder);
			Found = &ById.Add(Id, Families.Add(MoveTemp(Family)));
		}
		Families[*Found].Meshes.Add(Index);
		Mesh.Family = Id;
	}
	return Families;
}

double MedianOrDefault(const TArray<double>& Values, double Default)
{
	if (Values.IsEmpty())
	{
		return Default;
	}
	TArray<double> Sorted = Values;
	Sorted.Sort();
	return Sorted[Sorted.Num() / 2];
}

FString MostCommonString(const TArray<FString>& Values, double& OutShare)
{
	return CorvantisKitNames::MostCommon(Values, OutShare, [](const FString& Value) { return Value; });
}

EKitShape MostCommonShape(const TArray<EKitShape>& Values, double& OutShare)
{
	return CorvantisKitNames::MostCommon(Values, OutShare, [](EKitShape Value) { return (int32)Value; });
}

TArray<TSharedPtr<FJsonValue>> MakeNameList(const TArray<FString>& Names, int32 Max)
{
	TArray<TSharedPtr<FJsonValue>> List;
	for (int32 Index = 0; Index < Names.Num() && Index < Max; ++Index)
	{
		List.Add(MakeShared<FJsonValueString>(Names[Index]));
	}
	if (Names.Num() > Max)
	{
		List.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("... %d more"), Names.Num() - FMath::Max(Max, 0))));
	}
	return List;
}
