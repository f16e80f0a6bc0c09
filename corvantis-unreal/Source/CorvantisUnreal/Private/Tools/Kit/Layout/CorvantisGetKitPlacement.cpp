#include "Tools/Kit/Layout/CorvantisGetKitPlacement.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitTools.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Tools/Kit/Layout/CorvantisStreetRules.h"

#include <cmath>

namespace
{
// The filter names one mesh by its asset name or its whole object path, in any case.
bool MatchesPlacementFilter(const FString& Filter, const FString& ObjectPath)
{
	return Filter.IsEmpty() || Filter.Equals(GetMeshNameFromPath(ObjectPath), ESearchCase::IgnoreCase) || Filter.Equals(ObjectPath, ESearchCase::IgnoreCase);
}

TSharedPtr<FJsonValue> MakePlacementItem(const FString& HostName, const FCompanionPiece& Piece)
{
	const FVector Offset = Piece.Relative.GetLocation();
	const FString MeshName = GetMeshNameFromPath(Piece.Mesh);
	TSharedPtr<FJsonObject> Item = MakeShared<FJsonObject>();
	Item->SetStringField(TEXT("mesh"), MeshName);
	Item->SetStringField(TEXT("kind"), Piece.Kind);
	Item->SetArrayField(TEXT("offset_cm"), MakeNumberTriple(Offset.X, Offset.Y, Offset.Z));
	Item->SetNumberField(TEXT("yaw"), std::floor(Piece.Relative.Rotator().Yaw + 0.5));
	Item->SetStringField(TEXT("id"), HostName + TEXT(">") + MeshName);
	return MakeShared<FJsonValueObject>(Item);
}

void AddPlacementCompanions(const FCompanionRuleMap& Rules, const FString& Filter, TArray<TSharedPtr<FJsonValue>>& Out)
{
	for (const auto& Pair : Rules)
	{
		FString Host = Pair.Key;
		FString Tier;
		Pair.Key.Split(TEXT("|"), &Host, &Tier);
		const FString HostName = GetMeshNameFromPath(Host);
		for (const FCompanionRule& Rule : Pair.Value)
		{
			const bool bListed = MatchesPlacementFilter(Filter, Host) ||
				Rule.Pieces.ContainsByPredicate([&Filter](const FCompanionPiece& Piece) { return MatchesPlacementFilter(Filter, Piece.Mesh); });
			if (!bListed)
			{
				continue;
			}
			TArray<TSharedPtr<FJsonValue>> Items;
			for (const FCompanionPiece& Piece : Rule.Pieces)
			{
				Items.Add(MakePlacementItem(HostName, Piece));
			}
			TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("host"), HostName);
			Entry->SetStringField(TEXT("tier"), Tier);
			Entry->SetNumberField(TEXT("p"), Rule.P);
			Entry->SetStringField(TEXT("origin"), Rule.Origin);
			Entry->SetArrayField(TEXT("items"), Items);
			Out.Add(MakeShared<FJsonValueObject>(Entry));
		}
	}
}
} // namespace

TSharedPtr<FJsonObject> GetKitPlacement(const FKit& Kit, const FString& MeshFilter)
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("kit"), Kit.Name);
	Result->SetStringField(TEXT("status"), DescribePlacementStatus(Kit));

	const FString Filter = MeshFilter.TrimStartAndEnd();
	const FCompanionRules Rules = BuildCompanionRules(Kit);
	TArray<TSharedPtr<FJsonValue>> Companions;
	AddPlacementCompanions(Rules.Taught, Filter, Companions);
	AddPlacementCompanions(Rules.Learned, Filter, Companions);
	AddPlacementCompanions(Rules.Hand, Filter, Companions);
	Result->SetArrayField(TEXT("companions"), Companions);

	TArray<TSharedPtr<FJsonValue>> Street;
	for (const FStreetRuleEntry& Entry : ReadStreetRules(Kit))
	{
		if (!Entry.Piece || !MatchesPlacementFilter(Filter, Entry.Piece->Path))
		{
			continue;
		}
		TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("mesh"), GetMeshNameFromPath(Entry.Piece->Path));
		Object->SetStringField(TEXT("kind"), Entry.Rule.Kind);
		Object->SetStringField(TEXT("zone"), Entry.Rule.Zone);
		Object->SetStringField(TEXT("at"), Entry.Rule.bAtCorner ? TEXT("corner") : TEXT("run"));
		Object->SetNumberField(TEXT("spacing_cm"), Entry.Rule.SpacingCm);
		if (Entry.Rule.bDisabled)
		{
			Object->SetBoolField(TEXT("disabled"), true);
		}
		Street.Add(MakeShared<FJsonValueObject>(Object));
	}
	Result->SetArrayField(TEXT("street"), Street);

	if (const TSharedPtr<FJsonObject> Learned = GetJsonObjectField(Kit.Placement, TEXT("learned")))
	{
		for (const TCHAR* Key : {TEXT("explain"), TEXT("suggestions"), TEXT("sources")})
		{
			if (const TSharedPtr<FJsonValue> Value = Learned->TryGetField(Key))
			{
				Result->SetField(Key, Value);
			}
		}
		if (const TSharedPtr<FJsonValue> Tiers = Learned->TryGetField(TEXT("tiers")))
		{
			Result->SetField(TEXT("storey_use"), Tiers);
		}
	}
	if (const TSharedPtr<FJsonObject> Overrides = GetJsonObjectField(Kit.Placement, TEXT("overrides")))
	{
		Result->SetObjectField(TEXT("overrides"), Overrides);
	}
	return Result;
}

FCorvantisToolResult HandleGetKitPlacement(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ResolveKitArgs(Args, Kit, Failure))
	{
		return Failure;
	}
	const TSharedPtr<FJsonObject> Result = GetKitPlacement(Kit, GetStringArg(Args, TEXT("mesh")));
	Result->SetStringField(TEXT("answer"), TEXT("Say in plain words where the pieces go (explain), and name what is set by hand."));
	return MarkToolOk(Result);
}

void RegisterGetKitPlacementTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties GetPlacement;
	GetPlacement.Add(TEXT("kit"), StringProp(TEXT("A saved kit profile name. Empty: the active kit.")));
	GetPlacement.Add(TEXT("folder"), StringProp(TEXT("Or the kit's folder.")));
	GetPlacement.Add(TEXT("mesh"), StringProp(TEXT("Only the rules of this mesh (as host or companion).")));
	GetPlacement.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Registry.Add({
		.Name = TEXT("get_kit_placement"),
		.Description = TEXT(
			"Read only: where each piece of a kit goes, as the city uses it: companion rules (host, storey, pieces with their offset, kind insert|attach|assembly, how often, learned or set by hand, and an id for set_kit_placement), the street furniture rule of each street prop (kind, curb or building line, corner or along the run, spacing), how often each facade piece is used per storey, the plain-words explanation and the suggestions."),
		.Properties = GetPlacement,
		.Hint = ECorvantisToolHint::ReadOnly,
		.Handler = &HandleGetKitPlacement,
	});
}
