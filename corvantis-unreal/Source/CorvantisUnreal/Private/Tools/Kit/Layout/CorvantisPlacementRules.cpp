#include "Tools/Kit/Layout/CorvantisPlacementRules.h"

#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"

#include <cmath>
#include <cstring>

namespace
{
FString ReadString(const TSharedPtr<FJsonObject>& Object, const FString& Key)
{
	FString Value;
	if (Object.IsValid())
	{
		Object->TryGetStringField(Key, Value);
	}
	return Value;
}

const TArray<TSharedPtr<FJsonValue>>* ReadArray(const TSharedPtr<FJsonObject>& Object, const FString& Key)
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	return Object.IsValid() && Object->TryGetArrayField(Key, Array) ? Array : nullptr;
}

TSharedPtr<FJsonObject> AsObject(const TSharedPtr<FJsonValue>& Value)
{
	const TSharedPtr<FJsonObject>* Object = nullptr;
	return Value.IsValid() && Value->TryGetObject(Object) && Object ? *Object : nullptr;
}

FString RuleKey(const FString& Host, const FString& Tier)
{
	return Host + TEXT("|") + Tier;
}

const FKitMesh* FindPiece(const FKitPieceMap& Pieces, const FString& Path)
{
	const FKitMesh* const* Found = Pieces.Find(Path);
	return Found ? *Found : nullptr;
}

bool IsKeptCompanion(const FKitPieceMap& Pieces, const TSet<FString>& DisabledIds, const FString& Host, const FString& Mesh)
{
	const FKitMesh* Piece = FindPiece(Pieces, Mesh);
	return Piece && !IsExcludedByHand(Piece) && !IsRuleDisabled(DisabledIds, Host, Mesh);
}

