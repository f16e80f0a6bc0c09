#include "Tools/Kit/CorvantisKitAnalyzer.h"

#include "Tools/Kit/CorvantisKitPurposes.h"

#include "Dom/JsonValue.h"

namespace CorvantisKitAnalyzer
{
constexpr int32 MaxSummaryFamilies = 24;
constexpr int32 MaxExcludedGroups = 24;
constexpr int32 MaxReviewFamilies = 40;
constexpr double ReviewBelow = 0.6;

TArray<FString> Roles(std::initializer_list<const TCHAR*> Texts)
{
	TArray<FString> Out;
	for (const TCHAR* Text : Texts)
	{
		Out.Add(Text);
	}
	return Out;
}

TSharedPtr<FJsonValue> Summary(const FKit& Kit, const FKitRoleIndex& Index, std::initializer_list<const TCHAR*> Texts)
{
	return MakeShared<FJsonValueArray>(MakeFamilySummary(Kit, Index, Roles(Texts)));
}

int32 Count(const FKitRoleIndex& Index, std::initializer_list<const TCHAR*> Texts)
{
	return CountMeshesWithRoles(Index, Roles(Texts));
}

// The storey the facade set is looked for at: the median height of the storey-tall walls and windows.
double GuessStorey(const FKit& Kit)
{
	TArray<double> Heights;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Mesh.Category == TEXT("facade_module") && (Mesh.Part == TEXT("wall") || Mesh.Part == TEXT("window")) && Mesh.Size.Z >= 150.0)
		{
			Heights.Add(Mesh.Size.Z);
		}
	}
	return MedianOrDefault(Heights, 300.0);
}

TSharedPtr<FJsonObject> MakeFacadeObject(const FKit& Kit, const FKitRoleIndex& Index, const FFacadeSet& Set, TArray<FString>& OutMissing)
{
	TSharedPtr<FJsonObject> Facade = MakeShared<FJsonObject>();
	Facade->SetStringField(TEXT("folder"), Set.Folder);
	Facade->SetField(TEXT("walls"), Summary(Kit, Index, {TEXT("facade_module:wall")}));
	Facade->SetField(TEXT("windows"), Summary(Kit, Index, {TEXT("facade_module:window")}));
	Facade->SetField(TEXT("doors"), Summary(Kit, Index, {TEXT("facade_module:door")}));
	Facade->SetField(TEXT("corners"), Summary(Kit, Index, {TEXT("facade_module:corner")}));
	Facade->SetField(TEXT("roof"), Summary(Kit, Index, {TEXT("facade_module:roof"), TEXT("facade_module:separator")}));
	Facade->SetField(TEXT("inserts"), Summary(Kit, Index, {TEXT("facade_module:insert")}));
	if (!Set.OffGrid.IsEmpty())
	{
		Facade->SetArrayField(TEXT("off_grid"), MakeNameList(Set.OffGrid, 8));
	}
	for (const TCHAR* Part : {TEXT("wall"), TEXT("window"), TEXT("door"), TEXT("corner"), TEXT("roof")})
	{
		if (!Index.Contains(MakeRoleString(TEXT("facade_module"), Part)))
		{
			OutMissing.Add(Part);
		}
	}
	Facade->SetArrayField(TEXT("missing"), MakeNameList(OutMissing, 24));
	return Facade;
}

TSharedPtr<FJsonObject> MakeSection(const FKit& Kit, const FKitRoleIndex& Index, const TCHAR* Prefix, std::initializer_list<const TCHAR*> Keys)
{
	TSharedPtr<FJsonObject> Section = MakeShared<FJsonObject>();
	for (const TCHAR* Key : Keys)
	{
		const FString Role = FString(Prefix) + Key;
		Section->SetArrayField(Key, MakeFamilySummary(Kit, Index, {Role}));
	}
	return Section;
}

// A purpose is offered on the evidence of its pieces, and weighed by how many pieces serve it against
// the offered purpose that most pieces serve: a city kit with a few trees is a city kit first.
void WeighByShare(TArray<FKitPurpose>& Purposes, const TArray<int32>& Serving)
{
	int32 Most = 0;
	for (int32 Position = 0; Position < Purposes.Num(); ++Position)
	{
		Most = FMath::Max(Most, Serving[Position]);
	}
	for (int32 Position = 0; Position < Purposes.Num(); ++Position)
	{
		Purposes[Position].Score *= Most > 0 ? (double)Serving[Position] / (double)Most : 0.0;
	}
}

