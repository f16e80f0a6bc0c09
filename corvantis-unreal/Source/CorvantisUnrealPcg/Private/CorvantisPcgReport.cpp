#include "CorvantisPcgReport.h"

#include "Components/InstancedStaticMeshComponent.h"
#include "City/CorvantisPcgJobs.h"
#include "Engine/StaticMesh.h"
#include "EngineUtils.h"
#include "Grid/PCGPartitionActor.h"
#include "PCGComponent.h"
#include "PCGGraph.h"

namespace
{
// Scale statistics read at most this many instances of a component; counts take them all.
constexpr int32 MaxScaledInstances = 4000;
constexpr int32 MaxMeshEntries = 20;
constexpr int32 MaxReportWarnings = 8;

const TCHAR* const NoBuildingsLine = TEXT("No buildings were generated.");
const TCHAR* const NoLotsLine = TEXT(" PCG reported steps with no input data (pcg_warnings): the graph made no buildable lots for them.");
const TCHAR* const ChangedParamsLine = TEXT(
	" The build changed %s (auto_params): if a lot or block size is among them, set it back to the graph's default with set_pcg_params (describe_pcg_graph shows the default) and regenerate.");
const TCHAR* const CheckLotsLine = TEXT(" Check the lot parameters (BuildableLotsRatio and the lot sizes) with describe_pcg_graph.");
const TCHAR* const EmptyLayerLine = TEXT("Layer %s generated none of the kit's pieces.");
const TCHAR* const NoInputLine = TEXT("PCG reported steps with no input data (pcg_warnings); the layers above still generated.");
const TCHAR* const ProblemText = TEXT(
	"None of the developer's models were generated: the city has only PCG's own meshes. Say so plainly; do not count buildings that are not there. Check the folder with classify_assets and build again.");
const TCHAR* const FixShrunkText = TEXT(
	"Shrunk meshes (the developer's own) were placed smaller than their real size on every axis. Whole buildings: build again with buildings_scale real (the default), and if they do not fit, raise the graph's lot or block size with params (describe_pcg_graph names them). Trees: they now keep their own size; build again. Everything tiny at once: the kit may be authored in metres (see units_warning in classify_assets).");
const TCHAR* const FixText = TEXT(
	"Distorted meshes (the developer's own) are scaled taller or flatter than wide. Whole buildings: build again with buildings_scale real. Facade pieces: a piece in the wrong group (rename it with wall/window/door/corner) or a piece much taller than a storey. Never scale the PCG volume by hand: build_pcg_city again with size_m.");

double RoundHundredths(double Value)
{
	return FMath::FloorToDouble(Value * 100.0 + 0.5) / 100.0;
}

TSharedPtr<FJsonObject> ScaleToJson(const FVector& Scale)
{
	TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetNumberField(TEXT("x"), RoundHundredths(Scale.X));
	Object->SetNumberField(TEXT("y"), RoundHundredths(Scale.Y));
	Object->SetNumberField(TEXT("z"), RoundHundredths(Scale.Z));
	return Object;
}

TSharedPtr<FJsonValue> MeshEntryToJson(const FString& Name, const FPcgMeshStats& Stats)
{
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("mesh"), Name);
	Entry->SetBoolField(TEXT("project"), Stats.bProject);
	Entry->SetNumberField(TEXT("instances"), Stats.Count);
	Entry->SetObjectField(TEXT("scale_min"), ScaleToJson(Stats.MinScale));
	Entry->SetObjectField(TEXT("scale_max"), ScaleToJson(Stats.MaxScale));
	Entry->SetNumberField(TEXT("height_to_width_min"), RoundHundredths(Stats.MinHeightToWidth));
	Entry->SetNumberField(TEXT("height_to_width_max"), RoundHundredths(Stats.MaxHeightToWidth));
	Entry->SetBoolField(TEXT("distorted"), IsMeshDistorted(Stats));
	Entry->SetBoolField(TEXT("shrunk"), IsMeshShrunk(Stats));
	return MakeShared<FJsonValueObject>(Entry);
}

