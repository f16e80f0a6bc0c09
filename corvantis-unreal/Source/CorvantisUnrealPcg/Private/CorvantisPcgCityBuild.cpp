#include "CorvantisPcgCityBuild.h"

#include "ActorFactories/ActorFactory.h"
#include "Builders/CubeBuilder.h"
#include "Components/BrushComponent.h"
#include "Components/SplineComponent.h"
#include "CorvantisArterySplines.h"
#include "CorvantisAutoCityParams.h"
#include "City/CorvantisCityBuildInputs.h"
#include "CorvantisCityGraphs.h"
#include "CorvantisCityLayers.h"
#include "City/CorvantisCityVolumes.h"
#include "City/CorvantisPcgJobs.h"
#include "CorvantisPcgParams.h"
#include "CorvantisPcgVolumes.h"
#include "City/CorvantisRoadSplines.h"
#include "Editor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "PCGComponent.h"
#include "PCGGraph.h"
#include "PCGVolume.h"
#include "ScopedTransaction.h"
#include "Tools/CorvantisToolArgs.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
const TCHAR* const CityCopiesPrefix = TEXT("/Game/Norwenthal/Cities");
constexpr double MinCitySizeM = 50.0;
constexpr double MaxCitySizeM = 20000.0;
constexpr double MinCityHeightM = 10.0;
constexpr double MaxCityHeightM = 5000.0;
// The editor's default cube: the volume's scale turns it into the city's box.
constexpr double CubeSideCm = 200.0;
// Around the splines' span, so that the city's edge does not cut the outer roads.
constexpr double SplineMarginCm = 10000.0;
// An object name made from a label stays well inside the engine's name limits.
constexpr int32 MaxVolumeNameChars = 64;

double ClampCitySize(double SizeM)
{
	return FMath::Max(FMath::Min(SizeM, MaxCitySizeM), MinCitySizeM);
}

// Everything one build reads, decides and makes, carried from step to step.
struct FCityBuild
{
	UWorld* World = nullptr;
	TSharedPtr<FJsonObject> Args;
	TSharedPtr<FJsonObject> FromSetup = MakeShared<FJsonObject>();
	FString GraphNote;
	UPCGGraph* SourceGraph = nullptr;
	// The graph the volume runs: the source, or its kit or road copy.
	UPCGGraph* CityGraph = nullptr;
	double SizeM = 1000.0;
	double HeightM = 500.0;
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	FString Label;
	bool bLabelGiven = false;
	// The label asked for (given or made from the graph), when another actor held it and a new city took another.
	FString TakenLabel;
	APCGVolume* Reused = nullptr;
	int32 OldCopiesDeleted = 0;
	bool bFit = false;
	bool bRoadSplines = false;
	FRoadSplineTags Tags;
	TArray<TSharedPtr<FJsonValue>> SplinesFound;
	bool bAreaSpline = false;
	bool bStreetSpline = false;
	TSharedPtr<FKit> Kit;
	TSharedPtr<FJsonObject> KitReport;
	TSharedPtr<FJsonObject> Arteries;
	APCGVolume* Volume = nullptr;
	UPCGComponent* Component = nullptr;
	TArray<TSharedPtr<FJsonValue>> Applied;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	TSharedPtr<FJsonObject> AutoParams;
	TArray<TSharedPtr<FJsonValue>> AutoNotes;
};

// The handler works on its own copy: the set-up's choices are written into it, never into the
// caller's object (the panel reuses its empty object, a client its arguments).
TSharedPtr<FJsonObject> CopyArguments(const TSharedPtr<FJsonObject>& Args)
{
	TSharedPtr<FJsonObject> Copy = MakeShared<FJsonObject>();
	if (Args.IsValid())
	{
		for (const auto& Member : Args->Values)
		{
			Copy->SetField(Member.Key, Member.Value);
		}
	}
	return Copy;
}

