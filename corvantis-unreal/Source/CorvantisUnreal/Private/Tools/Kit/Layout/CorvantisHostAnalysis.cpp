#include "Tools/Kit/Layout/CorvantisHostAnalysis.h"

#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Misc/PackageName.h"

#include <cmath>

namespace CorvantisHosts
{
struct FCompanionAggregate
{
	FString MeshPath;
	FString Kind;
	FVector LocationSum = FVector::ZeroVector;
	FRotator Rotation;
	FVector Scale = FVector(1.0, 1.0, 1.0);
	int32 Count = 0;
};

struct FHostTierEntry
{
	FString HostPath;
	int32 Tier = 3;
	int32 Seen = 0;
	TMap<FString, int32> SignatureCounts;
	TArray<FString> Sources;
	TArray<TSharedPtr<FJsonValue>> Sets;
};

struct FHostCandidate
{
	int32 Observation = 0;
	EPieceGroup Group = EPieceGroup::Other;
	int32 Tier = 3;
	TSet<FString> Keys;
};

struct FRoleKind
{
	FString Kind;
	EPieceGroup HostGroup = EPieceGroup::Other;
};

struct FExplainCandidate
{
	double Score = 0.0;
	FString Text;
};

int32 KeyStep(double Value)
{
	return SaturatingTruncToInt32(RoundHalfStepsUp(Value / 5.0));
}

FRotator NormalizedRotator(const FTransform& Transform)
{
	const FRotator R = Transform.GetRotation().Rotator();
	return FRotator(FRotator::NormalizeAxis(R.Pitch), FRotator::NormalizeAxis(R.Yaw), FRotator::NormalizeAxis(R.Roll));
}

TSharedPtr<FJsonObject> MakeRuleMemberJson(const FCompanionAggregate& A)
{
	const FVector Mean = A.LocationSum / double(FMath::Max(A.Count, 1));
	TSharedPtr<FJsonObject> Item = MakeShared<FJsonObject>();
	Item->SetStringField(TEXT("mesh"), A.MeshPath);
	Item->SetStringField(TEXT("name"), GetMeshNameFromPath(A.MeshPath));
	Item->SetStringField(TEXT("kind"), A.Kind);
	Item->SetArrayField(TEXT("loc"), MakeNumberTriple(Mean.X, Mean.Y, Mean.Z));
	Item->SetArrayField(TEXT("rot"), MakeNumberTriple(A.Rotation.Pitch, A.Rotation.Yaw, A.Rotation.Roll));
	Item->SetArrayField(TEXT("scale"), MakeNumberTriple(A.Scale.X, A.Scale.Y, A.Scale.Z));
	return Item;
}

// One learning run's working state.
struct FAnalysisRun
{
	const FLayoutThresholds& Thresholds;
	const FKitPieceMap& Pieces;
	TMap<FString, FCompanionAggregate> Aggregates;
	TMap<FString, FRoleKind> RoleKinds;
	TArray<FExplainCandidate> ExplainCandidates;
	int32 RuleCount = 0;