// The volume's actor, then each partition actor holding a local component of the volume's.
TArray<AActor*> GatherGeneratingActors(UWorld* World, AActor* Actor, const UPCGComponent* Component)
{
	TArray<AActor*> Actors;
	if (Actor)
	{
		Actors.Add(Actor);
	}
	if (!World || !Component)
	{
		return Actors;
	}
	for (TActorIterator<APCGPartitionActor> It(World); It; ++It)
	{
		if (It->GetLocalComponent(Component))
		{
			Actors.Add(*It);
		}
	}
	return Actors;
}

// Mesh statistics by mesh name (any case), in the order meshes were first met.
void GatherMeshStats(const TArray<AActor*>& Actors, TMap<FString, FPcgMeshStats>& OutStats)
{
	static const FName GeneratedTag(TEXT("PCG Generated Component"));
	for (const AActor* Actor : Actors)
	{
		TArray<UInstancedStaticMeshComponent*> Components;
		Actor->GetComponents(Components);
		for (const UInstancedStaticMeshComponent* Component : Components)
		{
			const UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr;
			if (!Mesh || !Component->ComponentHasTag(GeneratedTag))
			{
				continue;
			}
			FPcgMeshStats& Stats = OutStats.FindOrAdd(Mesh->GetName());
			Stats.Path = Mesh->GetPathName();
			Stats.bProject = Stats.Path.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase);
			Stats.bTallerThan50Cm = Mesh->GetBounds().BoxExtent.Z * 2.0 > 50.0;
			const int32 Count = Component->GetInstanceCount();
			Stats.Count += Count;
			for (int32 Index = 0; Index < FMath::Min(Count, MaxScaledInstances); ++Index)
			{
				FTransform Transform;
				if (Component->GetInstanceTransform(Index, Transform, true))
				{
					Stats.AddScale(Transform.GetScale3D());
				}
			}
		}
	}
}

// Kit layers of a city graph's record with their instance counts; false when the graph has no record.
bool CountKitLayers(const AActor* Actor, const UPCGComponent* Component, const TMap<FString, FPcgMeshStats>& Stats, TSharedPtr<FJsonObject>& Report)
{
	const TMap<FString, FString> Record = ReadCityGraphRecord(Component ? Component->GetGraph() : nullptr);
	if (Record.Num() == 0)
	{
		return false;
	}
	TMap<FString, int32> Layers;
	for (const TPair<FString, FString>& Pair : Record)
	{
		Layers.FindOrAdd(Pair.Value);
	}
	for (const TPair<FString, FPcgMeshStats>& Mesh : Stats)
	{
		if (const FString* Layer = Record.Find(Mesh.Value.Path))
		{
			Layers.FindOrAdd(*Layer) += Mesh.Value.Count;
		}
	}
	TMap<FString, int32> DressByLayer;
	TMap<FString, int32> DressByMesh;
	if (CountDressInstancesByLayer(Actor, DressByLayer, DressByMesh))
	{
		for (const TPair<FString, int32>& Layer : DressByLayer)
		{
			Layers.FindOrAdd(Layer.Key) += Layer.Value;
		}
		TSharedPtr<FJsonObject> Placed = MakeShared<FJsonObject>();
		for (const TPair<FString, int32>& Mesh : DressByMesh)
		{
			Placed->SetNumberField(Mesh.Key, Mesh.Value);
		}
		Report->SetObjectField(TEXT("placed_after_generation"), Placed);
	}
	TSharedPtr<FJsonObject> ByLayer = MakeShared<FJsonObject>();
	for (const TPair<FString, int32>& Layer : Layers)
	{
		ByLayer->SetNumberField(Layer.Key, Layer.Value);
	}
	Report->SetObjectField(TEXT("kit_instances_by_layer"), ByLayer);
	return true;
}

