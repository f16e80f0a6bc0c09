#include "Tools/Kit/Layout/CorvantisSetKitPlacement.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/CorvantisKitFiles.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitTools.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Misc/PackageName.h"

namespace
{
bool IsWord(const FString& Text, const TCHAR* Word)
{
	return Text.Equals(Word, ESearchCase::IgnoreCase);
}

FString ReadWord(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key, const TCHAR* Default)
{
	FString Word;
	if (!Object.IsValid() || !Object->TryGetStringField(Key, Word) || Word.IsEmpty())
	{
		return Default;
	}
	return Word;
}

const FKitMesh* FindPieceByNameOrPath(const FKit& Kit, const FString& NameOrPath)
{
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Mesh.Name.Equals(NameOrPath, ESearchCase::IgnoreCase) || Mesh.Path.Equals(NameOrPath, ESearchCase::IgnoreCase))
		{
			return &Mesh;
		}
	}
	return nullptr;
}

bool IsBuildingOfKit(const FKit& Kit, const FString& Name)
{
	return Kit.Meshes.ContainsByPredicate(
		[&Name](const FKitMesh& Mesh)
		{
			const FString Building = GetBuildingName(Mesh);
			return !Building.IsEmpty() && Building.Equals(Name, ESearchCase::IgnoreCase);
		});
}

TArray<TSharedPtr<FJsonValue>> ReadArrayField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	return Object.IsValid() && Object->TryGetArrayField(Key, Array) && Array ? *Array : TArray<TSharedPtr<FJsonValue>>();
}

bool HoldsAnyRule(const FJsonObject& Overrides)
{
	for (const auto& Pair : Overrides.Values)
	{
		const TSharedPtr<FJsonValue>& Value = Pair.Value;
		const bool bEmpty = !Value.IsValid() || Value->Type == EJson::Null || (Value->Type == EJson::Array && Value->AsArray().Num() == 0) ||
			(Value->Type == EJson::Object && Value->AsObject().IsValid() && Value->AsObject()->Values.Num() == 0) ||
			(Value->Type == EJson::String && Value->AsString().IsEmpty());
		if (!bEmpty)
		{
			return true;
		}
	}
	return false;
}

TSharedRef<FJsonObject> CopyObject(const TSharedPtr<FJsonObject>& Object)
{
	TSharedRef<FJsonObject> Copy = MakeShared<FJsonObject>();
	if (Object.IsValid())
	{
		Copy->Values = Object->Values;
	}
	return Copy;
}

// The first member of a companion or street rule that holds a number that is not finite, either as a
// number or as a text the engine reads as one; empty when there is none. Such a number would be
// stored and printed as "inf", and the profile would no longer read.
FString FindNonFiniteMember(const TSharedPtr<FJsonObject>& Rule, std::initializer_list<const TCHAR*> ReadAsNumbers)
{
	const FString Stored = FindNonFiniteNumber(MakeShared<FJsonValueObject>(Rule), FString());
	if (!Stored.IsEmpty())
	{
		return Stored;
	}
	for (const TCHAR* Key : ReadAsNumbers)
	{
		FString Owner, Member;
		const TSharedPtr<FJsonObject> Holder = FString(Key).Split(TEXT("."), &Owner, &Member) ? GetJsonObjectField(Rule, Owner) : Rule;
		double Value = 0.0;
		if (Holder.IsValid() && Holder->TryGetNumberField(Member.IsEmpty() ? FString(Key) : Member, Value) && !FMath::IsFinite(Value))
		{
			return Key;
		}
	}
	return FString();
}

