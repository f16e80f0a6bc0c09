#include "Tools/City/CorvantisBuildingGrammar.h"

#include "Tools/City/CorvantisGrammarFields.h"
#include "Tools/City/CorvantisGrammarWriting.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/CorvantisKit.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Kit/CorvantisKitTools.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"

#include <algorithm>
#include <cmath>

namespace
{
using FPieces = TArray<const FKitMesh*>;

double WidthOf(const FKitMesh* Piece)
{
	return FMath::Max(Piece->Size.X, Piece->Size.Y);
}

int32 RoundHalfUp(double Value)
{
	return (int32)std::floor(Value + 0.5);
}

// The value at index count / 2 of the values sorted ascending (the upper middle for an even count).
double UpperMedian(TArray<double> Values, double Empty)
{
	if (Values.Num() == 0)
	{
		return Empty;
	}
	Values.StableSort();
	return Values[Values.Num() / 2];
}

// Pieces more than 1.6 storeys tall are left out of the rules (named in SkippedTall); a list whose
// every piece is that tall is kept whole.
FPieces SplitPiecesBySize(const FPieces& Pieces, double StoreyReference, TArray<TSharedPtr<FJsonValue>>& SkippedTall)
{
	FPieces Kept;
	for (const FKitMesh* Piece : Pieces)
	{
		if (StoreyReference > 0.0 && Piece->Size.Z > 1.6 * StoreyReference)
		{
			SkippedTall.Add(MakeShared<FJsonValueString>(Piece->Name));
		}
		else
		{
			Kept.Add(Piece);
		}
	}
	return Kept.Num() > 0 ? Kept : Pieces;
}

double TallestOf(const FPieces& Pieces, double AtLeast)
{
	double Tallest = AtLeast;
	for (const FKitMesh* Piece : Pieces)
	{
		Tallest = FMath::Max(Tallest, Piece->Size.Z);
	}
	return Tallest;
}

bool IsShopFront(const FKitMesh* Piece)
{
	return SplitNameWords(Piece->Name)
		.TokensContainWord({TEXT("shop"), TEXT("shopfront"), TEXT("storefront"), TEXT("store"), TEXT("tienda"), TEXT("escaparate")});
}

int32 WeightOf(const TMap<FString, int32>& Weights, const FKitMesh* Piece)
{
	return Weights.FindRef(LowerCaseName(Piece->Name));
}
} // namespace

FString MakeSymbolList(
	const FPieces& Pieces, const FString& Prefix, bool bScalable, const TMap<FString, int32>* Weights, TArray<TSharedPtr<FJsonValue>>& Modules)
{
	FPieces Ordered = Pieces;
	int32 MaxUses = 0;
	if (Weights && Weights->Num() > 0)
	{
		// Equal weights keep kit order, so one kit always gives one text.
		std::stable_sort(Ordered.GetData(),
			Ordered.GetData() + Ordered.Num(),
			[Weights](const FKitMesh* A, const FKitMesh* B) { return WeightOf(*Weights, A) > WeightOf(*Weights, B); });
		for (const FKitMesh* Piece : Ordered)
		{
			MaxUses = FMath::Max(MaxUses, WeightOf(*Weights, Piece));
		}
	}
	TArray<FString> Entries;
	for (int32 Index = 0; Index < Ordered.Num() && Index < 3; ++Index)
	{
		const FString Symbol = FString::Printf(TEXT("%s%d"), *Prefix, Index + 1);
		Entries.Add(
			MaxUses > 0 ? FString::Printf(TEXT("%s:%d"), *Symbol, FMath::Max(1, RoundHalfUp(9.0 * WeightOf(*Weights, Ordered[Index]) / MaxUses))) : Symbol);
		Modules.Add(MakeShared<FJsonValueObject>(MakeModuleInfo(*Ordered[Index], Symbol, bScalable)));
	}
	if (Entries.Num() == 0)
	{
		return FString();
	}
	if (Entries.Num() == 1)
	{
		// A lone piece is always chosen: its weight says nothing.
		return FString::Printf(TEXT("%s1"), *Prefix);
	}
	return TEXT("{") + FString::Join(Entries, TEXT(", ")) + TEXT("}");
}

FString MergeSymbolChoices(const TArray<FString>& Texts)
{
	TArray<FString> Parts;
	for (const FString& Text : Texts)
	{
		if (!Text.IsEmpty())
		{
			Parts.Add(Text.StartsWith(TEXT("{")) ? Text.Mid(1, Text.Len() - 2) : Text);
		}
	}
	const FString Joined = FString::Join(Parts, TEXT(", "));
	if (Parts.Num() == 1 && !Joined.Contains(TEXT(",")))
	{
		return Joined;
	}
	return TEXT("{") + Joined + TEXT("}");
}