// The names of the automatic parameters the last city build of this label changed, or empty.
FString DescribeRememberedParams(const FString& JobName)
{
	const TSharedPtr<FJsonValue>* Remembered = GetCityBuildStatics().Find(JobName);
	const TSharedPtr<FJsonObject> Params = Remembered && Remembered->IsValid() && (*Remembered)->Type == EJson::Object ? (*Remembered)->AsObject() : nullptr;
	if (!Params.IsValid())
	{
		return FString();
	}
	TArray<FString> Names;
	for (const auto& Param : Params->Values)
	{
		Names.Add(Param.Key);
	}
	return FString::Join(Names, TEXT(", "));
}

FString Diagnose(const TArray<FString>& EmptyLayers, bool bNoInput, const FString& JobName)
{
	TArray<FString> Lines;
	for (const FString& Layer : EmptyLayers)
	{
		if (!Layer.Equals(TEXT("buildings"), ESearchCase::IgnoreCase))
		{
			continue;
		}
		FString Line = NoBuildingsLine;
		if (bNoInput)
		{
			Line += NoLotsLine;
		}
		const FString Changed = DescribeRememberedParams(JobName);
		Line += Changed.IsEmpty() ? FString(CheckLotsLine) : FString::Printf(ChangedParamsLine, *Changed);
		Lines.Add(Line);
		break;
	}
	for (const FString& Layer : EmptyLayers)
	{
		if (!Layer.Equals(TEXT("buildings"), ESearchCase::IgnoreCase))
		{
			Lines.Add(FString::Printf(EmptyLayerLine, *Layer));
		}
	}
	if (Lines.Num() == 0 && bNoInput)
	{
		Lines.Add(NoInputLine);
	}
	return FString::Join(Lines, TEXT(" "));
}
} // namespace

void FPcgMeshStats::AddScale(const FVector& Scale)
{
	const FVector Abs(FMath::Abs(Scale.X), FMath::Abs(Scale.Y), FMath::Abs(Scale.Z));
	MinScale = FVector(FMath::Min(MinScale.X, Abs.X), FMath::Min(MinScale.Y, Abs.Y), FMath::Min(MinScale.Z, Abs.Z));
	MaxScale = FVector(FMath::Max(MaxScale.X, Abs.X), FMath::Max(MaxScale.Y, Abs.Y), FMath::Max(MaxScale.Z, Abs.Z));
	const double Width = (Abs.X + Abs.Y) * 0.5;
	if (Width > 1e-4f)
	{
		const double Ratio = Abs.Z / Width;
		MinHeightToWidth = FMath::Min(MinHeightToWidth, Ratio);
		MaxHeightToWidth = FMath::Max(MaxHeightToWidth, Ratio);
	}
}

bool IsMeshDistorted(const FPcgMeshStats& Stats)
{
	if (!Stats.bProject || !Stats.bTallerThan50Cm || Stats.MaxHeightToWidth <= 0.0)
	{
		return false;
	}
	if (!(Stats.MinHeightToWidth < 0.8 || Stats.MaxHeightToWidth > 1.25))
	{
		return false;
	}
	return FMath::Abs(Stats.MinScale.Z - 1.0) > 0.02 || FMath::Abs(Stats.MaxScale.Z - 1.0) > 0.02 || FMath::Max(Stats.MaxScale.X, Stats.MaxScale.Y) > 1.6 ||
		FMath::Min(Stats.MinScale.X, Stats.MinScale.Y) < 0.05;
}

bool IsMeshShrunk(const FPcgMeshStats& Stats)
{
	return Stats.bProject && Stats.bTallerThan50Cm && Stats.Count >= 1 && FMath::Max(FMath::Max(Stats.MaxScale.X, Stats.MaxScale.Y), Stats.MaxScale.Z) < 0.8;
}

