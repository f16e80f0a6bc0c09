#include "CorvantisRoadGrammar.h"

#include "City/CorvantisCityKit.h"
#include "CorvantisGraphLinks.h"
#include "City/CorvantisGraphNames.h"
#include "CorvantisGraphParams.h"
#include "PCGGraph.h"
#include "PCGNode.h"
#include "PCGSubgraph.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Misc/Char.h"
#include "ToolsetLibrary.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
const TCHAR* const PlaceOnSplineGraph = TEXT("/PCGPrimitives/Primitives/Place/Place_OnSpline.Place_OnSpline");
const TCHAR* const SpawnAssetsGraphPath = TEXT("/PCGPrimitives/Primitives/Spawn/Spawn_Assets.Spawn_Assets");

// The kit's name becomes a content folder and a name suffix here, so it takes the package-safe rule.
FString GetRoadGrammarFolder(const FCityLayerFill& Fill)
{
	return FString(TEXT("/Game/Norwenthal/Grammar/")) + MakeContentName(Fill.Kit.Name, TEXT("Kit")) + TEXT("/Road");
}

// Blueprint fields and struct members come back under their internal names ("modulesInfos_3_"
// followed by a 32-digit hexadecimal id): the authored name is what precedes the index and the id.
FString StripInternalSuffix(const FString& Key)
{
	int32 IdStart = INDEX_NONE;
	if (!Key.FindLastChar(TEXT('_'), IdStart) || Key.Len() - IdStart - 1 != 32)
	{
		return Key;
	}
	for (int32 Index = IdStart + 1; Index < Key.Len(); ++Index)
	{
		const TCHAR C = Key[Index];
		if (!FChar::IsDigit(C) && !(C >= TEXT('A') && C <= TEXT('F')) && !(C >= TEXT('a') && C <= TEXT('f')))
		{
			return Key;
		}
	}
	int32 IndexStart = IdStart - 1;
	while (IndexStart >= 0 && FChar::IsDigit(Key[IndexStart]))
	{
		--IndexStart;
	}
	return IndexStart >= 0 && IndexStart < IdStart - 1 && Key[IndexStart] == TEXT('_') ? Key.Left(IndexStart) : Key;
}

// The member's key as the object spells it (authored or internal name), or the name itself when
// the object has no such member, so that a new member is written under its authored name.
FString FindMemberKey(const TSharedPtr<FJsonObject>& Object, const FString& Name)
{
	const FString Wanted = MakeFieldKey(Name);
	for (const auto& Member : Object->Values)
	{
		if (MakeFieldKey(StripInternalSuffix(Member.Key)) == Wanted)
		{
			return Member.Key;
		}
	}
	return Name;
}

UObject* LoadGrammarAsset(const FString& Path)
{
	return Path.IsEmpty() ? nullptr : StaticLoadObject(UObject::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn | LOAD_Quiet);
}

// The source's kit copy with Field written onto it; its path, or empty when the copy or the write failed.
FString WriteKitCopy(FCityLayerFill& Fill, UObject* Source, const FString& Field, const TSharedPtr<FJsonValue>& Value)
{
	UObject* Copy = DuplicateOrReuseAsset(Source, GetRoadGrammarFolder(Fill), Source->GetName() + TEXT("_") + MakeContentName(Fill.Kit.Name, TEXT("Kit")));
	if (!Copy)
	{
		return FString();
	}
	TSharedPtr<FJsonObject> Fields = MakeShared<FJsonObject>();
	Fields->SetField(Field, Value);
	if (WriteFieldsByName(Copy, Fields).Num() > 0)
	{
		return FString();
	}
	Fill.PackagesToSave.AddUnique(Copy->GetPackage());
	return Copy->GetPathName();
}