bool EqualsAny(const FString& Text, std::initializer_list<const TCHAR*> Words)
{
	for (const TCHAR* Word : Words)
	{
		if (Text.Equals(Word, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

// Up to this many pieces a composer finds a piece by comparing addresses rather than hashing one.
constexpr int32 FewComposedPieces = 8;

} // namespace

FKitPieceMap MakeKitPieceMap(const FKit& Kit)
{
	FKitPieceMap Pieces;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (!Pieces.Contains(Mesh.Path))
		{
			Pieces.Add(Mesh.Path, &Mesh);
		}
	}
	return Pieces;
}

void ReadRuleSets(const FKitPieceMap& Pieces, const TSet<FString>& DisabledIds, const TArray<TSharedPtr<FJsonValue>>* HostEntries, const FString& Origin,
	FCompanionRuleMap& Target)
{
	if (!HostEntries)
	{
		return;
	}
	for (const TSharedPtr<FJsonValue>& EntryValue : *HostEntries)
	{
		const TSharedPtr<FJsonObject> Entry = AsObject(EntryValue);
		if (!Entry.IsValid())
		{
			continue;
		}
		const FString Host = ReadString(Entry, TEXT("host"));
		bool bHeuristic = false;
		Entry->TryGetBoolField(TEXT("heuristic"), bHeuristic);
		const FString SetOrigin = bHeuristic ? FString(TEXT("heuristic")) : Origin;
		const FString Key = RuleKey(Host, ReadString(Entry, TEXT("tier")));
		const TArray<TSharedPtr<FJsonValue>>* Sets = ReadArray(Entry, TEXT("sets"));
		if (!Sets)
		{
			continue;
		}
		for (const TSharedPtr<FJsonValue>& SetValue : *Sets)
		{
			const TSharedPtr<FJsonObject> Set = AsObject(SetValue);
			if (!Set.IsValid())
			{
				continue;
			}
			FCompanionRule Rule;
			Rule.Origin = SetOrigin;
			Set->TryGetNumberField(TEXT("p"), Rule.P);
			const TArray<TSharedPtr<FJsonValue>>* Items = ReadArray(Set, TEXT("items"));
			for (int32 Index = 0; Items && Index < Items->Num(); ++Index)
			{
				const TSharedPtr<FJsonObject> Item = AsObject((*Items)[Index]);
				const FString Mesh = ReadString(Item, TEXT("mesh"));
				if (!Item.IsValid() || !IsKeptCompanion(Pieces, DisabledIds, Host, Mesh))
				{
					continue;
				}
				FVector Location = FVector::ZeroVector;
				FVector Rotation = FVector::ZeroVector;
				FVector Scale(1.0, 1.0, 1.0);
				ReadNumberTriple(Item, TEXT("loc"), Location);
				ReadNumberTriple(Item, TEXT("rot"), Rotation);
				ReadNumberTriple(Item, TEXT("scale"), Scale);
				if (std::abs(Scale.X) <= 0.0001 && std::abs(Scale.Y) <= 0.0001 && std::abs(Scale.Z) <= 0.0001)
				{
					Scale = FVector(1.0, 1.0, 1.0);
				}
				FCompanionPiece& Piece = Rule.Pieces.AddDefaulted_GetRef();
				Piece.Mesh = Mesh;
				Piece.Kind = ReadString(Item, TEXT("kind"));
				Piece.Relative = FTransform(FRotator(Rotation.X, Rotation.Y, Rotation.Z), Location, Scale);
			}
			if (Rule.Pieces.Num() > 0)
			{
				Target.FindOrAdd(Key).Add(MoveTemp(Rule));
			}
		}
	}
}

FCompanionRules BuildCompanionRules(const FKit& Kit)
{
	FCompanionRules Rules;
	const TSet<FString> DisabledIds = ReadDisabledRuleIds(Kit.Placement);
	const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
	const TSharedPtr<FJsonObject> Learned = GetJsonObjectField(Kit.Placement, TEXT("learned"));
	const TSharedPtr<FJsonObject> Overrides = GetJsonObjectField(Kit.Placement, TEXT("overrides"));
	ReadRuleSets(Pieces, DisabledIds, ReadArray(Learned, TEXT("hosts")), TEXT("learned"), Rules.Learned);
	ReadRuleSets(Pieces, DisabledIds, ReadArray(Overrides, TEXT("taught")), TEXT("taught"), Rules.Taught);

	const TArray<TSharedPtr<FJsonValue>>* Companions = ReadArray(Overrides, TEXT("companions"));
	for (int32 Index = 0; Companions && Index < Companions->Num(); ++Index)
	{
		const TSharedPtr<FJsonObject> Entry = AsObject((*Companions)[Index]);
		const FString Host = ReadString(Entry, TEXT("host"));
		const FString Mesh = ReadString(Entry, TEXT("mesh"));
		if (!Entry.IsValid() || !IsKeptCompanion(Pieces, DisabledIds, Host, Mesh))
		{
			continue;
		}
		FVector Offset = FVector::ZeroVector;
		ReadNumberTriple(Entry, TEXT("offset_cm"), Offset);
		double Yaw = 0.0;
		Entry->TryGetNumberField(TEXT("yaw"), Yaw);
		double P = 1.0;
		Entry->TryGetNumberField(TEXT("p"), P);
		FCompanionRule Rule;
		Rule.P = FMath::Clamp(P, 0.0, 1.0);
		Rule.Origin = TEXT("override");
		FCompanionPiece& Piece = Rule.Pieces.AddDefaulted_GetRef();
		Piece.Mesh = Mesh;
		Piece.Kind = ReadString(Entry, TEXT("kind"));
		Piece.Relative = FTransform(FRotator(0.0, Yaw, 0.0), Offset);
		TArray<FString> Tiers = ReadStringArrayField(Entry, TEXT("tiers"));
		if (Tiers.Num() == 0)
		{
			Tiers.Add(TEXT("any"));
		}
		for (const FString& Tier : Tiers)
		{
			Rules.Hand.FindOrAdd(RuleKey(Host, Tier)).Add(Rule);
		}
	}
	return Rules;
}

const TArray<FCompanionRule>* FindRuleByKey(const FCompanionRules& Rules, const FString& Host, const FString& Tier)
{
	for (const FCompanionRuleMap* Map : {&Rules.Taught, &Rules.Learned})
	{
		for (const FString& Key : {RuleKey(Host, Tier), RuleKey(Host, TEXT("any"))})
		{
			if (const TArray<FCompanionRule>* Found = Map->Find(Key))
			{
				return Found;
			}
		}
	}
	return nullptr;
}

bool HasRuleKey(const FCompanionRules& Rules, const FString& Host, const FString& Tier)
{
	return FindRuleByKey(Rules, Host, Tier) || Rules.Hand.Contains(RuleKey(Host, Tier)) || Rules.Hand.Contains(RuleKey(Host, TEXT("any")));
}

FHostCompanionLists FindHostCompanionLists(const FCompanionRules& Rules, const FString& Host, const FString& Tier)
{
	FHostCompanionLists Lists;
	Lists.Sets = FindRuleByKey(Rules, Host, Tier);
	Lists.HandTier = Rules.Hand.Find(RuleKey(Host, Tier));
	// Letter case as the keys ignore it: a rule of host|any is placed once on the storey "any".
	if (!Tier.Equals(TEXT("any"), ESearchCase::IgnoreCase))
	{
		Lists.HandAny = Rules.Hand.Find(RuleKey(Host, TEXT("any")));
	}
	return Lists;
}

void PlaceCompanionsFromLists(const FHostCompanionLists& Lists, const FTransform& HostTransform, FRandomStream& Stream,
	TFunctionRef<void(const FCompanionPiece&, const FTransform&)> Callback)
{
	DrawCompanionsFromLists(Lists, Stream, [&HostTransform, &Callback](const FCompanionPiece& Piece) { Callback(Piece, Piece.Relative * HostTransform); });
}

bool IsSameRotation(const FRotator& A, const FRotator& B)
{
	return std::memcmp(&A.Pitch, &B.Pitch, sizeof(double)) == 0 && std::memcmp(&A.Yaw, &B.Yaw, sizeof(double)) == 0 &&
		std::memcmp(&A.Roll, &B.Roll, sizeof(double)) == 0;
}

int32 FCompanionComposer::FindPiece(const FCompanionPiece& Piece)
{
	// A pass places a handful of pieces: their addresses are compared before any is hashed.
	if (Pieces.Num() <= FewComposedPieces)
	{
		for (int32 Number = 0; Number < Pieces.Num(); ++Number)
		{
			if (Pieces[Number].Piece == &Piece)
			{
				return Number;
			}
		}
	}
	else if (const int32* Known = NumberOfPiece.Find(&Piece))
	{
		return *Known;
	}
	const int32 Number = Pieces.Num();
	FPieceFrame& Frame = Pieces.AddDefaulted_GetRef();
	Frame.Piece = &Piece;
	Frame.Rotation = Piece.Relative.GetRotation();
	const FVector Scale = Piece.Relative.GetScale3D();
	Frame.bMirrored = Scale.X < 0.0 || Scale.Y < 0.0 || Scale.Z < 0.0;
	NumberOfPiece.Add(&Piece, Number);
	return Number;
}

FTransform FCompanionComposer::Compose(int32 PieceNumber, const FTransform& Host)
{
	FPieceFrame& Frame = Pieces[PieceNumber];
	const FTransform& Relative = Frame.Piece->Relative;
	const FVector HostScale = Host.GetScale3D();
	if (Frame.bMirrored || HostScale.X < 0.0 || HostScale.Y < 0.0 || HostScale.Z < 0.0)
	{
		// A rotation cannot carry a reflection: the product takes its matrix way.
		return Relative * Host;
	}
	const FRotator Rotation = Host.Rotator();
	if (!bHostQuat || !IsSameRotation(Rotation, HostRotation))
	{
		HostRotation = Rotation;
		HostQuat = Host.GetRotation();
		bHostQuat = true;
	}
	if (!Frame.bProduct || !IsSameRotation(Rotation, Frame.HostRotation))
	{
		Frame.HostRotation = Rotation;
		Frame.Product = (HostQuat * Frame.Rotation).Rotator();
		Frame.bProduct = true;
	}
	const FVector Translation = Relative.GetTranslation();
	const FVector Scale = Relative.GetScale3D();
	const FVector Scaled(Translation.X * HostScale.X, Translation.Y * HostScale.Y, Translation.Z * HostScale.Z);
	return FTransform(
		Frame.Product, HostQuat.RotateVector(Scaled) + Host.GetTranslation(), FVector(Scale.X * HostScale.X, Scale.Y * HostScale.Y, Scale.Z * HostScale.Z));
}

void PlaceCompanionsOfHost(const FCompanionRules& Rules, const FString& Host, const FString& Tier, const FTransform& HostTransform, FRandomStream& Stream,
	TFunctionRef<void(const FCompanionPiece&, const FTransform&)> Callback)
{
	PlaceCompanionsFromLists(FindHostCompanionLists(Rules, Host, Tier), HostTransform, Stream, Callback);
}

TSet<FString> ReadDisabledRuleIds(const TSharedPtr<FJsonObject>& Placement)
{
	TSet<FString> Ids;
	for (const FString& Id : ReadStringArrayField(GetJsonObjectField(Placement, TEXT("overrides")), TEXT("disabled")))
	{
		Ids.Add(Id.ToLower());
	}
	return Ids;
}

bool IsRuleDisabled(const TSet<FString>& DisabledIds, const FString& Host, const FString& Mesh)
{
	const FString HostName = GetMeshNameFromPath(Host).ToLower();
	const FString MeshName = GetMeshNameFromPath(Mesh).ToLower();
	return DisabledIds.Contains(HostName + TEXT(">") + MeshName) || DisabledIds.Contains(HostName + TEXT(">*"));
}

FString GetFacadeFront(const FKit& Kit, const FString& MeshPath)
{
	const FString Hand = ReadString(GetJsonObjectField(Kit.Placement, TEXT("overrides")), TEXT("facade_front"));
	if (!Hand.IsEmpty())
	{
		return Hand;
	}
	const FString Learned = ReadString(GetJsonObjectField(Kit.Placement, TEXT("learned")), TEXT("facade_front"));
	if (!Learned.IsEmpty())
	{
		return Learned;
	}
	const FBox Box = GetMeshBoundsCopy(MeshPath);
	const bool bAlongY = (Box.Max.Y - Box.Min.Y) < (Box.Max.X - Box.Min.X);
	const double Min = bAlongY ? Box.Min.Y : Box.Min.X;
	const double Max = bAlongY ? Box.Max.Y : Box.Max.X;
	return FString(std::abs(Min) >= std::abs(Max) ? TEXT("+") : TEXT("-")) + (bAlongY ? TEXT("Y") : TEXT("X"));
}

TSharedPtr<FJsonObject> GetLearnedTiers(const FKit& Kit)
{
	return GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("learned")), TEXT("tiers"));
}