FString BuildStoreyRuleText(const FFacadePieceSets& Sets, int32 Tier, TArray<TSharedPtr<FJsonValue>>& Modules)
{
	const TMap<FString, int32>* Weights = Sets.TierWeights[Tier].Num() > 0 ? &Sets.TierWeights[Tier] : nullptr;
	const FString Windows = MakeSymbolList(Sets.WindowPieces, TEXT("Win"), false, Weights, Modules);
	const FString Corners = MakeSymbolList(Sets.Corners, TEXT("C"), false, nullptr, Modules);
	const FString Filler = MakeSymbolList(Sets.FirstFiller, TEXT("F"), true, nullptr, Modules);
	FString Core;
	if (Tier == 0)
	{
		const FString Shops = MakeSymbolList(Sets.ShopFronts, TEXT("S"), false, Weights, Modules);
		const FString Doors = MakeSymbolList(Sets.Doors, TEXT("D"), false, Weights, Modules);
		const FString Run = MergeSymbolChoices({Shops, Windows});
		const FString Centre = Doors.IsEmpty() ? Shops : Doors;
		Core = Centre.IsEmpty() ? Run + TEXT("*") : FString::Printf(TEXT("%s*, %s, %s*"), *Run, *Centre, *Run);
	}
	else
	{
		const FString Walls = MakeSymbolList(Sets.MainWalls, TEXT("W"), false, Weights, Modules);
		Core = (Windows.Equals(Walls, ESearchCase::IgnoreCase) ? Windows : MergeSymbolChoices({Windows, Walls})) + TEXT("*");
	}
	const FString Ends = Filler.IsEmpty() ? MakeSymbolList(Sets.MainWalls, TEXT("X"), true, nullptr, Modules) : Filler;
	FString Text = FString::Printf(TEXT("%s, %s, %s"), *Ends, *Core, *Ends);
	if (!Corners.IsEmpty())
	{
		Text = FString::Printf(TEXT("%s, %s, %s"), *Corners, *Text, *Corners);
	}
	return Text;
}