void PointModuleAtPiece(const TSharedPtr<FJsonObject>& Module, const FKitMesh& Piece)
{
	TSharedPtr<FJsonObject> Mesh = MakeShared<FJsonObject>();
	Mesh->SetStringField(TEXT("refPath"), Piece.Path);
	Module->SetObjectField(FindMemberKey(Module, TEXT("mesh")), Mesh);
	Module->SetStringField(FindMemberKey(Module, TEXT("meshForwardAxis")), Piece.Size.X >= Piece.Size.Y ? TEXT("X") : TEXT("Y"));
	// A piece without a size (not measured) keeps the module's own size and guess.
	const double Length = FMath::Max(Piece.Size.X, Piece.Size.Y);
	if (Length > 1.0)
	{
		Module->SetNumberField(FindMemberKey(Module, TEXT("size")), Length);
		Module->SetBoolField(FindMemberKey(Module, TEXT("guessSize")), false);
	}
	Module->SetBoolField(FindMemberKey(Module, TEXT("guessPivotOffset")), true);
}
} // namespace

TSharedPtr<FJsonObject> GetObjectPropertiesJson(UObject* Object, const TArray<FString>& Names)
{
	TSharedPtr<FJsonObject> All;
	if (!Object || !FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(UToolsetLibrary::GetObjectProperties(Object)), All) || !All.IsValid())
	{
		return nullptr;
	}
	TSharedPtr<FJsonObject> Named = MakeShared<FJsonObject>();
	for (const FString& Name : Names)
	{
		if (const TSharedPtr<FJsonValue> Value = All->TryGetField(FindMemberKey(All, Name)))
		{
			Named->SetField(Name, Value);
		}
	}
	return Named;
}

const FKitMesh* FindRoadPieceForModule(const FCityLayerFill& Fill, const FString& MeshPath)
{
	FString Part = TEXT("lane");
	if (NameHoldsWord(MeshPath, {TEXT("curb"), TEXT("kerb")}))
	{
		Part = TEXT("curb");
	}
	else if (NameHoldsWord(MeshPath, {TEXT("sidewalk")}))
	{
		Part = TEXT("sidewalk");
	}
	else if (NameHoldsWord(MeshPath, {TEXT("divider"), TEXT("separator")}))
	{
		Part = TEXT("divider");
	}
	TArray<const FKitMesh*> Candidates = Fill.Kit.FindMeshesByRole(TEXT("road_piece"), Part);
	if (Candidates.Num() == 0 && Part == TEXT("divider"))
	{
		for (const FKitMesh* Marking : Fill.Kit.FindMeshesByRole(TEXT("road_piece"), TEXT("marking")))
		{
			if (NameHoldsWord(Marking->Name, {TEXT("line"), TEXT("linea")}))
			{
				Candidates.Add(Marking);
			}
		}
	}
	const FKitMesh* Best = nullptr;
	for (const FKitMesh* Candidate : Candidates)
	{
		if (!Best || Candidate->Size.X * Candidate->Size.Y > Best->Size.X * Best->Size.Y)
		{
			Best = Candidate;
		}
	}
	return Best;
}

FString CopyRoadRuleForKit(FCityLayerFill& Fill, const FString& RulePath, const FString& Layer, TArray<FString>& Pieces)
{
	if (const FString* Cached = Fill.RoadRuleCopies.Find(RulePath))
	{
		return *Cached;
	}
	FString Result;
	UObject* Rule = LoadGrammarAsset(RulePath);
	const TSharedPtr<FJsonObject> Properties = GetObjectPropertiesJson(Rule, {TEXT("rule")});
	const TSharedPtr<FJsonObject>* Record = nullptr;
	const TArray<TSharedPtr<FJsonValue>>* Modules = nullptr;
	if (Properties.IsValid() && Properties->TryGetObjectField(TEXT("rule"), Record) &&
		(*Record)->TryGetArrayField(FindMemberKey(*Record, TEXT("modules Infos")), Modules))
	{
		bool bChanged = false;
		for (const TSharedPtr<FJsonValue>& Value : *Modules)
		{
			const TSharedPtr<FJsonObject>* Module = nullptr;
			const TSharedPtr<FJsonObject>* Mesh = nullptr;
			FString MeshPath;
			if (!Value.IsValid() || !Value->TryGetObject(Module) || !(*Module)->TryGetObjectField(FindMemberKey(*Module, TEXT("mesh")), Mesh))
			{
				continue;
			}
			(*Mesh)->TryGetStringField(TEXT("refPath"), MeshPath);
			const FKitMesh* Piece = FindRoadPieceForModule(Fill, MeshPath);
			if (!Piece)
			{
				continue;
			}
			PointModuleAtPiece(*Module, *Piece);
			Pieces.AddUnique(Piece->Name);
			Fill.UseMesh(*Piece, Layer);
			bChanged = true;
		}
		if (bChanged)
		{
			Result = WriteKitCopy(Fill, Rule, TEXT("rule"), MakeShared<FJsonValueObject>(*Record));
		}
	}
	Fill.RoadRuleCopies.Add(RulePath, Result);
	return Result;
}