TSharedPtr<FJsonObject> BuildVolumeReport(UWorld* World, AActor* Actor, const UPCGComponent* Component)
{
	TMap<FString, FPcgMeshStats> Stats;
	GatherMeshStats(GatherGeneratingActors(World, Actor, Component), Stats);

	TArray<FString> Names;
	for (const TPair<FString, FPcgMeshStats>& Mesh : Stats)
	{
		Names.Add(Mesh.Key);
	}
	// Distorted meshes first, then the most placed; ties keep the order meshes were met in.
	Names.StableSort(
		[&Stats](const FString& A, const FString& B)
		{
			const FPcgMeshStats& SA = Stats.FindChecked(A);
			const FPcgMeshStats& SB = Stats.FindChecked(B);
			const bool bDistortedA = IsMeshDistorted(SA);
			const bool bDistortedB = IsMeshDistorted(SB);
			return bDistortedA != bDistortedB ? bDistortedA : SA.Count > SB.Count;
		});

	int32 Instances = 0, ProjectInstances = 0, Distorted = 0, Shrunk = 0;
	TArray<TSharedPtr<FJsonValue>> ByMesh;
	for (const FString& Name : Names)
	{
		const FPcgMeshStats& Mesh = Stats.FindChecked(Name);
		Instances += Mesh.Count;
		ProjectInstances += Mesh.bProject ? Mesh.Count : 0;
		Distorted += IsMeshDistorted(Mesh) ? 1 : 0;
		Shrunk += IsMeshShrunk(Mesh) ? 1 : 0;
		if (ByMesh.Num() < MaxMeshEntries && Mesh.MaxHeightToWidth > 0.0)
		{
			ByMesh.Add(MeshEntryToJson(Name, Mesh));
		}
	}
	TSharedPtr<FJsonObject> Report = MakeShared<FJsonObject>();
	Report->SetNumberField(TEXT("instances"), Instances);
	Report->SetNumberField(TEXT("meshes"), Names.Num());
	Report->SetNumberField(TEXT("project_instances"), ProjectInstances);
	Report->SetNumberField(TEXT("distorted_meshes"), Distorted);
	Report->SetNumberField(TEXT("shrunk_meshes"), Shrunk);
	Report->SetArrayField(TEXT("by_mesh"), ByMesh);

	CountKitLayers(Actor, Component, Stats, Report);

	const FString JobName = Actor ? Actor->GetActorLabel() : FString();
	TArray<TSharedPtr<FJsonValue>> Warnings;
	GetPcgWarnings(GetPcgLogCapture(), Warnings, JobName, MaxReportWarnings);
	if (Warnings.Num() > 0)
	{
		Report->SetArrayField(TEXT("pcg_warnings"), Warnings);
	}

	TArray<FString> EmptyLayers;
	const TSharedPtr<FJsonObject>* ByLayer = nullptr;
	if (Report->TryGetObjectField(TEXT("kit_instances_by_layer"), ByLayer))
	{
		for (const auto& Layer : (*ByLayer)->Values)
		{
			if (Layer.Value->AsNumber() <= 0.0)
			{
				EmptyLayers.Add(Layer.Key);
			}
		}
	}
	if (EmptyLayers.Num() > 0)
	{
		TArray<TSharedPtr<FJsonValue>> Empty;
		for (const FString& Layer : EmptyLayers)
		{
			Empty.Add(MakeShared<FJsonValueString>(Layer));
		}
		Report->SetArrayField(TEXT("empty_layers"), Empty);
	}
	const bool bNoInput = Warnings.ContainsByPredicate([](const TSharedPtr<FJsonValue>& Entry) { return ClassifyPcgWarning(Entry->AsObject()); });
	const FString Diagnosis = Diagnose(EmptyLayers, bNoInput, JobName);
	if (!Diagnosis.IsEmpty())
	{
		Report->SetStringField(TEXT("diagnosis"), Diagnosis);
	}
	const UPCGGraph* Graph = Component ? Component->GetGraph() : nullptr;
	if (Graph && Graph->GetPathName().StartsWith(TEXT("/Game/Norwenthal/Cities/"), ESearchCase::IgnoreCase) && ProjectInstances == 0)
	{
		Report->SetStringField(TEXT("problem"), ProblemText);
	}
	if (Shrunk > 0)
	{
		Report->SetStringField(TEXT("fix_shrunk"), FixShrunkText);
	}
	if (Distorted > 0)
	{
		Report->SetStringField(TEXT("fix"), FixText);
	}
	return Report;
}