// One companion of the call: the stored rule, or the reason it is refused.
TSharedPtr<FJsonObject> MakeCompanionRule(
	const FKit& Kit, const TSharedPtr<FJsonObject>& Entry, const FKitMesh*& OutHost, const FKitMesh*& OutMesh, FString& OutWhy)
{
	FString Host, Mesh;
	Entry->TryGetStringField(TEXT("host"), Host);
	Entry->TryGetStringField(TEXT("mesh"), Mesh);
	OutHost = FindPieceByNameOrPath(Kit, Host);
	OutMesh = FindPieceByNameOrPath(Kit, Mesh);
	if (!OutHost || !OutMesh)
	{
		OutWhy = TEXT("host and mesh must be meshes of this kit (names from analyze_kit)");
		return nullptr;
	}
	const FString NotFinite = FindNonFiniteMember(Entry, {TEXT("yaw"), TEXT("p"), TEXT("anchor.gap_cm")});
	if (!NotFinite.IsEmpty())
	{
		OutWhy = NotFiniteError(NotFinite);
		return nullptr;
	}
	const TSharedPtr<FJsonObject> Anchor = GetJsonObjectField(Entry, TEXT("anchor"));
	const EPieceGroup HostGroup = ClassifyPieceGroup(OutHost);
	FString Kind;
	Entry->TryGetStringField(TEXT("kind"), Kind);
	if (Kind.IsEmpty())
	{
		Kind = HostGroup == EPieceGroup::StreetOrRooftopProp                                            ? TEXT("assembly")
			: Anchor.IsValid() && IsWord(ReadWord(Anchor, TEXT("side"), TEXT("front")), TEXT("inside")) ? TEXT("insert")
																										: TEXT("attach");
	}
	if (!IsWord(Kind, TEXT("insert")) && !IsWord(Kind, TEXT("attach")) && !IsWord(Kind, TEXT("assembly")))
	{
		OutWhy = TEXT("kind is insert, attach or assembly");
		return nullptr;
	}

	TSharedPtr<FJsonObject> Rule = MakeShared<FJsonObject>();
	Rule->SetStringField(TEXT("host"), OutHost->Path);
	Rule->SetStringField(TEXT("mesh"), OutMesh->Path);
	Rule->SetStringField(TEXT("kind"), Kind);
	FVector Offset = FVector::ZeroVector;
	if (Anchor.IsValid())
	{
		const FBox HostBox = GetMeshBoundsCopy(OutHost->Path);
		const FBox PieceBox = GetMeshBoundsCopy(OutMesh->Path);
		if (!HostBox.IsValid || !PieceBox.IsValid)
		{
			OutWhy = TEXT("the host or the mesh has no bounds to anchor to");
			return nullptr;
		}
		double Gap = 0.0;
		Anchor->TryGetNumberField(TEXT("gap_cm"), Gap);
		Offset = AnchorToOffset(HostBox,
			PieceBox,
			GetFacadeFront(Kit, OutHost->Path),
			ReadWord(Anchor, TEXT("at"), TEXT("bottom")),
			ReadWord(Anchor, TEXT("side"), TEXT("front")),
			ReadWord(Anchor, TEXT("align"), TEXT("center")),
			Gap);
		Rule->SetObjectField(TEXT("anchor"), Anchor);
	}
	else
	{
		ReadNumberTriple(Entry, TEXT("offset_cm"), Offset);
	}
	Rule->SetArrayField(TEXT("offset_cm"), MakeNumberTriple(Offset.X, Offset.Y, Offset.Z));
	double Yaw = 0.0;
	Entry->TryGetNumberField(TEXT("yaw"), Yaw);
	Rule->SetNumberField(TEXT("yaw"), Yaw);
	double P = 1.0;
	Entry->TryGetNumberField(TEXT("p"), P);
	Rule->SetNumberField(TEXT("p"), FMath::Clamp(P, 0.0, 1.0));
	TArray<FString> Tiers = ReadStringArrayField(Entry, TEXT("tiers"));
	if (Tiers.Num() == 0)
	{
		Tiers = HostGroup == EPieceGroup::FacadeModule ? TArray<FString>{TEXT("ground"), TEXT("upper"), TEXT("top")} : TArray<FString>{TEXT("any")};
	}
	Rule->SetArrayField(TEXT("tiers"), MakeStringValueArray(Tiers));
	return Rule;
}
} // namespace

void AddRejectedItem(TArray<TSharedPtr<FJsonValue>>& Rejected, const FString& Item, const FString& Why)
{
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("item"), Item);
	Entry->SetStringField(TEXT("why"), Why);
	Rejected.Add(MakeShared<FJsonValueObject>(Entry));
}