// What the caller left out, taken from the city set-up; a field present counts as given whatever it holds.
void FillFromSetup(FCityBuild& Build)
{
	FJsonObject& Args = *Build.Args;
	FJsonObject& Taken = *Build.FromSetup;
	if (!GetBoolArg(Build.Args, TEXT("use_setup"), true))
	{
		return;
	}
	const FCityBuildSetup Setup = ReadCityBuildSetup(Build.World);
	if (!Setup.Kit.IsEmpty() && !Args.HasField(TEXT("assets_folder")) && !Args.HasField(TEXT("assets_folders")) && !Args.HasField(TEXT("kit")))
	{
		Args.SetStringField(TEXT("kit"), Setup.Kit);
		Taken.SetStringField(TEXT("kit"), Setup.Kit);
	}
	if (!Setup.Style.IsEmpty() && !Args.HasField(TEXT("style")) && !Args.HasField(TEXT("graph")))
	{
		Args.SetStringField(TEXT("style"), Setup.Style);
		Taken.SetStringField(TEXT("style"), Setup.Style);
	}
	if (Setup.SizeM > 0.0 && !Args.HasField(TEXT("size_m")))
	{
		Args.SetNumberField(TEXT("size_m"), Setup.SizeM);
		Taken.SetNumberField(TEXT("size_m"), Setup.SizeM);
	}
	if (Setup.Avenues + Setup.Streets > 0 && !Args.HasField(TEXT("road_splines")))
	{
		Args.SetBoolField(TEXT("road_splines"), true);
		Taken.SetStringField(
			TEXT("roads"), FString::Printf(TEXT("%d avenues, %d streets%s"), Setup.Avenues, Setup.Streets, Setup.Areas > 0 ? TEXT(", the outline") : TEXT("")));
	}
	if (Taken.Values.Num() > 0)
	{
		Taken.SetStringField(TEXT("note"), TEXT("Taken from the Corvantis panel's setup (the call did not say otherwise); use_setup: false ignores it."));
	}
}

// The numbers that place and size the volume. A value that is not a finite number is refused: the
// clamps would turn it into a city of the largest size, or the volume would land nowhere.
bool ReadPlacement(FCityBuild& Build, FString& OutError)
{
	const TSharedPtr<FJsonObject>& Args = Build.Args;
	if (!ReadFiniteNumberArg(Args, TEXT("size_m"), 1000.0, Build.SizeM, OutError) ||
		!ReadFiniteNumberArg(Args, TEXT("height_m"), 500.0, Build.HeightM, OutError) || !ReadFiniteNumberArg(Args, TEXT("x"), 0.0, Build.X, OutError) ||
		!ReadFiniteNumberArg(Args, TEXT("y"), 0.0, Build.Y, OutError) || !ReadFiniteNumberArg(Args, TEXT("z"), 0.0, Build.Z, OutError))
	{
		return false;
	}
	if (!IsInsideWorld(FVector(Build.X, Build.Y, Build.Z)))
	{
		OutError = OutsideWorldError(TEXT("x, y and z"), TEXT("the city"));
		return false;
	}
	Build.SizeM = ClampCitySize(Build.SizeM);
	Build.HeightM = FMath::Max(FMath::Min(Build.HeightM, MaxCityHeightM), MinCityHeightM);
	return true;
}

// The first box of a kind is taken as it is, later ones grow it.
void GrowBox(FBox& Box, bool& bHasBox, const FBox& Bounds)
{
	if (bHasBox)
	{
		Box += Bounds;
	}
	else
	{
		Box = Bounds;
	}
	bHasBox = true;
}