bool BuildBuildingGrammar(const FKit& Kit, const FString& WantedName, FString& SgdPath, const TSharedPtr<FJsonObject>& Result, FString& OutMessage)
{
	FPieces Walls = Kit.FindMeshesByRole(TEXT("facade_module"), TEXT("wall"));
	FPieces Windows = Kit.FindMeshesByRole(TEXT("facade_module"), TEXT("window"));
	const FPieces AllDoors = Kit.FindMeshesByRole(TEXT("facade_module"), TEXT("door"));
	const FPieces Corners = Kit.FindMeshesByRole(TEXT("facade_module"), TEXT("corner"));
	const FPieces Roofs = Kit.FindMeshesByRole(TEXT("facade_module"), TEXT("roof"));
	if (Walls.Num() == 0 && Windows.Num() == 0)
	{
		OutMessage = TEXT("The folder has no facade walls or windows to build a grammar from (see classify_assets).");
		return false;
	}
	if (Windows.Num() == 0)
	{
		Windows = Walls;
	}
	if (Walls.Num() == 0)
	{
		Walls = Windows;
	}
	const FString GrammarName = MakeContentName(WantedName, TEXT("Kit"));
	FGrammarWriteContext Context;
	Context.Folder = TEXT("/Game/Norwenthal/Grammar/") + GrammarName;

	TArray<double> Heights;
	for (const FKitMesh* Piece : Walls)
	{
		Heights.Add(Piece->Size.Z);
	}
	for (const FKitMesh* Piece : Windows)
	{
		Heights.Add(Piece->Size.Z);
	}
	const double StoreyReference = UpperMedian(Heights, 300.0);
	TArray<TSharedPtr<FJsonValue>> SkippedTall;
	Walls = SplitPiecesBySize(Walls, StoreyReference, SkippedTall);
	Windows = SplitPiecesBySize(Windows, StoreyReference, SkippedTall);
	const FPieces Doors = SplitPiecesBySize(AllDoors, StoreyReference, SkippedTall);

	const double FloorHeight = TallestOf(Windows, TallestOf(Walls, 100.0));
	const double GroundHeight = TallestOf(Doors, FloorHeight);
	const double RoofHeight = TallestOf(Roofs, 10.0);
	double ModuleWidth = 0.0;
	if (!Kit.Analysis.IsValid() || !Kit.Analysis->TryGetNumberField(TEXT("module_cm"), ModuleWidth) || ModuleWidth <= 0.0)
	{
		TArray<double> Widths;
		for (const FKitMesh* Piece : Walls)
		{
			Widths.Add(WidthOf(Piece));
		}
		ModuleWidth = UpperMedian(Widths, 0.0);
	}
	const auto IsNarrow = [ModuleWidth](const FKitMesh* Piece) { return ModuleWidth > 0.0 && 0.9 * ModuleWidth > WidthOf(Piece); };

	FFacadePieceSets Sets;
	const TCHAR* Tiers[3] = {TEXT("ground"), TEXT("upper"), TEXT("top")};
	for (int32 Tier = 0; Tier < 3; ++Tier)
	{
		for (const auto& Uses : ReadStoreyTiers(Kit, Tiers[Tier]))
		{
			Sets.TierWeights[Tier].Add(LowerCaseName(Uses.Key), Uses.Value);
		}
	}
	FPieces Fillers;
	for (const FKitMesh* Wall : Walls)
	{
		(IsShopFront(Wall) ? Sets.ShopFronts : IsNarrow(Wall) ? Fillers : Sets.MainWalls).Add(Wall);
	}
	for (const FKitMesh* Door : Doors)
	{
		(IsShopFront(Door) ? Sets.ShopFronts : Sets.Doors).Add(Door);
	}
	for (const FKitMesh* Window : Windows)
	{
		(IsNarrow(Window) ? Fillers : Sets.WindowPieces).Add(Window);
	}
	std::stable_sort(Fillers.GetData(), Fillers.GetData() + Fillers.Num(), [](const FKitMesh* A, const FKitMesh* B) { return WidthOf(A) < WidthOf(B); });
	if (Fillers.Num() > 0)
	{
		Sets.FirstFiller.Add(Fillers[0]);
	}
	if (Sets.WindowPieces.Num() == 0)
	{
		Sets.WindowPieces = Sets.MainWalls;
	}
	if (Sets.MainWalls.Num() == 0)
	{
		Sets.MainWalls = Sets.WindowPieces;
	}
	Sets.Corners = Corners;

	const FString Prefix = TEXT("RULE_") + GrammarName;
	// A failed step left its reason in the context; what it wrote stays unsaved.
	const auto Fail = [&OutMessage, &Context]()
	{
		OutMessage = Context.Message;
		return false;
	};
	TArray<TSharedPtr<FJsonValue>> GroundModules, UpperModules;
	const FString GroundText = BuildStoreyRuleText(Sets, 0, GroundModules);
	if (!WriteGrammarRule(Context, Prefix + TEXT("_Ground"), GroundText, GroundModules, TEXT("L1"), GroundHeight))
	{
		return Fail();
	}
	const FString UpperText = BuildStoreyRuleText(Sets, 1, UpperModules);
	if (!WriteGrammarRule(Context, Prefix + TEXT("_Upper"), UpperText, UpperModules, TEXT("L2"), FloorHeight))
	{
		return Fail();
	}
	FString MainGrammar = TEXT("L1, L2*");
	FString TopText;
	if (Sets.TierWeights[2].Num() > 0)
	{
		TArray<TSharedPtr<FJsonValue>> TopModules;
		const FString Text = BuildStoreyRuleText(Sets, 2, TopModules);
		if (!Text.Equals(UpperText, ESearchCase::IgnoreCase))
		{
			if (!WriteGrammarRule(Context, Prefix + TEXT("_Top"), Text, TopModules, TEXT("LT"), FloorHeight))
			{
				return Fail();
			}
			TopText = Text;
			MainGrammar += TEXT(", LT");
		}
	}
	if (Roofs.Num() > 0)
	{
		const FKitMesh* RoofFiller = nullptr;
		for (const FKitMesh* Roof : Roofs)
		{
			if (IsNarrow(Roof) && (!RoofFiller || WidthOf(Roof) < WidthOf(RoofFiller)))
			{
				RoofFiller = Roof;
			}
		}
		// Narrow pieces that lose to the filler are not wide: a kit of narrow roofs repeats them all.
		FPieces WideRoofs;
		for (const FKitMesh* Roof : Roofs)
		{
			if (!IsNarrow(Roof))
			{
				WideRoofs.Add(Roof);
			}
		}
		TArray<TSharedPtr<FJsonValue>> RoofModules;
		FString RoofText;
		if (RoofFiller && WideRoofs.Num() > 0)
		{
			const FString Edge = MakeSymbolList({RoofFiller}, TEXT("RF"), true, nullptr, RoofModules);
			const FString Middle = MakeSymbolList(WideRoofs, TEXT("R"), false, nullptr, RoofModules);
			RoofText = FString::Printf(TEXT("%s, %s*, %s"), *Edge, *Middle, *Edge);
		}
		else
		{
			RoofText = MakeSymbolList(Roofs, TEXT("R"), true, nullptr, RoofModules) + TEXT("*");
		}
		if (!WriteGrammarRule(Context, Prefix + TEXT("_Roof"), RoofText, RoofModules, TEXT("L3"), RoofHeight))
		{
			return Fail();
		}
		MainGrammar += TEXT(", L3");
	}

	TArray<FString> NotSet;
	const double MinimumSize = TopText.IsEmpty() ? GroundHeight : GroundHeight + FloorHeight;
	if (!WriteGrammarDefinition(Context, GrammarName, MainGrammar, MinimumSize, SgdPath, NotSet))
	{
		return Fail();
	}

	Result->SetStringField(TEXT("sgd"), SgdPath);
	if (NotSet.Num() > 0)
	{
		TArray<TSharedPtr<FJsonValue>> Names;
		for (const FString& Name : NotSet)
		{
			Names.Add(MakeShared<FJsonValueString>(Name));
		}
		Result->SetArrayField(TEXT("not_set"), Names);
	}
	Result->SetStringField(TEXT("main_grammar"), MainGrammar);
	Result->SetStringField(TEXT("ground_grammar"), GroundText);
	Result->SetStringField(TEXT("upper_grammar"), UpperText);
	if (!TopText.IsEmpty())
	{
		Result->SetStringField(TEXT("top_grammar"), TopText);
	}
	Result->SetBoolField(TEXT("weighted_by_examples"), Sets.TierWeights[0].Num() > 0 || Sets.TierWeights[1].Num() > 0);
	Result->SetNumberField(TEXT("ground_height_cm"), GroundHeight);
	Result->SetNumberField(TEXT("floor_height_cm"), FloorHeight);
	Result->SetNumberField(TEXT("rules"), Context.Slots.Num());
	Result->SetNumberField(TEXT("walls"), Walls.Num());
	Result->SetNumberField(TEXT("module_cm"), RoundHalfUp(ModuleWidth));
	Result->SetNumberField(TEXT("fillers"), Fillers.Num());
	Result->SetNumberField(TEXT("shop_fronts"), Sets.ShopFronts.Num());
	Result->SetNumberField(TEXT("windows"), Windows.Num());
	Result->SetNumberField(TEXT("doors"), Doors.Num());
	Result->SetNumberField(TEXT("corners"), Corners.Num());
	Result->SetNumberField(TEXT("roofs"), Roofs.Num());
	if (SkippedTall.Num() > 0)
	{
		Result->SetArrayField(TEXT("skipped_tall"), SkippedTall);
	}
	Result->SetStringField(TEXT("created"), FString::Printf(TEXT("Building grammar created: %s (storey %.0f cm)."), *SgdPath, FloorHeight));
	return true;
}