TMap<FString, int32> ReadStoreyTiers(const FKit& Kit, const FString& Tier)
{
	TMap<FString, int32> Counts;
	const TSharedPtr<FJsonObject> Storey = GetJsonObjectField(GetLearnedTiers(Kit), Tier);
	if (!Storey.IsValid())
	{
		return Counts;
	}
	for (const auto& Pair : Storey->Values)
	{
		double Count = 0.0;
		if (Pair.Value.IsValid() && Pair.Value->Type == EJson::Number && Pair.Value->TryGetNumber(Count))
		{
			Counts.Add(Pair.Key, SaturatingTruncToInt32(std::floor(Count + 0.5)));
		}
	}
	return Counts;
}

EPieceGroup ClassifyPieceGroup(const FKitMesh* Piece)
{
	if (!Piece)
	{
		return EPieceGroup::Other;
	}
	const FString& Family = Piece->Category;
	const FString& Part = Piece->Part;
	if (Family.Equals(TEXT("facade_module"), ESearchCase::IgnoreCase) && EqualsAny(Part, {TEXT("wall"), TEXT("window"), TEXT("door"), TEXT("corner")}))
	{
		return EPieceGroup::FacadeModule;
	}
	if ((Family.Equals(TEXT("road_piece"), ESearchCase::IgnoreCase) && EqualsAny(Part, {TEXT("sidewalk"), TEXT("curb")})) ||
		Family.Equals(TEXT("ground"), ESearchCase::IgnoreCase))
	{
		return EPieceGroup::GroundSurface;
	}
	if (Family.Equals(TEXT("prop"), ESearchCase::IgnoreCase) && EqualsAny(Part, {TEXT("street"), TEXT("rooftop")}))
	{
		return EPieceGroup::StreetOrRooftopProp;
	}
	return EPieceGroup::Other;
}