// The tagged splines of the level: described into SplinesFound, and when the call did not place or
// size the city, the city centred on them and sized to their full span plus a margin. False with the
// refusal when no spline but outlines carries the tags.
bool CollectRoadSplines(FCityBuild& Build, FCorvantisToolResult& OutRefusal)
{
	FBox AreaBox(ForceInit), RoadBox(ForceInit);
	bool bHasArea = false, bHasRoads = false;
	int32 Roads = 0;
	for (const FTaggedRoadSpline& Found : CollectTaggedRoadSplines(Build.World, Build.Tags))
	{
		Build.SplinesFound.Add(MakeShared<FJsonValueObject>(DescribeTaggedRoadSpline(Found.Actor, Found.Spline, Found.Kind, Found.Tag)));
		const FBox Bounds = Found.Spline->Bounds.GetBox();
		if (Found.Kind.Equals(TEXT("area"), ESearchCase::IgnoreCase))
		{
			GrowBox(AreaBox, bHasArea, Bounds);
			Build.bAreaSpline = true;
			continue;
		}
		GrowBox(RoadBox, bHasRoads, Bounds);
		Build.bStreetSpline = Build.bStreetSpline || Found.Kind.Equals(TEXT("street"), ESearchCase::IgnoreCase);
		++Roads;
	}
	if (Roads == 0)
	{
		TArray<FString> Avenues;
		for (const FName& Tag : Build.Tags.Avenues)
		{
			Avenues.Add(Tag.ToString());
		}
		OutRefusal = MakeToolError(CorvantisToolCode::NoRoadSplines,
			FString::Printf(TEXT("road_splines: no Spline actor in the level has the tag %s or %s. The user draws Splines and adds the tag (Details > "
								 "Actor > Tags), or add_road_spline draws them from points; list_road_splines shows what there is."),
				*FString::Join(Avenues, TEXT(", ")),
				*Build.Tags.Streets.ToString()));
		return false;
	}
	const FBox& Box = Build.bAreaSpline ? AreaBox : RoadBox;
	if (!Build.Args->HasField(TEXT("x")) && !Build.Args->HasField(TEXT("y")))
	{
		Build.X = (Box.Min.X + Box.Max.X) / 2.0;
		Build.Y = (Box.Min.Y + Box.Max.Y) / 2.0;
	}
	if (!Build.Args->HasField(TEXT("z")))
	{
		Build.Z = Box.Min.Z;
	}
	if (!Build.Args->HasField(TEXT("size_m")))
	{
		const FVector Span = Box.Max - Box.Min;
		Build.SizeM = ClampCitySize((FMath::Max(Span.X, Span.Y) + SplineMarginCm) / 100.0);
	}
	return true;
}

// The kit, its building grammar and the copy of the graph that draws them. False with the refusal.
bool PrepareKit(FCityBuild& Build, FCorvantisToolResult& OutRefusal)
{
	TArray<FString> Folders = GetStringListArg(Build.Args, TEXT("assets_folder"));
	Folders.Append(GetStringListArg(Build.Args, TEXT("assets_folders")));
	const FString KitName = GetStringArgCopy(Build.Args, TEXT("kit"));
	if (Folders.Num() == 0 && KitName.IsEmpty())
	{
		return true;
	}
	FString Message;
	Build.Kit = LoadCityBuildKit(Folders, KitName, Message);
	if (!Build.Kit.IsValid())
	{
		OutRefusal = MakeToolError(CorvantisToolCode::NotFound, Message);
		return false;
	}
	if (!KitFillsACityLayer(*Build.Kit))
	{
		OutRefusal = MakeToolError(
			CorvantisToolCode::BadArgs, TEXT("Those folders have nothing a city layer can use (see classify_assets; set_kit_roles gives meshes a role)."));
		return false;
	}
	FString GrammarPath, GrammarError;
	TSharedPtr<FJsonObject> Grammar;
	if (KitWantsBuildingGrammar(*Build.Kit) && !BuildCityKitGrammar(*Build.Kit, GrammarPath, Grammar, GrammarError) && GrammarError.IsEmpty())
	{
		GrammarError = TEXT("The building grammar could not be made.");
	}
	Build.KitReport = MakeShared<FJsonObject>();
	FCityLayerFillOptions Options;
	Options.bRealSize = !Build.bFit;
	Options.StreetPropSpacingCm = GetNumberArg(Build.Args, TEXT("props_spacing_m"), 15.0) * 100.0;
	Options.bDressAfterGeneration = true;
	UPCGGraph* Copy = FillCityLayersFromKit(Build.SourceGraph, *Build.Kit, Build.Label, GrammarPath, Options, Message, Build.KitReport);
	if (!Copy)
	{
		OutRefusal = MakeToolError(CorvantisToolCode::Failed, Message);
		return false;
	}
	Build.CityGraph = Copy;
	CompleteCityLayerReport(*Build.Kit, Build.bFit, Grammar, GrammarError, Build.KitReport);
	return true;
}