	bool AddHostRuleSet(FHostTierEntry& Entry, const TArray<FString>& Keys, int32 N)
	{
		const double Share = double(N) / double(FMath::Max(Entry.Seen, 1));
		if (N < Thresholds.SetMinimum || Share < Thresholds.ShareMinimum || Entry.Sets.Num() >= 6 || RuleCount >= 300)
		{
			return false;
		}
		const FString TierText = TierName(Entry.Tier);
		TArray<TSharedPtr<FJsonValue>> Items;
		TArray<FString> Descriptions;
		for (int32 Index = 0; Index < Keys.Num() && Items.Num() < 8; ++Index)
		{
			const FCompanionAggregate* A = Aggregates.Find(Entry.HostPath + TEXT("|") + TierText + TEXT("|") + Keys[Index]);
			if (!A)
			{
				continue;
			}
			Items.Add(MakeShared<FJsonValueObject>(MakeRuleMemberJson(*A)));
			const bool bInsert = A->Kind == TEXT("insert");
			Descriptions.Add(FString::Printf(
				TEXT("%s %s"), *GetMeshNameFromPath(A->MeshPath), bInsert ? TEXT("inside") : (A->Kind == TEXT("assembly") ? TEXT("with") : TEXT("on"))));
			if (!RoleKinds.Contains(A->MeshPath) || bInsert)
			{
				const FKitMesh* const* Host = Pieces.Find(Entry.HostPath);
				RoleKinds.Add(A->MeshPath, {A->Kind, Entry.Tier < 3 ? EPieceGroup::FacadeModule : ClassifyPieceGroup(Host ? *Host : nullptr)});
			}
		}
		if (Items.Num() == 0)
		{
			return false;
		}
		TSharedPtr<FJsonObject> Set = MakeShared<FJsonObject>();
		Set->SetNumberField(TEXT("p"), RoundHalfStepsUp(Share * 1000.0) / 1000.0);
		Set->SetNumberField(TEXT("seen"), N);
		Set->SetArrayField(TEXT("items"), Items);
		Entry.Sets.Add(MakeShared<FJsonValueObject>(Set));
		++RuleCount;
		const FString Floor = Entry.Tier < 3 ? FString::Printf(TEXT(" (%s floor)"), *TierText) : FString();
		ExplainCandidates.Add({double(N) * Share,
			FString::Printf(TEXT("%s%s: %s, on %.0f%% of them (%d of %d, %s)."),
				*GetMeshNameFromPath(Entry.HostPath),
				*Floor,
				*FString::Join(Descriptions, TEXT(" + ")),
				Share * 100.0,
				N,
				Entry.Seen,
				*FString::Join(Entry.Sources, TEXT(", ")))});
		return true;
	}
};

const FKitMesh* FindKitPiece(const FKitPieceMap& Pieces, const FString& Path)
{
	const FKitMesh* const* Found = Pieces.Find(Path);
	return Found ? *Found : nullptr;
}

bool IsStrictlyInside(const FBox& Outer, const FVector& P)
{
	return P.X > Outer.Min.X && P.X < Outer.Max.X && P.Y > Outer.Min.Y && P.Y < Outer.Max.Y && P.Z > Outer.Min.Z && P.Z < Outer.Max.Z;
}
} // namespace CorvantisHosts

FLayoutThresholds GetLayoutThresholds(bool bTaught)
{
	FLayoutThresholds Thresholds;
	if (bTaught)
	{
		Thresholds.bTaught = true;
		Thresholds.HostMinimum = 1;
		Thresholds.SetMinimum = 1;
		Thresholds.ShareMinimum = 0.0;
	}
	return Thresholds;
}

FString TierName(int32 Tier)
{
	switch (Tier)
	{
		case 0:
			return TEXT("ground");
		case 1:
			return TEXT("upper");
		case 2:
			return TEXT("top");
		default:
			return TEXT("any");
	}
}

FString MakeTransformKey(const FString& MeshPath, const FTransform& Relative)
{
	using namespace CorvantisHosts;
	const FVector T = Relative.GetTranslation();
	const FRotator R = NormalizedRotator(Relative);
	return FString::Printf(
		TEXT("%s|%d|%d|%d|%d|%d|%d"), *MeshPath, KeyStep(T.X), KeyStep(T.Y), KeyStep(T.Z), KeyStep(R.Pitch), KeyStep(R.Yaw), KeyStep(R.Roll));
}