bool IsCompanionCandidate(const FKitMesh* Piece)
{
	if (!Piece || ClassifyPieceGroup(Piece) != EPieceGroup::Other)
	{
		return false;
	}
	const FString& Family = Piece->Category;
	if (Family.Equals(TEXT("facade_module"), ESearchCase::IgnoreCase))
	{
		return Piece->Part.Equals(TEXT("insert"), ESearchCase::IgnoreCase);
	}
	if (EqualsAny(Family,
			{TEXT("road_piece"), TEXT("ground"), TEXT("tree"), TEXT("building"), TEXT("building_part"), TEXT("structure"), TEXT("nature"), TEXT("interior")}))
	{
		return false;
	}
	if (Family.Equals(TEXT("excluded"), ESearchCase::IgnoreCase))
	{
		return EqualsAny(Piece->Part, {TEXT("detail"), TEXT("facade_other"), TEXT("manual")});
	}
	return true;
}

bool IsExcludedByHand(const FKitMesh* Piece)
{
	return Piece && Piece->bRoleFixed && !Piece->bLearned && Piece->Category.Equals(TEXT("excluded"), ESearchCase::IgnoreCase);
}

FString GetMeshNameFromPath(const FString& ObjectPath)
{
	const FString Name = FPackageName::ObjectPathToObjectName(ObjectPath);
	return Name.IsEmpty() ? FPaths::GetBaseFilename(ObjectPath) : Name;
}