FString CopyRoadGrammarForKit(FCityLayerFill& Fill, const FString& GrammarPath, const FString& Layer, TArray<FString>& Pieces)
{
	if (const FString* Cached = Fill.RoadGrammarCopies.Find(GrammarPath))
	{
		return *Cached;
	}
	FString Result;
	UObject* Grammar = LoadGrammarAsset(GrammarPath);
	const TSharedPtr<FJsonObject> Properties = GetObjectPropertiesJson(Grammar, {TEXT("Slots")});
	const TArray<TSharedPtr<FJsonValue>>* Slots = nullptr;
	if (Properties.IsValid() && Properties->TryGetArrayField(TEXT("Slots"), Slots))
	{
		bool bChanged = false;
		for (const TSharedPtr<FJsonValue>& SlotValue : *Slots)
		{
			const TSharedPtr<FJsonObject>* Slot = nullptr;
			const TArray<TSharedPtr<FJsonValue>>* Rules = nullptr;
			if (!SlotValue.IsValid() || !SlotValue->TryGetObject(Slot) || !(*Slot)->TryGetArrayField(FindMemberKey(*Slot, TEXT("shape Grammar Rules")), Rules))
			{
				continue;
			}
			for (const TSharedPtr<FJsonValue>& RuleValue : *Rules)
			{
				const TSharedPtr<FJsonObject>* Reference = nullptr;
				FString RulePath;
				if (!RuleValue.IsValid() || !RuleValue->TryGetObject(Reference) || !(*Reference)->TryGetStringField(TEXT("refPath"), RulePath))
				{
					continue;
				}
				const FString RuleCopy = CopyRoadRuleForKit(Fill, RulePath, Layer, Pieces);
				if (!RuleCopy.IsEmpty())
				{
					(*Reference)->SetStringField(TEXT("refPath"), RuleCopy);
					bChanged = true;
				}
			}
		}
		if (bChanged)
		{
			Result = WriteKitCopy(Fill, Grammar, TEXT("Slots"), MakeShared<FJsonValueArray>(*Slots));
		}
	}
	Fill.RoadGrammarCopies.Add(GrammarPath, Result);
	return Result;
}

void BuildRoadGrammar(FCityLayerFill& Fill, UPCGGraph* Graph, UPCGNode* Node, UPCGGraphInstance* Instance, const FString& GrammarPath, const FString& Title)
{
	const bool bSidewalk = NameHoldsWord(GrammarPath, {TEXT("sidewalk")});
	const FString Layer = bSidewalk ? TEXT("sidewalks") : TEXT("roads");
	TArray<FString> Pieces;
	const FString Copy = CopyRoadGrammarForKit(Fill, GrammarPath, Layer, Pieces);
	if (!Copy.IsEmpty() && SetShapeGrammarParam(Instance, Copy))
	{
		Fill.FilledLayers.Add(Layer);
		AddLayerChange(Fill,
			Layer,
			Title,
			FString::Printf(
				TEXT("road grammar -> %s%s"), *Copy, Pieces.Num() > 0 ? *FString::Printf(TEXT(" (%s)"), *FString::Join(Pieces, TEXT(", "))) : TEXT("")));
	}
	if (!bSidewalk || Fill.bStreetPropsAdded)
	{
		return;
	}
	if (!Fill.bDressAfterGeneration)
	{
		AddStreetProps(Fill, Graph, Node, Title);
		return;
	}
	const TArray<const FKitMesh*> StreetProps = Fill.Kit.FindMeshesByRole(TEXT("prop"), TEXT("street"));
	if (StreetProps.Num() == 0)
	{
		return;
	}
	Fill.bStreetPropsAdded = true;
	Fill.FilledLayers.Add(TEXT("street_props"));
	for (const FKitMesh* Prop : StreetProps)
	{
		Fill.UseMesh(*Prop, TEXT("street_props"));
	}
	AddLayerChange(Fill,
		TEXT("street_props"),
		Title,
		FString::Printf(TEXT("%d street props placed on the sidewalks after generation, by kind (curb, corners, building line)"), StreetProps.Num()));
}