bool IsSameCompanion(const TSharedPtr<FJsonObject>& Entry, const FKitMesh& Host, const FKitMesh& Mesh)
{
	FString EntryHost, EntryMesh;
	if (Entry.IsValid())
	{
		Entry->TryGetStringField(TEXT("host"), EntryHost);
		Entry->TryGetStringField(TEXT("mesh"), EntryMesh);
	}
	return EntryHost.Equals(Host.Path, ESearchCase::IgnoreCase) && EntryMesh.Equals(Mesh.Path, ESearchCase::IgnoreCase);
}

FVector AnchorToOffset(const FBox& Host, const FBox& Piece, const FString& Front, const FString& At, const FString& Side, const FString& Align, double Gap)
{
	// The depth axis is the facade front's; the lateral axis the other horizontal one.
	const bool bDepthAlongY = Front.EndsWith(TEXT("Y"), ESearchCase::IgnoreCase);
	auto Depth = [bDepthAlongY](const FVector& V) { return bDepthAlongY ? V.Y : V.X; };
	auto Lateral = [bDepthAlongY](const FVector& V) { return bDepthAlongY ? V.X : V.Y; };
	const bool bPositive = !Front.StartsWith(TEXT("-"));
	const FVector HostCenter = Host.GetCenter();
	const FVector PieceCenter = Piece.GetCenter();

	double DepthValue = 0.0;
	if (IsWord(Side, TEXT("inside")))
	{
		DepthValue = Depth(HostCenter) - Depth(PieceCenter);
	}
	else if (IsWord(Side, TEXT("back")) == bPositive)
	{
		// The back of a "+" front, or the front of a "-" one: beyond the host's minimum face.
		DepthValue = Depth(Host.Min) - Depth(Piece.Max) - Gap;
	}
	else
	{
		DepthValue = Depth(Host.Max) - Depth(Piece.Min) + Gap;
	}
	const double LateralValue = IsWord(Align, TEXT("left")) ? Lateral(Host.Min) - Lateral(Piece.Min)
		: IsWord(Align, TEXT("right"))                      ? Lateral(Host.Max) - Lateral(Piece.Max)
															: Lateral(HostCenter) - Lateral(PieceCenter);
	double Vertical = Host.Min.Z - Piece.Min.Z;
	if (IsWord(At, TEXT("top")))
	{
		Vertical = Host.Max.Z - Piece.Max.Z;
	}
	else if (IsWord(At, TEXT("above")))
	{
		Vertical = Host.Max.Z - Piece.Min.Z + Gap;
	}
	else if (IsWord(At, TEXT("below")))
	{
		Vertical = Host.Min.Z - Piece.Max.Z - Gap;
	}
	else if (IsWord(At, TEXT("center")))
	{
		Vertical = HostCenter.Z - PieceCenter.Z;
	}
	return bDepthAlongY ? FVector(LateralValue, DepthValue, Vertical) : FVector(DepthValue, LateralValue, Vertical);
}