// The score of one count: the first step whose least count it reaches.
double ScoreOfCount(int32 Pieces, const FKitOfferCount& Count)
{
	for (const TPair<int32, double>& Step : Count.Steps)
	{
		if (Pieces >= Step.Key)
		{
			return Step.Value;
		}
	}
	return 0.0;
}

TArray<FKitPurpose> FindPurposes(const FKitRoleIndex& Index, const FFacadeSet& Set)
{
	TArray<FKitPurpose> Purposes;
	TArray<int32> Serving;
	for (const FKitPurposeRow& Row : GetKitPurposeRows())
	{
		const FKitPurposeOffer& Offer = Row.Offer;
		const int32 TilePieces = Offer.bTilePieces ? Set.TilePieces : 0;
		double Score = 0.0;
		FString Why = Offer.Why;
		for (int32 Position = 0; Position < Offer.Counts.Num(); ++Position)
		{
			const int32 Pieces = CountMeshesWithRoles(Index, Offer.Counts[Position].Roles) + (Position == 0 ? TilePieces : 0);
			Score += ScoreOfCount(Pieces, Offer.Counts[Position]);
			Why = Why.Replace(*FString::Printf(TEXT("{%d}"), Position), *FString::Printf(TEXT("%d"), Pieces));
		}
		const int32 Before = Purposes.Num();
		AddPurposeCandidate(Purposes, Row.Word, Score, Why);
		if (Purposes.Num() > Before)
		{
			Serving.Add(CountMeshesWithRoles(Index, Offer.Serving) + TilePieces);
		}
	}
	WeighByShare(Purposes, Serving);
	// Stable: purposes of one score keep the order they are weighed in, as the summary line shows them.
	Purposes.StableSort([](const FKitPurpose& A, const FKitPurpose& B) { return A.Score > B.Score; });
	return Purposes;
}

bool IsSetAside(const FKitMesh& Mesh)
{
	return Mesh.Category == TEXT("excluded") || Mesh.Category == TEXT("unknown");
}

TArray<TSharedPtr<FJsonValue>> MakeExcludedGroups(const FKit& Kit, int32& OutTotal)
{
	struct FGroup
	{
		FString Folder;
		FString Reason;
		TArray<FString> Names;
	};
	TArray<FGroup> Groups;
	TMap<FString, int32> ByKey;
	OutTotal = 0;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (!IsSetAside(Mesh))
		{
			continue;
		}
		++OutTotal;
		const FString Folder = Mesh.SubFolder.IsEmpty() ? FString(TEXT("(root)")) : Mesh.SubFolder;
		const FString Key = Folder + TEXT("|") + Mesh.Why;
		const int32* Found = ByKey.Find(Key);
		const int32 Group = Found ? *Found : ByKey.Add(Key, Groups.Add(FGroup{Folder, Mesh.Why, {}}));
		Groups[Group].Names.Add(Mesh.Name);
	}
	TArray<TSharedPtr<FJsonValue>> Out;
	for (int32 Group = 0; Group < Groups.Num() && Group < MaxExcludedGroups; ++Group)
	{
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("folder"), Groups[Group].Folder);
		Entry->SetNumberField(TEXT("count"), Groups[Group].Names.Num());
		Entry->SetStringField(TEXT("reason"), Groups[Group].Reason);
		Entry->SetArrayField(TEXT("names"), MakeNameList(Groups[Group].Names, 4));
		Out.Add(MakeShared<FJsonValueObject>(Entry));
	}
	return Out;
}