FString GetMeshBaseName(const FString& Path)
{
	FString Name = Path;
	int32 Index = INDEX_NONE;
	if (Name.FindLastChar(TEXT('/'), Index))
	{
		Name = Name.Mid(Index + 1);
	}
	if (Name.FindLastChar(TEXT('.'), Index))
	{
		Name = Name.Left(Index);
	}
	return Name;
}

TArray<TSharedPtr<FJsonValue>> MakeNumberTriple(double A, double B, double C)
{
	TArray<TSharedPtr<FJsonValue>> Values;
	for (const double Value : {A, B, C})
	{
		Values.Add(MakeShared<FJsonValueNumber>(std::floor(Value * 10.0 + 0.5) / 10.0));
	}
	return Values;
}

bool ReadNumberTriple(const TSharedPtr<FJsonObject>& Object, const FString& Key, FVector& V)
{
	const TArray<TSharedPtr<FJsonValue>>* Array = ReadArray(Object, Key);
	if (!Array || Array->Num() != 3)
	{
		return false;
	}
	double Numbers[3] = {0.0, 0.0, 0.0};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		if (!(*Array)[Index].IsValid() || (*Array)[Index]->Type != EJson::Number || !(*Array)[Index]->TryGetNumber(Numbers[Index]))
		{
			return false;
		}
	}
	V = FVector(Numbers[0], Numbers[1], Numbers[2]);
	return true;
}

TArray<TSharedPtr<FJsonValue>> MakeStringValueArray(const TArray<FString>& Strings)
{
	TArray<TSharedPtr<FJsonValue>> Values;
	for (const FString& String : Strings)
	{
		Values.Add(MakeShared<FJsonValueString>(String));
	}
	return Values;
}

TArray<FString> ReadStringArrayField(const TSharedPtr<FJsonObject>& Object, const FString& Key)
{
	TArray<FString> Strings;
	if (const TArray<TSharedPtr<FJsonValue>>* Array = ReadArray(Object, Key))
	{
		for (const TSharedPtr<FJsonValue>& Value : *Array)
		{
			FString Text;
			if (Value.IsValid() && Value->Type == EJson::String && Value->TryGetString(Text))
			{
				Strings.Add(Text);
			}
		}
	}
	return Strings;
}

FString GetBuildingName(const FKitMesh& Piece)
{
	return Piece.Category.Equals(TEXT("building_part"), ESearchCase::IgnoreCase) ? Piece.Family : FString();
}