bool SetKitPlacement(FKit& Kit, const TSharedPtr<FJsonObject>& Args, const TSharedRef<FJsonObject>& Result, FString& OutError)
{
	int32 Changed = 0;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	const TSharedRef<FJsonObject> Placement = CopyObject(Kit.Placement);
	const TSharedPtr<FJsonObject> OldOverrides = GetJsonObjectField(Placement, TEXT("overrides"));
	const bool bReset = GetBoolArg(Args, TEXT("reset"), false);
	const TSharedRef<FJsonObject> Overrides = CopyObject(bReset ? nullptr : OldOverrides);
	// Dropping an overrides object that held anything is a change, whatever else the call does.
	if (bReset && OldOverrides.IsValid() && OldOverrides->Values.Num() > 0)
	{
		++Changed;
	}

	TArray<TSharedPtr<FJsonValue>> Companions = ReadArrayField(Overrides, TEXT("companions"));
	for (const TSharedPtr<FJsonValue>& Element : ReadArrayField(Args, TEXT("companions")))
	{
		const TSharedPtr<FJsonObject>* ElementObject = nullptr;
		const TSharedPtr<FJsonObject> Entry =
			Element.IsValid() && Element->TryGetObject(ElementObject) && ElementObject && ElementObject->IsValid() ? *ElementObject : MakeShared<FJsonObject>();
		FString Host, Mesh;
		Entry->TryGetStringField(TEXT("host"), Host);
		Entry->TryGetStringField(TEXT("mesh"), Mesh);
		const FKitMesh* HostPiece = nullptr;
		const FKitMesh* MeshPiece = nullptr;
		FString Why;
		const TSharedPtr<FJsonObject> Rule = MakeCompanionRule(Kit, Entry, HostPiece, MeshPiece, Why);
		if (!Rule.IsValid())
		{
			AddRejectedItem(Rejected, Host + TEXT(">") + Mesh, Why);
			continue;
		}
		Companions.RemoveAll(
			[HostPiece, MeshPiece](const TSharedPtr<FJsonValue>& Stored)
			{
				const TSharedPtr<FJsonObject>* StoredObject = nullptr;
				return Stored.IsValid() && Stored->TryGetObject(StoredObject) && StoredObject && IsSameCompanion(*StoredObject, *HostPiece, *MeshPiece);
			});
		Companions.Add(MakeShared<FJsonValueObject>(Rule));
		++Changed;
	}
	Overrides->SetArrayField(TEXT("companions"), Companions);

	const TSharedRef<FJsonObject> Street = CopyObject(GetJsonObjectField(Overrides, TEXT("street")));
	if (const TSharedPtr<FJsonObject> Asked = GetJsonObjectField(Args, TEXT("street")))
	{
		for (const auto& Pair : Asked->Values)
		{
			const FKitMesh* Piece = FindPieceByNameOrPath(Kit, Pair.Key);
			if (!Piece && !IsBuildingOfKit(Kit, Pair.Key))
			{
				AddRejectedItem(Rejected, Pair.Key, TEXT("not a mesh or family of this kit"));
				continue;
			}
			if (!Pair.Value.IsValid() || Pair.Value->Type != EJson::Object)
			{
				AddRejectedItem(Rejected, Pair.Key, TEXT("a street rule is an object: {zone, spacing_cm, at, yaw}"));
				continue;
			}
			const FString NotFinite = FindNonFiniteMember(Pair.Value->AsObject(), {TEXT("spacing_cm"), TEXT("yaw")});
			if (!NotFinite.IsEmpty())
			{
				AddRejectedItem(Rejected, Pair.Key, NotFiniteError(NotFinite));
				continue;
			}
			Street->SetField(Piece ? Piece->Name : Pair.Key, Pair.Value);
			++Changed;
		}
	}
	Overrides->SetObjectField(TEXT("street"), Street);

	TArray<FString> Disabled = ReadStringArrayField(Overrides, TEXT("disabled"));
	for (const FString& Id : GetStringListArg(Args, TEXT("disable")))
	{
		if (!Id.Contains(TEXT(">")) && !Id.StartsWith(TEXT("street:"), ESearchCase::IgnoreCase))
		{
			AddRejectedItem(Rejected, Id, TEXT("a rule id is host>mesh (as get_kit_placement lists it), host>* or street:<mesh>"));
			continue;
		}
		if (!Disabled.ContainsByPredicate([&Id](const FString& Known) { return Known.Equals(Id, ESearchCase::IgnoreCase); }))
		{
			Disabled.Add(Id.ToLower());
		}
		++Changed;
	}
	for (const FString& Id : GetStringListArg(Args, TEXT("enable")))
	{
		Changed += Disabled.RemoveAll([&Id](const FString& Known) { return Known.Equals(Id, ESearchCase::IgnoreCase); });
	}
	Overrides->SetArrayField(TEXT("disabled"), MakeStringValueArray(Disabled));

	FString Front;
	if (Args.IsValid() && Args->TryGetStringField(TEXT("facade_front"), Front))
	{
		if (IsWord(Front, TEXT("+X")) || IsWord(Front, TEXT("-X")) || IsWord(Front, TEXT("+Y")) || IsWord(Front, TEXT("-Y")))
		{
			Overrides->SetStringField(TEXT("facade_front"), Front);
			++Changed;
		}
		else
		{
			AddRejectedItem(Rejected, Front, TEXT("facade_front is +X, -X, +Y or -Y (the facade piece's outward side in its own frame)"));
		}
	}
	// A reset that sets nothing new leaves no overrides object, so a second reset clears nothing.
	if (bReset && !HoldsAnyRule(*Overrides))
	{
		Placement->RemoveField(TEXT("overrides"));
	}
	else
	{
		Placement->SetObjectField(TEXT("overrides"), Overrides);
	}

	TArray<FString> Examples = ReadStringArrayField(Placement, TEXT("examples"));
	for (const FString& Level : GetStringListArg(Args, TEXT("examples")))
	{
		const FString Package = FPackageName::ObjectPathToPackageName(Level);
		if (!Examples.ContainsByPredicate([&Package](const FString& Known) { return Known.Equals(Package, ESearchCase::IgnoreCase); }))
		{
			Examples.Add(Package);
		}
		++Changed;
	}
	for (const FString& Level : GetStringListArg(Args, TEXT("examples_remove")))
	{
		const FString Package = FPackageName::ObjectPathToPackageName(Level);
		Changed += Examples.RemoveAll([&Package](const FString& Known) { return Known.Equals(Package, ESearchCase::IgnoreCase); });
	}
	Placement->SetArrayField(TEXT("examples"), MakeStringValueArray(Examples));
	const int32 ExamplesLeftOut = BoundKitExamples(Placement);
	if (ExamplesLeftOut > 0)
	{
		Result->SetNumberField(TEXT("examples_left_out"), ExamplesLeftOut);
		Result->SetStringField(TEXT("examples_note"),
			FString::Printf(TEXT("A kit keeps at most %d example maps: the last %d given were left out. Unmark some (examples_remove) to mark others."),
				MaxKitExamples,
				ExamplesLeftOut));
	}

	Kit.Placement = Placement;
	// A call that changed nothing writes nothing, and says so rather than "saved".
	if (Changed > 0 && !SaveKitProfile(Kit))
	{
		OutError = TEXT("Could not write the kit profile.");
		return false;
	}
	Result->SetNumberField(TEXT("changed"), Changed);
	if (Rejected.Num() > 0)
	{
		SetCappedListField(*Result, TEXT("rejected"), Rejected);
	}
	Result->SetObjectField(TEXT("overrides"), Overrides);
	Result->SetStringField(TEXT("status"), DescribePlacementStatus(Kit));
	Result->SetStringField(TEXT("next"),
		Changed > 0              ? TEXT("Saved in the kit profile. Regenerate the city (regenerate_pcg) or build it again to see it.")
			: Rejected.Num() > 0 ? TEXT("Nothing was saved: every entry was rejected (see rejected for why).")
								 : TEXT("Nothing was saved: the call changed no rule."));
	return true;
}