FCorvantisToolResult HandleMakeBuildingGrammar(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ScanOrLoadNamedKit(Args, Kit, TEXT("Pass folder (e.g. /Game/MyKit) or kit."), Failure))
	{
		return Failure;
	}
	FString Message;
	FString Name = GetStringArgCopy(Args, TEXT("name"));
	if (Name.IsEmpty())
	{
		Name = Kit.Name;
	}
	FString SgdPath;
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	if (!BuildBuildingGrammar(Kit, Name, SgdPath, Result, Message))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, Message);
	}
	Result->SetStringField(TEXT("next"), TEXT("Use it: build_pcg_city with assets_folder, or set_pcg_params / Epic's UpdateNode with ShapeGrammarDefinition."));
	return MarkToolOk(Result);
}

void RegisterBuildingGrammarTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Grammar;
	Grammar.Add(TEXT("folder"), StringProp(TEXT("Folder with the modular facade pieces, e.g. /Game/MyKit.")));
	Grammar.Add(TEXT("name"), StringProp(TEXT("Name for the grammar. Default the folder name.")));
	Grammar.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Grammar.Add(TEXT("kit"), StringProp(TEXT("Or a saved kit profile name.")));
	Registry.Add({
		.Name = TEXT("make_building_grammar"),
		.Description = TEXT(
			"Make a building Shape Grammar (rules + SGD data assets in /Game/Norwenthal/Grammar) from a modular facade kit, the way City Sample's buildings are made: ground floor with door, upper floors repeated, optional roof, sizes from the real meshes. Returns the SGD path."),
		.Properties = Grammar,
		.Required = {TEXT("folder")},
		.bLongRunning = true,
		.Handler = &HandleMakeBuildingGrammar,
	});
}