TArray<TSharedPtr<FJsonValue>> MakeReview(const FKit& Kit, int32& OutTotal)
{
	// Every family's pieces, fixed or not, doubtful or not, for the count and names of a listed family.
	TMap<FString, TArray<FString>> NamesByFamily;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		NamesByFamily.FindOrAdd(Mesh.Family).Add(Mesh.Name);
	}
	TSet<FString> Met;
	TArray<TSharedPtr<FJsonValue>> Out;
	OutTotal = 0;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Mesh.bRoleFixed || !(Mesh.Confidence < ReviewBelow) || Met.Contains(Mesh.Family))
		{
			continue;
		}
		Met.Add(Mesh.Family);
		++OutTotal;
		if (Out.Num() >= MaxReviewFamilies)
		{
			continue;
		}
		const TArray<FString>& Names = NamesByFamily.FindChecked(Mesh.Family);
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("family"), Mesh.Family);
		Entry->SetStringField(TEXT("first_mesh"), Mesh.Path);
		Entry->SetNumberField(TEXT("count"), Names.Num());
		Entry->SetArrayField(TEXT("names"), MakeNameList(Names, 4));
		Entry->SetStringField(TEXT("guess"), MakeRoleString(Mesh.Category, Mesh.Part));
		Entry->SetNumberField(TEXT("confidence"), RoundToHundredths(Mesh.Confidence));
		Entry->SetStringField(TEXT("why"), Mesh.Why);
		Entry->SetStringField(TEXT("size_cm"), FString::Printf(TEXT("%.0f x %.0f x %.0f"), Mesh.Size.X, Mesh.Size.Y, Mesh.Size.Z));
		Out.Add(MakeShared<FJsonValueObject>(Entry));
	}
	return Out;
}