namespace
{
// The bag takes a vector parameter only as property text, and a refused write leaves the whole
// write undone: the offset goes on its own, so spacing and curve-following stand either way.
void SetStreetPropOffset(UPCGNode* Points)
{
	const UPCGSubgraphSettings* Settings = Cast<UPCGSubgraphSettings>(Points->GetSettings());
	UPCGGraphInstance* Instance = Settings ? Cast<UPCGGraphInstance>(Settings->GetSubgraphInterface()) : nullptr;
	TSharedPtr<FJsonObject> Offset = MakeShared<FJsonObject>();
	Offset->SetNumberField(TEXT("x"), 0);
	Offset->SetNumberField(TEXT("y"), -260);
	Offset->SetNumberField(TEXT("z"), 0);
	TSharedPtr<FJsonObject> Params = MakeShared<FJsonObject>();
	Params->SetObjectField(TEXT("Offset"), Offset);
	if (!SetGraphInstanceParams(Instance, Params))
	{
		Params->SetStringField(TEXT("Offset"), TEXT("(X=0.000000,Y=-260.000000,Z=0.000000)"));
		SetGraphInstanceParams(Instance, Params);
	}
}
} // namespace

void AddStreetProps(FCityLayerFill& Fill, UPCGGraph* Graph, UPCGNode* RoadNode, const FString& Title)
{
	const TArray<const FKitMesh*> Props = Fill.Kit.FindMeshesByRole(TEXT("prop"), TEXT("street"));
	UPCGNode* Up = nullptr;
	FName UpPin, InPin;
	if (!Graph || Props.Num() == 0 || !FindFirstUpstreamLink(RoadNode, Up, UpPin, InPin))
	{
		return;
	}
	Graph->Modify();
	const int32 X = RoadNode->PositionX;
	const int32 Y = RoadNode->PositionY + 300;
	TSharedPtr<FJsonObject> PointParams = MakeShared<FJsonObject>();
	PointParams->SetNumberField(TEXT("Spacing"), Fill.StreetPropSpacingCm);
	PointParams->SetBoolField(TEXT("FollowCurve"), true);
	UPCGNode* Points = AddSubgraphNode(Graph, PlaceOnSplineGraph, TEXT("Norwenthal_Street_Prop_Points"), X, Y, PointParams);
	if (Points)
	{
		SetStreetPropOffset(Points);
	}
	UPCGNode* Spawn = nullptr;
	if (Points)
	{
		TSharedPtr<FJsonObject> SpawnParams = MakeShared<FJsonObject>();
		SpawnParams->SetArrayField(TEXT("Assets"), KitMeshPaths(Props));
		SpawnParams->SetBoolField(TEXT("MatchScaleToInputBounds"), false);
		SpawnParams->SetBoolField(TEXT("UniformScale"), true);
		Spawn = AddSubgraphNode(Graph, SpawnAssetsGraphPath, TEXT("Norwenthal_Street_Props"), X + 400, Y, SpawnParams);
	}
	if (!Spawn)
	{
		AddLayerChange(Fill, TEXT("street_props"), Title, TEXT("not added: PCG Primitives' Place_OnSpline or Spawn_Assets is missing"));
		return;
	}
	Graph->AddEdge(Up, UpPin, Points, GetFirstInputPinLabel(Points));
	Graph->AddEdge(Points, GetFirstOutputPinLabel(Points), Spawn, GetFirstInputPinLabel(Spawn));
	Fill.bStreetPropsAdded = true;
	Fill.FilledLayers.Add(TEXT("street_props"));
	for (const FKitMesh* Prop : Props)
	{
		Fill.UseMesh(*Prop, TEXT("street_props"));
	}
	AddLayerChange(Fill,
		TEXT("street_props"),
		Title,
		FString::Printf(TEXT("%d street props every %.0f m along the sidewalks"), Props.Num(), Fill.StreetPropSpacingCm / 100.0));
}