FHostAnalysis AnalyzeHostsAndCompanions(const TArray<FLayoutObservation>& Observations, const TArray<FExampleSource>& Sources, const FKit& Kit,
	const FLayoutThresholds& Thresholds, double StoreyCm)
{
	using namespace CorvantisHosts;
	FHostAnalysis Out;
	const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
	FAnalysisRun Run{Thresholds, Pieces};

	// Hosts: every piece of a placement group whose mesh has bounds, by its box centre.
	FInstanceGrid Grid;
	FPlacedPointGrid FacadeGrid(StoreyCm);
	TArray<FHostCandidate> Candidates;
	TArray<int32> HostObservations;
	TArray<uint8> HostGroups;
	TArray<FBox> HostBounds;
	for (int32 Index = 0; Index < Observations.Num(); ++Index)
	{
		const FLayoutObservation& O = Observations[Index];
		const EPieceGroup Group = ClassifyPieceGroup(FindKitPiece(Pieces, O.MeshPath));
		if (Group == EPieceGroup::Other)
		{
			continue;
		}
		const FBox Box = GetMeshBoundsCopy(O.MeshPath);
		if (!Box.IsValid)
		{
			continue;
		}
		Grid.Add(O.Transform.TransformPosition(Box.GetCenter()), Candidates.Num());
		FHostCandidate& Candidate = Candidates.AddDefaulted_GetRef();
		Candidate.Observation = Index;
		Candidate.Group = Group;
		HostObservations.Add(Index);
		HostGroups.Add(uint8(Group));
		HostBounds.Add(Box);
		if (Group == EPieceGroup::FacadeModule)
		{
			FacadeGrid.Add(O.Transform.GetTranslation());
		}
	}

	// Storeys of the facade pieces; what the user taught alone is for any storey.
	for (FHostCandidate& Candidate : Candidates)
	{
		const FLayoutObservation& O = Observations[Candidate.Observation];
		const FVector L = O.Transform.GetTranslation();
		const bool bAlone = !FacadeGrid.HasNear(L, -StoreyCm) && !FacadeGrid.HasNear(L, StoreyCm);
		Candidate.Tier = Candidate.Group != EPieceGroup::FacadeModule || (Thresholds.bTaught && bAlone) ? 3 : FacadeGrid.GetStoreyTier(L);
		if (Candidate.Tier < 3)
		{
			Out.StoreyUsage[Candidate.Tier].FindOrAdd(GetMeshNameFromPath(O.MeshPath)) += 1;
		}
	}

	TMap<FString, int32> Totals;
	for (const FLayoutObservation& O : Observations)
	{
		Totals.FindOrAdd(O.MeshPath) += 1;
	}

	// Companions and the host each one touches.
	TMap<FString, int32> Members;
	TMap<FString, TMap<FString, int32>> SetAside;
	for (const FLayoutObservation& Q : Observations)
	{
		const FKitMesh* Piece = FindKitPiece(Pieces, Q.MeshPath);
		if (!IsCompanionCandidate(Piece))
		{
			continue;
		}
		const FBox Box = GetMeshBoundsCopy(Q.MeshPath);
		if (!Box.IsValid)
		{
			continue;
		}
		FTouchSearch Search;
		Search.Observations = &Observations;
		Search.HostObservations = &HostObservations;
		Search.HostGroups = &HostGroups;
		Search.HostBounds = &HostBounds;
		Search.CompanionBounds = Box;
		Search.CompanionCentre = Q.Transform.TransformPosition(Box.GetCenter());
		Grid.ForEachNear(Search.CompanionCentre, Search);
		if (Search.BestHost < 0)
		{
			continue;
		}
		FHostCandidate& Candidate = Candidates[Search.BestHost];
		const FLayoutObservation& H = Observations[Candidate.Observation];
		const FString HostName = GetMeshNameFromPath(H.MeshPath);
		if (IsExcludedByHand(Piece))
		{
			SetAside.FindOrAdd(Q.MeshPath).FindOrAdd(HostName) += 1;
			continue;
		}
		const FTransform R = Q.Transform.GetRelativeTransform(H.Transform);
		const FBox B = Box.TransformBy(R);
		const FBox& HostBox = HostBounds[Search.BestHost];
		FString Kind = TEXT("assembly");
		if (Candidate.Group != EPieceGroup::StreetOrRooftopProp)
		{
			const FBox Grown(HostBox.Min - FVector(3.0, 3.0, 3.0), HostBox.Max + FVector(3.0, 3.0, 3.0));
			Kind = IsStrictlyInside(Grown, B.Min) && IsStrictlyInside(Grown, B.Max) ? TEXT("insert") : TEXT("attach");
		}
		if (Kind == TEXT("attach") && Candidate.Group == EPieceGroup::FacadeModule)
		{
			const FVector P = ToPieceFrame(H.Transform, Search.CompanionCentre);
			const FVector Size = HostBox.GetSize();
			const FVector Centre = HostBox.GetCenter();
			const bool bY = Size.Y < Size.X;
			const bool bPlus = bY ? P.Y >= Centre.Y : P.X >= Centre.X;
			Out.FacadeVotes.FindOrAdd(FString(bPlus ? TEXT("+") : TEXT("-")) + (bY ? TEXT("Y") : TEXT("X"))) += 1;
		}
		if (Piece->Part.Equals(TEXT("facade_other"), ESearchCase::IgnoreCase) && Kind != TEXT("insert"))
		{
			continue;
		}
		const FString Key = MakeTransformKey(Q.MeshPath, R);
		Candidate.Keys.Add(Key);
		FCompanionAggregate& A = Run.Aggregates.FindOrAdd(H.MeshPath + TEXT("|") + TierName(Candidate.Tier) + TEXT("|") + Key);
		A.MeshPath = Q.MeshPath;
		A.Kind = Kind;
		A.LocationSum = A.LocationSum + R.GetTranslation();
		A.Rotation = NormalizedRotator(R);
		A.Scale = R.GetScale3D();
		A.Count += 1;
		Members.FindOrAdd(Q.MeshPath) += 1;
	}

	// Each host and storey: how many instances, from which examples, carrying which companions.
	TMap<FString, FHostTierEntry> Entries;
	for (const FHostCandidate& Candidate : Candidates)
	{
		const FLayoutObservation& O = Observations[Candidate.Observation];
		FHostTierEntry& Entry = Entries.FindOrAdd(O.MeshPath + TEXT("|") + TierName(Candidate.Tier));
		if (Entry.Seen == 0)
		{
			Entry.HostPath = O.MeshPath;
			Entry.Tier = Candidate.Tier;
		}
		Entry.Seen += 1;
		if (Sources.IsValidIndex(O.SourceIndex))
		{
			const FString Short = FPackageName::GetShortName(Sources[O.SourceIndex].Path);
			if (!Entry.Sources.Contains(Short))
			{
				Entry.Sources.Add(Short);
			}
		}
		if (Candidate.Keys.Num() > 0)
		{
			TArray<FString> Keys = Candidate.Keys.Array();
			Keys.StableSort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
			Entry.SignatureCounts.FindOrAdd(FString::Join(Keys, TEXT(";"))) += 1;
		}
	}

	// Frequent combinations become sets; what a full or refused set leaves is tried key by key.
	for (auto& Pair : Entries)
	{
		FHostTierEntry& Entry = Pair.Value;
		if (Entry.Seen < Thresholds.HostMinimum || Entry.SignatureCounts.Num() == 0)
		{
			continue;
		}
		TArray<TPair<FString, int32>> Signatures;
		for (const auto& Signature : Entry.SignatureCounts)
		{
			Signatures.Add({Signature.Key, Signature.Value});
		}
		Signatures.StableSort([](const TPair<FString, int32>& A, const TPair<FString, int32>& B)
			{ return A.Value != B.Value ? A.Value > B.Value : A.Key.Compare(B.Key, ESearchCase::IgnoreCase) < 0; });
		TMap<FString, int32> Leftover;
		for (const TPair<FString, int32>& Signature : Signatures)
		{
			TArray<FString> Keys;
			Signature.Key.ParseIntoArray(Keys, TEXT(";"), true);
			if (!Run.AddHostRuleSet(Entry, Keys, Signature.Value))
			{
				for (const FString& Key : Keys)
				{
					Leftover.FindOrAdd(Key) += Signature.Value;
				}
			}
		}
		for (const auto& Key : Leftover)
		{
			Run.AddHostRuleSet(Entry, {Key.Key}, Key.Value);
		}
		if (Entry.Sets.Num() > 0)
		{
			TSharedPtr<FJsonObject> Host = MakeShared<FJsonObject>();
			Host->SetStringField(TEXT("host"), Entry.HostPath);
			Host->SetStringField(TEXT("name"), GetMeshNameFromPath(Entry.HostPath));
			Host->SetStringField(TEXT("tier"), TierName(Entry.Tier));
			Host->SetNumberField(TEXT("seen"), Entry.Seen);
			Host->SetArrayField(TEXT("sets"), Entry.Sets);
			Out.Hosts.Add(MakeShared<FJsonValueObject>(Host));
		}
	}
	Out.RuleCount = Run.RuleCount;

	// Roles of pieces mostly seen as companions, unless the user set them by hand.
	Out.Roles = MakeShared<FJsonObject>();
	for (const auto& Pair : Run.RoleKinds)
	{
		const FKitMesh* Piece = FindKitPiece(Pieces, Pair.Key);
		const int32* MemberCount = Members.Find(Pair.Key);
		const int32* Total = Totals.Find(Pair.Key);
		if (!Piece || (Piece->bRoleFixed && !Piece->bLearned) || !MemberCount || *MemberCount < Thresholds.SetMinimum || !Total ||
			double(*Total) * 0.6 > double(*MemberCount))
		{
			continue;
		}
		const TCHAR* Role = Pair.Value.Kind == TEXT("insert")   ? TEXT("facade_module:insert")
			: Pair.Value.HostGroup == EPieceGroup::FacadeModule ? TEXT("prop:facade")
																: TEXT("prop:attached");
		Out.Roles->SetStringField(Pair.Key, Role);
	}

	for (const auto& Pair : SetAside)
	{
		int32 Seen = 0;
		const TPair<FString, int32>* With = nullptr;
		for (const auto& Host : Pair.Value)
		{
			Seen += Host.Value;
			With = !With || Host.Value > With->Value ? &Host : With;
		}
		if (!With || Seen < Thresholds.SetMinimum + 1)
		{
			continue;
		}
		const FString Name = GetMeshNameFromPath(Pair.Key);
		TSharedPtr<FJsonObject> Suggestion = MakeShared<FJsonObject>();
		Suggestion->SetStringField(TEXT("mesh"), Name);
		Suggestion->SetNumberField(TEXT("seen"), Seen);
		Suggestion->SetStringField(TEXT("with"), With->Key);
		Suggestion->SetStringField(TEXT("why"),
			FString::Printf(TEXT("The kit's examples place %s with %s %d times, but it was set aside by hand, so it is not used. To use it: set_kit_roles "
								 "{\"%s\": \"auto\"}, then learn_kit_layout again."),
				*Name,
				*With->Key,
				Seen,
				*Name));
		Out.Suggestions.Add(MakeShared<FJsonValueObject>(Suggestion));
	}

	Out.Tiers = MakeShared<FJsonObject>();
	for (int32 Tier = 0; Tier < 3; ++Tier)
	{
		if (Out.StoreyUsage[Tier].Num() == 0)
		{
			continue;
		}
		TSharedPtr<FJsonObject> Counts = MakeShared<FJsonObject>();
		for (const auto& Pair : Out.StoreyUsage[Tier])
		{
			Counts->SetNumberField(Pair.Key, Pair.Value);
		}
		Out.Tiers->SetObjectField(TierName(Tier), Counts);
	}

	// Equal scores keep the order the sets were made in.
	Run.ExplainCandidates.StableSort([](const FExplainCandidate& A, const FExplainCandidate& B) { return A.Score > B.Score; });
	for (int32 Index = 0; Index < Run.ExplainCandidates.Num() && Index < 30; ++Index)
	{
		Out.Explain.Add(Run.ExplainCandidates[Index].Text);
	}
	for (int32 Tier = 0; Tier < 3; ++Tier)
	{
		if (Out.StoreyUsage[Tier].Num() > 0)
		{
			Out.Explain.Add(FString::Printf(TEXT("The %s floor mostly uses %s."), *TierName(Tier), *DescribeTopCounts(Out.StoreyUsage[Tier])));
		}
	}
	return Out;
}