TArray<TSharedPtr<FJsonValue>> MakeSummaryLines(const FKitRoleIndex& Index, const FFacadeSet& Set, const TArray<FString>& Missing, int32 StackableCount,
	const TArray<FKitPurpose>& Purposes, int32 ExcludedTotal, int32 ReviewTotal)
{
	TArray<FString> Lines;
	const int32 FacadePieces = Count(Index,
		{TEXT("facade_module:wall"),
			TEXT("facade_module:window"),
			TEXT("facade_module:door"),
			TEXT("facade_module:corner"),
			TEXT("facade_module:roof"),
			TEXT("facade_module:separator")});
	if (FacadePieces == 0 && Set.TileHeight > 0.0)
	{
		Lines.Add(FString::Printf(
			TEXT("No facade set: the wall pieces are %.0f cm tall, a kit modelled in tiles; imported at a uniform scale of %s they make 300 cm storeys."),
			Set.TileHeight,
			*FormatTileImportScale(Set.TileHeight)));
	}
	else if (FacadePieces == 0)
	{
		Lines.Add(TEXT("No facade set: the buildings use whole buildings from the kit or Epic's facades."));
	}
	else
	{
		const FString MissingText = Missing.IsEmpty() ? FString() : FString(TEXT("; missing ")) + FString::Join(Missing, TEXT(", "));
		Lines.Add(FString::Printf(TEXT("Facade set: %d pieces from %s, storey %.0f cm, module %.0f cm%s."),
			FacadePieces,
			Set.Folder.IsEmpty() ? TEXT("the kit") : *Set.Folder,
			Set.Storey,
			Set.Module,
			*MissingText));
	}
	Lines.Add(FString::Printf(TEXT("Roads: %d lane, %d sidewalk, %d curb, %d marking pieces."),
		Count(Index, {TEXT("road_piece:lane")}),
		Count(Index, {TEXT("road_piece:sidewalk")}),
		Count(Index, {TEXT("road_piece:curb")}),
		Count(Index, {TEXT("road_piece:marking"), TEXT("road_piece:divider")})));
	Lines.Add(FString::Printf(TEXT("Buildings: %d whole, %d stackable. Props: %d street, %d rooftop, %d for facades. Trees: %d."),
		Count(Index, {TEXT("building")}),
		StackableCount,
		Count(Index, {TEXT("prop:street")}),
		Count(Index, {TEXT("prop:rooftop")}),
		Count(Index, {TEXT("prop:facade")}),
		Count(Index, {TEXT("tree")})));
	TArray<FString> Ids;
	for (const FKitPurpose& Purpose : Purposes)
	{
		Ids.Add(Purpose.Id);
	}
	Lines.Add(FString::Printf(TEXT("Made for: %s."), Ids.IsEmpty() ? TEXT("nothing clear yet (see review)") : *FString::Join(Ids, TEXT(", "))));
	Lines.Add(FString::Printf(TEXT("Set aside: %d pieces (see excluded). To review: %d families."), ExcludedTotal, ReviewTotal));

	TArray<TSharedPtr<FJsonValue>> Out;
	for (const FString& Line : Lines)
	{
		Out.Add(MakeShared<FJsonValueString>(Line));
	}
	return Out;
}
TSharedPtr<FJsonObject> Analyze(FKit& Kit)
{
	TArray<FString> IncomingCategories;
	TArray<FString> IncomingParts;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		IncomingCategories.Add(Mesh.Category);
		IncomingParts.Add(Mesh.Part);
	}
	const double StoreyGuess = GuessStorey(Kit);
	TArray<TSharedPtr<FJsonValue>> Stackable;
	FindStackableBuildings(Kit, Stackable);
	const TArray<FKitFamily> Families = GroupKitFamilies(Kit);
	ClassifyFamilyRoles(Kit, Families, IncomingCategories, IncomingParts, StoreyGuess);
	const FFacadeSet Set = ChooseFacadeSet(Kit);

	FKitRoleIndex Index;
	for (int32 Position = 0; Position < Kit.Meshes.Num(); ++Position)
	{
		Index.FindOrAdd(Kit.Meshes[Position].GetRoleText()).Add(Position);
	}

	TSharedPtr<FJsonObject> Document = MakeShared<FJsonObject>();
	Document->SetNumberField(TEXT("storey_cm"), RoundToWholeCm(Set.Storey));
	Document->SetNumberField(TEXT("module_cm"), RoundToWholeCm(Set.Module));
	if (Set.TileHeight > 0.0)
	{
		Document->SetNumberField(TEXT("tile_height_cm"), RoundToWholeCm(Set.TileHeight));
	}
	TArray<FString> Missing;
	Document->SetObjectField(TEXT("facade"), MakeFacadeObject(Kit, Index, Set, Missing));

	TSharedPtr<FJsonObject> Roads = MakeShared<FJsonObject>();
	Roads->SetField(TEXT("lane"), Summary(Kit, Index, {TEXT("road_piece:lane")}));
	Roads->SetField(TEXT("sidewalk"), Summary(Kit, Index, {TEXT("road_piece:sidewalk")}));
	Roads->SetField(TEXT("curb"), Summary(Kit, Index, {TEXT("road_piece:curb")}));
	Roads->SetField(TEXT("marking"), Summary(Kit, Index, {TEXT("road_piece:marking"), TEXT("road_piece:divider")}));
	Roads->SetField(TEXT("unusable"), Summary(Kit, Index, {TEXT("road_piece")}));
	Document->SetObjectField(TEXT("roads"), Roads);

	TSharedPtr<FJsonObject> Props = MakeShared<FJsonObject>();
	Props->SetField(TEXT("street"), Summary(Kit, Index, {TEXT("prop:street")}));
	Props->SetField(TEXT("rooftop"), Summary(Kit, Index, {TEXT("prop:rooftop")}));
	Props->SetField(TEXT("facade"), Summary(Kit, Index, {TEXT("prop:facade")}));
	Props->SetField(TEXT("attached"), Summary(Kit, Index, {TEXT("prop:attached")}));
	Props->SetNumberField(TEXT("other"), Count(Index, {TEXT("prop")}));
	Document->SetObjectField(TEXT("props"), Props);

	Document->SetField(TEXT("trees"), Summary(Kit, Index, {TEXT("tree")}));
	Document->SetField(TEXT("ground"), Summary(Kit, Index, {TEXT("ground")}));

	TSharedPtr<FJsonObject> Buildings = MakeShared<FJsonObject>();
	Buildings->SetField(TEXT("whole"), Summary(Kit, Index, {TEXT("building")}));
	Buildings->SetArrayField(TEXT("stackable"), Stackable);
	Document->SetObjectField(TEXT("buildings"), Buildings);

	TSharedPtr<FJsonObject> Structure = MakeSection(Kit,
		Index,
		TEXT("structure:"),
		{TEXT("track"), TEXT("platform"), TEXT("edge"), TEXT("pillar"), TEXT("canopy"), TEXT("stair"), TEXT("bridge"), TEXT("floor"), TEXT("wall")});
	Structure->SetField(TEXT("other"), Summary(Kit, Index, {TEXT("structure")}));
	Document->SetObjectField(TEXT("structure"), Structure);

	TSharedPtr<FJsonObject> Nature = MakeShared<FJsonObject>();
	Nature->SetField(TEXT("trees"), Summary(Kit, Index, {TEXT("tree")}));
	for (const TCHAR* Key : {TEXT("bush"), TEXT("rock"), TEXT("grass"), TEXT("cover"), TEXT("debris")})
	{
		Nature->SetArrayField(Key, MakeFamilySummary(Kit, Index, {FString(TEXT("nature:")) + Key}));
	}
	Document->SetObjectField(TEXT("nature"), Nature);
	Document->SetObjectField(TEXT("interior"),
		MakeSection(Kit, Index, TEXT("interior:"), {TEXT("floor"), TEXT("wall"), TEXT("door"), TEXT("window"), TEXT("ceiling"), TEXT("furniture")}));

	const TArray<FKitPurpose> Purposes = FindPurposes(Index, Set);
	TArray<TSharedPtr<FJsonValue>> PurposeValues;
	for (const FKitPurpose& Purpose : Purposes)
	{
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("id"), Purpose.Id);
		Entry->SetNumberField(TEXT("score"), RoundToHundredths(Purpose.Score));
		Entry->SetStringField(TEXT("why"), Purpose.Why);
		PurposeValues.Add(MakeShared<FJsonValueObject>(Entry));
	}
	Document->SetArrayField(TEXT("purposes"), PurposeValues);

	int32 ExcludedTotal = 0;
	Document->SetArrayField(TEXT("excluded"), MakeExcludedGroups(Kit, ExcludedTotal));
	int32 ReviewTotal = 0;
	Document->SetArrayField(TEXT("review"), MakeReview(Kit, ReviewTotal));
	Document->SetArrayField(TEXT("summary"), MakeSummaryLines(Index, Set, Missing, Stackable.Num(), Purposes, ExcludedTotal, ReviewTotal));
	Document->SetNumberField(TEXT("review_total"), ReviewTotal);
	Document->SetNumberField(TEXT("excluded_total"), ExcludedTotal);
	return Document;
}

} // namespace CorvantisKitAnalyzer