// The graph rewired to the user's splines, on a road copy when no kit made one. False with the refusal.
bool FollowRoadSplines(FCityBuild& Build, FCorvantisToolResult& OutRefusal)
{
	FString Message;
	Build.Arteries = MakeShared<FJsonObject>();
	if (!Build.CityGraph->GetPathName().StartsWith(FString(CityCopiesPrefix) + TEXT("/"), ESearchCase::IgnoreCase))
	{
		UPCGGraph* Copy = CopyCityGraph(Build.CityGraph, Build.Label, TEXT("_Roads"), Message);
		if (!Copy)
		{
			OutRefusal = MakeToolError(CorvantisToolCode::Failed, Message);
			return false;
		}
		Build.CityGraph = Copy;
		// A record of an earlier kit build in the same folder would have the dressing pass dress this
		// kit-less city with that kit's props; when it stays, the caller must hear that it does.
		if (!WriteRoadOnlyCityGraphRecord(Copy, Build.Label))
		{
			Build.Arteries->SetStringField(
				TEXT("record_error"), TEXT("Could not write the city graph record: facade and street props will not be added after generation."));
		}
	}
	FRoadSplineTags Tags = Build.Tags;
	if (!Build.bAreaSpline)
	{
		Tags.Area = NAME_None;
	}
	if (!ReplaceArteriesWithSplines(Build.CityGraph, Tags, *Build.Arteries, Message))
	{
		TSharedPtr<FJsonObject> Graph = MakeShared<FJsonObject>();
		Graph->SetArrayField(TEXT("nodes"), DescribeSubgraphNodes(Build.CityGraph));
		OutRefusal = MakeToolError(
			CorvantisToolCode::RoadSplinesUnsupported, Message + TEXT(" Use style circular or medieval (PCG Primitives), or build without road_splines."))
						 .With(TEXT("graph"), MakeShared<FJsonValueObject>(Graph));
		return false;
	}
	Build.Arteries->SetBoolField(TEXT("streets_drawn"), Build.bStreetSpline);
	return true;
}

// Characters an object name cannot hold become "_": a label is free text, an object name is not.
FName MakeVolumeBaseName(const FString& Label)
{
	FString Base = Label.Left(MaxVolumeNameChars);
	for (int32 Index = 0; Index < Base.Len(); ++Index)
	{
		const TCHAR Char = Base[Index];
		if (!FChar::IsAlnum(Char) && Char != TEXT('_') && Char != TEXT('-'))
		{
			Base[Index] = TEXT('_');
		}
	}
	return FName(Base.IsEmpty() ? TEXT("PCGVolume") : *Base);
}