FCorvantisToolResult HandleSetKitPlacement(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ResolveKitArgs(Args, Kit, Failure))
	{
		return Failure;
	}
	const FString TooMany =
		FindOverBatchArg(Args, {TEXT("examples"), TEXT("examples_remove"), TEXT("disable"), TEXT("enable"), TEXT("companions"), TEXT("street")});
	if (!TooMany.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, TooMany);
	}
	// Every learn reads the stored examples as names: one too long would stop the editor each time.
	const FString TooLong = FindTooLongNameArg(Args, {TEXT("examples"), TEXT("examples_remove"), TEXT("disable"), TEXT("enable")});
	if (!TooLong.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TooLong);
	}
	FString Error;
	const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
	if (!SetKitPlacement(Kit, Args, Result, Error))
	{
		return MakeToolError(CorvantisToolCode::Failed, Error);
	}
	Result->SetStringField(TEXT("kit"), Kit.Name);
	return MarkToolOk(Result);
}

void RegisterSetKitPlacementTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Anchor;
	Anchor.Add(TEXT("at"),
		EnumProp(TEXT("Height on the host: bottom (default), top, center, above it, below it."),
			{TEXT("bottom"), TEXT("top"), TEXT("center"), TEXT("above"), TEXT("below")}));
	Anchor.Add(TEXT("side"),
		EnumProp(TEXT("front (outside, default), back, or inside the host (a door in its hole)."), {TEXT("front"), TEXT("back"), TEXT("inside")}));
	Anchor.Add(TEXT("align"), EnumProp(TEXT("Along the facade: center (default), left or right end."), {TEXT("center"), TEXT("left"), TEXT("right")}));
	Anchor.Add(TEXT("gap_cm"), NumberProp(TEXT("Distance from the host's face, cm. Default 0.")));
	FToolProperties Companion;
	Companion.Add(TEXT("host"), StringProp(TEXT("The piece it goes with (mesh name), e.g. SM_Window_03.")));
	Companion.Add(TEXT("mesh"), StringProp(TEXT("The piece placed with it, e.g. SM_Balcony_05.")));
	Companion.Add(TEXT("kind"),
		EnumProp(TEXT("insert (inside the host, a door in a hole), attach (on its face), assembly (part of a prop)."),
			{TEXT("insert"), TEXT("attach"), TEXT("assembly")}));
	Companion.Add(TEXT("offset_cm"), NumberArrayProp(TEXT("Its position in the host mesh's own frame (from the host's pivot), in cm. Prefer anchor.")));
	Companion.Add(TEXT("anchor"), ObjectProp(TEXT("Where it goes in words; the offset is computed from both pieces' bounds and the facade's front."), Anchor));
	Companion.Add(TEXT("yaw"), NumberProp(TEXT("Its rotation relative to the host, degrees.")));
	Companion.Add(TEXT("p"), NumberProp(TEXT("On how many of the host's pieces, 0..1. Default 1.")));
	Companion.Add(TEXT("tiers"), StringArrayProp(TEXT("Storeys: ground, upper, top (facade hosts); any for other hosts. Default all.")));
	FToolProperties SetPlacement;
	SetPlacement.Add(TEXT("kit"), StringProp(TEXT("Kit profile name.")));
	SetPlacement.Add(TEXT("folder"), StringProp(TEXT("Or the kit's folder.")));
	SetPlacement.Add(TEXT("companions"), ObjectArrayProp(TEXT("Rules to add or replace (one per host and mesh)."), Companion));
	SetPlacement.Add(TEXT("street"), MapProp(TEXT("{ mesh name or family: { zone: curb|building_line, at: corner|run, spacing_cm, yaw } } for street props.")));
	SetPlacement.Add(TEXT("disable"), StringArrayProp(TEXT("Rule ids to switch off: host>mesh (from get_kit_placement), host>* or street:<mesh>.")));
	SetPlacement.Add(TEXT("enable"), StringArrayProp(TEXT("Rule ids to switch back on.")));
	SetPlacement.Add(TEXT("reset"), BoolProp(TEXT("Clear every rule set by hand first (the learned ones stay).")));
	SetPlacement.Add(TEXT("examples"), StringArrayProp(TEXT("Maps to mark as the kit's examples (always read by learn_kit_layout), package paths.")));
	SetPlacement.Add(TEXT("examples_remove"), StringArrayProp(TEXT("Maps to unmark.")));
	SetPlacement.Add(TEXT("facade_front"),
		EnumProp(
			TEXT("The facade pieces' outward side in their own frame, when the sample shows it reversed."), {TEXT("+X"), TEXT("-X"), TEXT("+Y"), TEXT("-Y")}));
	SetPlacement.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Registry.Add({
		.Name = TEXT("set_kit_placement"),
		.Description = TEXT(
			"Correct where a kit's pieces go when a learned rule is wrong or missing: add a companion rule, change a street prop's rule, or switch a rule off. Only to fix what the user points out or what is clearly wrong in the result; never to remove the kit's rules the user did not ask to remove. Saved in the kit profile; regenerate the city to see it."),
		.Properties = SetPlacement,
		.bLongRunning = true,
		.Handler = &HandleSetKitPlacement,
	});
}