double RoundToWholeCm(double Value)
{
	return FMath::FloorToDouble(Value + 0.5);
}

double RoundToHundredths(double Value)
{
	return FMath::FloorToDouble(Value * 100.0 + 0.5) / 100.0;
}

TArray<TSharedPtr<FJsonValue>> MakeFamilySummary(const FKit& Kit, const FKitRoleIndex& RoleIndex, const TArray<FString>& Roles)
{
	TArray<FString> Labels;
	TMap<FString, TArray<FString>> NamesByLabel;
	for (const FString& Role : Roles)
	{
		const TArray<int32>* Indices = RoleIndex.Find(Role);
		if (!Indices)
		{
			continue;
		}
		for (int32 Index : *Indices)
		{
			const FKitMesh& Mesh = Kit.Meshes[Index];
			const FString& Label = Mesh.Family.IsEmpty() ? Mesh.Name : Mesh.Family;
			TArray<FString>* Names = NamesByLabel.Find(Label);
			if (!Names)
			{
				Labels.Add(Label);
				Names = &NamesByLabel.Add(Label, TArray<FString>());
			}
			Names->Add(Mesh.Name);
		}
	}
	TArray<TSharedPtr<FJsonValue>> Out;
	for (int32 Position = 0; Position < Labels.Num() && Position < CorvantisKitAnalyzer::MaxSummaryFamilies; ++Position)
	{
		const TArray<FString>& Names = NamesByLabel.FindChecked(Labels[Position]);
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("family"), Labels[Position]);
		Entry->SetNumberField(TEXT("count"), Names.Num());
		Entry->SetArrayField(TEXT("names"), MakeNameList(Names, 4));
		Out.Add(MakeShared<FJsonValueObject>(Entry));
	}
	return Out;
}

int32 CountMeshesWithRoles(const FKitRoleIndex& RoleIndex, const TArray<FString>& Roles)
{
	int32 Count = 0;
	TSet<FString> Counted;
	for (const FString& Role : Roles)
	{
		bool bRepeated = false;
		Counted.Add(Role, &bRepeated);
		const TArray<int32>* Indices = RoleIndex.Find(Role);
		if (Indices && !bRepeated)
		{
			Count += Indices->Num();
		}
	}
	return Count;
}

void AddPurposeCandidate(TArray<FKitPurpose>& Purposes, const FString& Id, double Score, const FString& Why)
{
	if (Score >= 0.3)
	{
		Purposes.Add(FKitPurpose{Id, FMath::Min(Score, 1.0), Why});
	}
}

TSharedPtr<FJsonObject> AnalyzeKit(FKit& Kit)
{
	return CorvantisKitAnalyzer::Analyze(Kit);
}