// A new volume in the current level with the editor's 200 cm cube as its brush; null when the
// spawn fails or makes something else.
APCGVolume* SpawnCityVolume(UWorld* World, const FVector& Location, const FString& Label)
{
	ULevel* Level = World->GetCurrentLevel();
	FActorSpawnParameters Params;
	Params.OverrideLevel = Level;
	Params.Name = MakeUniqueObjectName(Level, APCGVolume::StaticClass(), MakeVolumeBaseName(Label));
	const FTransform Transform(FRotator::ZeroRotator, Location);
	APCGVolume* Volume = Cast<APCGVolume>(World->SpawnActor(APCGVolume::StaticClass(), &Transform, Params));
	if (!Volume)
	{
		return nullptr;
	}
	UCubeBuilder* Cube = NewObject<UCubeBuilder>();
	Cube->X = CubeSideCm;
	Cube->Y = CubeSideCm;
	Cube->Z = CubeSideCm;
	Cube->bHollow = false;
	UActorFactory::CreateBrushForVolumeActor(Volume, Cube);
	if (UBrushComponent* Brush = Volume->GetBrushComponent())
	{
		Brush->ReregisterComponent();
		Brush->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Brush->SetCanEverAffectNavigation(false);
	}
	Volume->Tags.AddUnique(GetPcgCityTag());
	return Volume;
}

// The label as the editor numbers a copy's ("City" -> "City2", "Block_7" -> "Block_8") when another
// actor holds it. The label is also the job id, the remembered parameters' key and the graph copies'
// folder: a new city under a held label would answer for, and overwrite, the other one.
FString MakeFreeActorLabel(UWorld* World, const FString& Label)
{
	TSet<FString> Held;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		Held.Add(It->GetActorLabel());
	}
	// In a World Partition map the actors of regions not loaded hold their labels too.
	for (const FUnloadedActor& Unloaded : CollectUnloadedActors(World))
	{
		Held.Add(Unloaded.Label);
	}
	if (!Held.Contains(Label))
	{
		return Label;
	}
	int32 Digits = 0;
	while (Digits < Label.Len() && FChar::IsDigit(Label[Label.Len() - 1 - Digits]))
	{
		++Digits;
	}
	// A long run of digits is part of the name, not a number the editor would count on from.
	const bool bNumbered = Digits > 0 && Digits < 9 && Digits < Label.Len();
	const FString Base = bNumbered ? Label.LeftChop(Digits) : Label;
	int64 Number = bNumbered ? FCString::Atoi64(*Label.Right(Digits)) + 1 : 2;
	FString Free = FString::Printf(TEXT("%s%lld"), *Base, Number);
	while (Held.Contains(Free))
	{
		Free = FString::Printf(TEXT("%s%lld"), *Base, ++Number);
	}
	return Free;
}

// Places (or moves) and sizes the volume and points its component at the city's graph; inside the
// build's transaction. False with the refusal, the new volume gone.
bool PlaceVolume(FCityBuild& Build, FCorvantisToolResult& OutRefusal)
{
	const FVector Location(Build.X, Build.Y, Build.Z);
	const bool bNew = Build.Reused == nullptr;
	if (bNew)
	{
		Build.Volume = SpawnCityVolume(Build.World, Location, Build.Label);
		if (!Build.Volume)
		{
			OutRefusal = MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("Could not create the PCG volume."));
			return false;
		}
	}
	else
	{
		Build.Volume = Build.Reused;
		Build.Volume->Modify();
		Build.Volume->SetActorLocation(Location);
	}
	const double Side = Build.SizeM * 100.0 / CubeSideCm;
	Build.Volume->SetActorScale3D(FVector(Side, Side, Build.HeightM * 100.0 / CubeSideCm));
	if (bNew || Build.bLabelGiven)
	{
		Build.Volume->SetActorLabel(Build.Label);
	}
	const FString Folder = GetStringArgCopy(Build.Args, TEXT("folder"));
	if (bNew || !Folder.IsEmpty())
	{
		Build.Volume->SetFolderPath(FName(Folder.IsEmpty() ? TEXT("PCG") : *Folder));
	}
	Build.Component = Build.Volume->FindComponentByClass<UPCGComponent>();
	if (!Build.Component)
	{
		if (bNew)
		{
			Build.Volume->Destroy();
		}
		OutRefusal = MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("The PCG volume has no PCG component."));
		return false;
	}
	Build.Component->Modify();
	if (Build.Component->GetGraph() != Build.CityGraph)
	{
		Build.Component->SetGraph(Build.CityGraph);
	}
	return true;
}

// The caller's parameters, the road widths the caller's parameters do not set, and with a kit the
// sizes raised to its measures; inside the build's transaction.
void WriteParameters(FCityBuild& Build)
{
	UPCGGraphInstance* Instance = Build.Component->GetGraphInstance();
	if (!Instance)
	{
		return;
	}
	const TSharedPtr<FJsonObject>* Given = nullptr;
	const bool bHasParams = Build.Args->TryGetObjectField(TEXT("params"), Given) && Given->IsValid();
	if (bHasParams)
	{
		Instance->Modify();
		ApplyGraphParams(Instance, Instance->GetUserParametersStruct(), *Given, Build.Applied, Build.Rejected);
	}
	TSharedPtr<FJsonObject> UserParams = bHasParams ? CopyArguments(*Given) : MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> Widths = MakeShared<FJsonObject>();
	const double AvenueM = GetNumberArg(Build.Args, TEXT("avenue_width_m"), 0.0);
	const double StreetM = GetNumberArg(Build.Args, TEXT("street_width_m"), 0.0);
	if (AvenueM > 0.0 && !UserParams->HasField(TEXT("ArteryRoadWidth")))
	{
		Widths->SetNumberField(TEXT("ArteryRoadWidth"), AvenueM * 100.0);
	}
	if (StreetM > 0.0 && !UserParams->HasField(TEXT("CollectorRoadWidth")))
	{
		Widths->SetNumberField(TEXT("CollectorRoadWidth"), StreetM * 100.0);
	}
	if (Widths->Values.Num() > 0)
	{
		Instance->Modify();
		ApplyGraphParams(Instance, Instance->GetUserParametersStruct(), Widths, Build.Applied, Build.Rejected);
		for (const auto& Width : Widths->Values)
		{
			UserParams->SetField(Width.Key, Width.Value);
		}
	}
	if (Build.Kit.IsValid())
	{
		Instance->Modify();
		Build.AutoParams = ComputeAutoCityParams(Instance, MeasureCityKit(*Build.Kit), UserParams, Build.Applied, Build.Rejected, Build.AutoNotes);
	}
}

FCorvantisToolResult WriteResult(FCityBuild& Build, bool bGenerated)
{
	TSharedPtr<FJsonObject> Result = VolumeSummaryToJson(Build.Volume, Build.Component);
	Result->SetNumberField(TEXT("size_m"), Build.SizeM);
	Result->SetBoolField(TEXT("reused"), Build.Reused != nullptr);
	const FString Label = Build.Volume->GetActorLabel();
	if (!Build.TakenLabel.IsEmpty())
	{
		Result->SetStringField(TEXT("label_note"),
			FString::Printf(
				TEXT("Another actor in the level is labelled %s: this new city is %s (its job_id and the name to use for it)."), *Build.TakenLabel, *Label));
	}
	if (Build.Reused)
	{
		Result->SetStringField(TEXT("reused_note"),
			FString::Printf(TEXT("The city already in the level (%s) was resized, moved and regenerated in place; no second city was made. For a second "
								 "city pass new: true or another centre."),
				*Label));
	}
	if (bGenerated)
	{
		StartPcgJob(Result, Label, true);
	}
	if (!Build.GraphNote.IsEmpty())
	{
		Result->SetStringField(TEXT("graph_note"), Build.GraphNote);
	}
	if (Build.OldCopiesDeleted > 0)
	{
		Result->SetNumberField(TEXT("old_copies_deleted"), Build.OldCopiesDeleted);
	}
	if (Build.FromSetup->Values.Num() > 0)
	{
		Result->SetObjectField(TEXT("from_setup"), Build.FromSetup);
	}
	if (Build.KitReport.IsValid())
	{
		Result->SetObjectField(TEXT("models"), Build.KitReport);
	}
	else
	{
		Result->SetStringField(TEXT("models"), TEXT("none: Epic's own pieces. For the user's models pass assets_folder, assets_folders or kit."));
	}
	if (Build.Arteries.IsValid())
	{
		Result->SetObjectField(TEXT("roads"), Build.Arteries);
		Result->SetArrayField(TEXT("road_splines_found"), Build.SplinesFound);
	}
	Result->SetArrayField(TEXT("applied"), Build.Applied);
	SetCappedListField(*Result, TEXT("rejected"), Build.Rejected);
	const bool bHasAuto = Build.AutoParams.IsValid() && Build.AutoParams->Values.Num() > 0;
	TSharedPtr<FJsonValue> Remembered = MakeShared<FJsonValueNull>();
	if (bHasAuto)
	{
		Remembered = MakeShared<FJsonValueObject>(Build.AutoParams);
	}
	GetCityBuildStatics().Add(Label, Remembered);
	if (bHasAuto)
	{
		Result->SetObjectField(TEXT("auto_params"), Build.AutoParams);
	}
	if (Build.AutoNotes.Num() > 0)
	{
		Result->SetArrayField(TEXT("auto_params_missing"), Build.AutoNotes);
	}
	Result->SetStringField(TEXT("next"),
		bGenerated ? TEXT("Generation runs in the background: pcg_job_status with this job_id says when it is done. Do not "
						  "build it again meanwhile.")
				   : TEXT("Not generated yet: call regenerate_pcg."));
	return MarkToolOk(Result);
}
} // namespace

FCorvantisToolResult HandleBuildPcgCity(const TSharedPtr<FJsonObject>& InArgs)
{
	FCityBuild Build;
	Build.Args = CopyArguments(InArgs);
	FCorvantisToolResult Refusal;
	Build.World = RequireEditorWorld(Refusal);
	if (!Build.World)
	{
		return Refusal;
	}
	// Lists and maps of names past the batch limit are refused before anything is read or written:
	// each missing folder would be looked up, and each refused parameter answered.
	FString TooMany = FindOverBatchArg(Build.Args, {TEXT("params"), TEXT("assets_folder"), TEXT("assets_folders")});
	if (TooMany.IsEmpty())
	{
		TooMany = FindOverBatchRoadSplineTags(Build.Args);
	}
	if (!TooMany.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, TooMany);
	}
	FillFromSetup(Build);

	FString GraphName = GetStringArgCopy(Build.Args, TEXT("graph"));
	if (GraphName.StartsWith(CityCopiesPrefix, ESearchCase::IgnoreCase))
	{
		Build.GraphNote = FString::Printf(
			TEXT("graph %s ignored: it is a city copy Norwenthal made; every build makes its own from style, with kit or assets_folder."), *GraphName);
		GraphName.Reset();
	}
	FString GraphPath, Message;
	Build.SourceGraph = ResolveCityGraph(GraphName.IsEmpty() ? GetStringArgCopy(Build.Args, TEXT("style")) : GraphName, GraphPath, Message);
	if (!Build.SourceGraph)
	{
		return MakeToolError(CorvantisToolCode::NotFound, Message);
	}
	Build.CityGraph = Build.SourceGraph;
	if (!ReadPlacement(Build, Message))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, Message);
	}
	const FString Folder = GetStringArgCopy(Build.Args, TEXT("folder"));
	if (!FitsInAName(Folder))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TooLongForANameError(TEXT("folder")));
	}

	Build.bRoadSplines = ParseRoadSplinesArg(Build.Args, Build.Tags);
	if (Build.bRoadSplines && !CollectRoadSplines(Build, Refusal))
	{
		return Refusal;
	}

	Build.Label = GetStringArgCopy(Build.Args, TEXT("label"));
	// The editor keeps its old label for one too long for a name: the city would answer, and keep its
	// job and record, under a label no actor has.
	if (!FitsInAName(Build.Label))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TooLongForANameError(TEXT("label")));
	}
	Build.bLabelGiven = !Build.Label.IsEmpty();
	if (!Build.bLabelGiven)
	{
		Build.Label = FString::Printf(TEXT("PCG_City_%s"), *Build.SourceGraph->GetName());
	}
	if (!GetBoolArg(Build.Args, TEXT("new"), false))
	{
		FString Unloaded;
		Build.Reused = FindOrReuseCityVolume(Build.World, Build.SourceGraph, Build.X, Build.Y, Build.bLabelGiven ? Build.Label : FString(), &Unloaded);
		// A city standing here in a region that is not loaded cannot be rebuilt in place, and a second
		// one would be stacked on it.
		if (!Build.Reused && !Unloaded.IsEmpty())
		{
			return MakeToolError(CorvantisToolCode::BadArgs,
				FString::Printf(TEXT("The city %s stands here in a region of this World Partition map that is not loaded: load that region (Window > "
									 "World Partition) to rebuild it in place, or pass new: true or another centre."),
					*Unloaded));
		}
		if (Build.Reused && !Build.bLabelGiven)
		{
			Build.Label = Build.Reused->GetActorLabel();
		}
	}
	if (!Build.Reused)
	{
		const FString Free = MakeFreeActorLabel(Build.World, Build.Label);
		if (Free != Build.Label)
		{
			Build.TakenLabel = Build.Label;
			Build.Label = Free;
		}
	}

	// Checked before the old copies go, so that a refused call deletes nothing. A member of the wrong
	// type would otherwise read as absent and the build would go on without what the caller asked for.
	const TSharedPtr<FJsonValue> ParamsValue = Build.Args->TryGetField(TEXT("params"));
	if (ParamsValue.IsValid() && ParamsValue->Type != EJson::Object && ParamsValue->Type != EJson::Null)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("params must be an object of graph parameters {Name: value}."));
	}
	const TSharedPtr<FJsonValue> ScaleValue = Build.Args->TryGetField(TEXT("buildings_scale"));
	if (ScaleValue.IsValid() && ScaleValue->Type != EJson::String && ScaleValue->Type != EJson::Null)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("buildings_scale must be a string: fit or real."));
	}
	const FString Scale = GetStringArgCopy(Build.Args, TEXT("buildings_scale")).ToLower();
	if (!Scale.IsEmpty() && Scale != TEXT("fit") && Scale != TEXT("real"))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, FString::Printf(TEXT("buildings_scale must be fit or real (got %s)."), *Scale));
	}
	Build.bFit = Scale == TEXT("fit");
	// Before the transaction: deleting assets resets the editor's undo history, and may not happen
	// while a transaction is open.
	Build.OldCopiesDeleted = DeleteOldCityGraphCopies(Build.Label, Build.World);

	if (!PrepareKit(Build, Refusal) || (Build.bRoadSplines && !FollowRoadSplines(Build, Refusal)))
	{
		return Refusal;
	}

	const bool bGenerate = GetBoolArg(Build.Args, TEXT("generate"), true);
	{
		FScopedTransaction Transaction(TEXT("Corvantis"), LOCTEXT("BuildPcgCity", "Corvantis Build PCG City"), nullptr);
		if (!PlaceVolume(Build, Refusal))
		{
			Transaction.Cancel();
			return Refusal;
		}
		WriteParameters(Build);
		// A reused city's old output and dress go inside the step, recorded, so that its undo brings
		// the city back whole with its dress.
		if (bGenerate && Build.Reused)
		{
			Build.Component->CleanupLocal(true);
		}
	}

	// Generation starts once the undo step is closed: what it makes belongs to the job, and the
	// dress that follows it is an undo step of its own.
	if (bGenerate)
	{
		Build.Component->GenerateLocal(true);
	}
	GEditor->RedrawLevelEditingViewports();
	return WriteResult(Build, bGenerate);
}

#undef LOCTEXT_NAMESPACE
