#include "Tools/Kit/Build/CorvantisStationBuilder.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Math/RotationMatrix.h"
#include "ScopedTransaction.h"

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
constexpr int32 MaxStationPieces = 50000;
constexpr double TrackSampleCm = 50.0;
constexpr double SmallestTrackStepCm = 10.0;
constexpr double SmallestPeriodCm = 10.0;
constexpr double DefaultLengthM = 120.0;
// Bounds the points of the default line whatever the caller passes.
constexpr double LongestLengthM = 2000.0;

const TArray<const TCHAR*> StationLayers = {TEXT("tracks"), TEXT("platforms"), TEXT("structure"), TEXT("stairs"), TEXT("station_props")};

// Yaw + 180 brought into (-180, 180].
double TurnAround(double Yaw)
{
	return NormalizeAngle180(Yaw + 180.0);
}

bool ReadLayoutFrom(const TSharedPtr<FJsonObject>& Sequences, const TCHAR* Origin, FStationLayout& OutLayout)
{
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	if (!Sequences.IsValid() || !Sequences->TryGetArrayField(TEXT("items"), Items) || !Items)
	{
		return false;
	}
	OutLayout.Origin = Origin;
	Sequences->TryGetStringField(TEXT("track"), OutLayout.Track);
	Sequences->TryGetNumberField(TEXT("track_step_cm"), OutLayout.TrackStepCm);
	Sequences->TryGetNumberField(TEXT("track_yaw"), OutLayout.TrackYaw);
	for (const TSharedPtr<FJsonValue>& Value : *Items)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		OutLayout.Items.Add(Value.IsValid() && Value->TryGetObject(Object) && Object ? ReadStationItem(*Object) : FStationItem());
	}
	return true;
}

FStationItem MakeItem(const FKitMesh& Mesh, const TCHAR* Mode, double SideCm, double UpCm, double Yaw, double PeriodCm, double PhaseCm)
{
	FStationItem Item;
	Item.Mesh = Mesh.Path;
	Item.Mode = Mode;
	Item.SideCm = SideCm;
	Item.UpCm = UpCm;
	Item.Yaw = Yaw;
	Item.PeriodCm = PeriodCm;
	Item.PhaseCm = PhaseCm;
	return Item;
}

// The layout a kit's roles suggest: platforms, pillars, canopies, edges, stairs and a few props on
// both sides of the track, measured from the pieces' sizes.
void ReadDefaultLayout(const FKit& Kit, FStationLayout& OutLayout)
{
	const FKitMesh* Track = nullptr;
	TMap<FString, TArray<const FKitMesh*>> ByPart;
	TArray<const FKitMesh*> Props;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (IsKitWord(Mesh.Category, TEXT("structure")))
		{
			if (IsKitWord(Mesh.Part, TEXT("track")))
			{
				if (!Track || FMath::Max(Mesh.Size.X, Mesh.Size.Y) > FMath::Max(Track->Size.X, Track->Size.Y))
				{
					Track = &Mesh;
				}
			}
			else
			{
				ByPart.FindOrAdd(Mesh.Part).Add(&Mesh);
			}
		}
		else if (IsKitWord(Mesh.Category, TEXT("prop")) && Props.Num() < 4 &&
			(Mesh.Part.IsEmpty() || IsKitWord(Mesh.Part, TEXT("street")) || IsKitWord(Mesh.Part, TEXT("dressing"))))
		{
			Props.Add(&Mesh);
		}
	}
	if (!Track)
	{
		return;
	}
	OutLayout.Origin = TEXT("default");
	OutLayout.Track = Track->Path;
	const bool bAlongX = Track->Size.X >= Track->Size.Y;
	OutLayout.TrackStepCm = bAlongX ? Track->Size.X : Track->Size.Y;
	OutLayout.TrackYaw = bAlongX ? 0.0 : 90.0;
	const double W = bAlongX ? Track->Size.Y : Track->Size.X;

	auto FirstOf = [&ByPart](const TCHAR* Part) -> const FKitMesh*
	{
		const TArray<const FKitMesh*>* Listed = ByPart.Find(Part);
		return Listed && Listed->Num() > 0 ? (*Listed)[0] : nullptr;
	};
	auto ByShape = [](const FKitMesh& Mesh) { return Mesh.Size.X >= Mesh.Size.Y ? 0.0 : 90.0; };
	auto Longer = [](const FKitMesh& Mesh) { return FMath::Max(Mesh.Size.X, Mesh.Size.Y); };
	auto Shorter = [](const FKitMesh& Mesh) { return FMath::Min(Mesh.Size.X, Mesh.Size.Y); };

	const FKitMesh* Platform = FirstOf(TEXT("platform")) ? FirstOf(TEXT("platform")) : FirstOf(TEXT("floor"));
	const FKitMesh* Pillar = FirstOf(TEXT("pillar"));
	const double D = Platform ? Shorter(*Platform) : 400.0;
	const double O = W / 2.0 + 80.0;
	const double Hp = Pillar ? Pillar->Size.Z : 450.0;

	TArray<FStationItem>& Items = OutLayout.Items;
	if (Platform)
	{
		const double H = Platform->Size.Z;
		AddMirroredStationItem(Items, MakeItem(*Platform, TEXT("continuous"), O + D / 2.0, 90.0 - H / 2.0, ByShape(*Platform), Longer(*Platform), 0.0));
	}
	if (Pillar)
	{
		AddMirroredStationItem(Items, MakeItem(*Pillar, TEXT("periodic"), O + 0.75 * D, Pillar->Size.Z / 2.0 + 90.0, 0.0, 1200.0, 600.0));
	}
	if (const FKitMesh* Canopy = FirstOf(TEXT("canopy")))
	{
		const double Period = FMath::Max(Longer(*Canopy), 600.0);
		AddMirroredStationItem(
			Items, MakeItem(*Canopy, TEXT("periodic"), O + D / 2.0, Canopy->Size.Z / 2.0 + Hp + 90.0, ByShape(*Canopy), Period, Period / 2.0));
	}
	if (const FKitMesh* Edge = FirstOf(TEXT("edge")))
	{
		AddMirroredStationItem(
			Items, MakeItem(*Edge, TEXT("continuous"), O + D - Shorter(*Edge) / 2.0, Edge->Size.Z / 2.0 + 90.0, ByShape(*Edge), Longer(*Edge), 0.0));
	}
	if (const FKitMesh* Stair = FirstOf(TEXT("stair")))
	{
		FStationItem Item = MakeItem(*Stair, TEXT("end"), O + D / 2.0, Stair->Size.Z / 2.0 + 90.0, 0.0, 0.0, 0.0);
		Item.EndCm = 400.0;
		Item.End = TEXT("both");
		AddMirroredStationItem(Items, Item);
	}
	for (int32 Index = 0; Index < Props.Num(); ++Index)
	{
		const FKitMesh& Prop = *Props[Index];
		AddMirroredStationItem(Items, MakeItem(Prop, TEXT("periodic"), O + 0.6 * D, Prop.Size.Z / 2.0 + 90.0, 0.0, 1600.0, 400.0 + 400.0 * Index));
	}
}

// The straight track of a build without drawn tracks, its centre on the ground unless given.
FTrackLine MakeDefaultLine(UWorld* World, const FStationBuildOptions& Options, double LengthCm)
{
	FVector Camera;
	FRotator Rotation;
	const bool bHasView = GetLevelViewportView(Camera, Rotation);
	FVector Centre = Options.bHasCenter ? Options.Center : FVector::ZeroVector;
	FVector Along(1.0, 0.0, 0.0);
	if (bHasView)
	{
		const FVector Ahead = FlattenToGround(Rotation.Vector());
		const FVector Facing = GetGroundFacing(Rotation);
		Along = FVector(-Facing.Y, Facing.X, 0.0);
		if (!Options.bHasCenter)
		{
			TArray<AActor*> Ignored = FindActorsWithTag(World, CorvantisBuildTags::Station);
			if (Options.bSample)
			{
				Ignored.Append(FindActorsWithTag(World, CorvantisBuildTags::Sample));
			}
			const FVector Flat = Camera + Ahead * 4000.0;
			Centre = FVector(Flat.X, Flat.Y, TraceRoadGroundZ(World, Flat.X, Flat.Y, 0.0, Ignored));
		}
	}
	FTrackLine Line;
	Line.LengthCm = LengthCm;
	for (int32 Step = 0; Step * TrackSampleCm <= LengthCm; ++Step)
	{
		Line.Points.Add(Centre + Along * (Step * TrackSampleCm - LengthCm / 2.0));
	}
	// A length between two samples still ends at its end point, so the last stretch is laid along
	// the line and the line stays centred.
	if ((Line.Points.Num() - 1) * TrackSampleCm < LengthCm - 1e-6)
	{
		Line.Points.Add(Centre + Along * (LengthCm / 2.0));
	}
	return Line;
}

void PlaceItem(FStationPlacer& Placer, const FStationLayout& Layout, const FStationItem& Item, const FTrackLine& Line)
{
	const double Length = Line.LengthCm;
	auto PlaceAt = [&](double Distance, double Yaw) { PlaceOnTrackLine(Placer, Layout, Item.Mesh, Line, Distance, Item.SideCm, Item.UpCm, Yaw); };
	if (IsKitWord(Item.Mode, TEXT("continuous")) && Item.PeriodCm > SmallestPeriodCm)
	{
		for (double D = Item.PeriodCm / 2.0; D <= Length - Item.PeriodCm / 2.0 + 1.0 && Placer.Count < MaxStationPieces; D += Item.PeriodCm)
		{
			PlaceAt(D, Item.Yaw);
		}
	}
	else if (IsKitWord(Item.Mode, TEXT("periodic")) && Item.PeriodCm > SmallestPeriodCm)
	{
		for (double D = FMath::Max(Item.PhaseCm, 0.0); D <= Length && Placer.Count < MaxStationPieces; D += Item.PeriodCm)
		{
			PlaceAt(D, Item.Yaw);
		}
	}
	else if (IsKitWord(Item.Mode, TEXT("end")))
	{
		if (!IsKitWord(Item.End, TEXT("end")))
		{
			PlaceAt(Item.EndCm, Item.Yaw);
		}
		if (!IsKitWord(Item.End, TEXT("start")))
		{
			PlaceAt(Length - Item.EndCm, TurnAround(Item.Yaw));
		}
	}
}
} // namespace

FStationItem ReadStationItem(const TSharedPtr<FJsonObject>& Object)
{
	FStationItem Item;
	if (!Object.IsValid())
	{
		return Item;
	}
	Object->TryGetStringField(TEXT("mesh"), Item.Mesh);
	Object->TryGetStringField(TEXT("mode"), Item.Mode);
	Object->TryGetNumberField(TEXT("side_cm"), Item.SideCm);
	Object->TryGetNumberField(TEXT("up_cm"), Item.UpCm);
	Object->TryGetNumberField(TEXT("yaw"), Item.Yaw);
	Object->TryGetNumberField(TEXT("period_cm"), Item.PeriodCm);
	Object->TryGetNumberField(TEXT("phase_cm"), Item.PhaseCm);
	Object->TryGetNumberField(TEXT("end_cm"), Item.EndCm);
	Object->TryGetStringField(TEXT("end"), Item.End);
	Object->TryGetNumberField(TEXT("count"), Item.Count);
	return Item;
}

void AddMirroredStationItem(TArray<FStationItem>& Items, const FStationItem& Item)
{
	Items.Add(Item);
	FStationItem Mirrored = Item;
	Mirrored.SideCm = -Item.SideCm;
	Mirrored.Yaw = TurnAround(Item.Yaw);
	Items.Add(Mirrored);
}

FStationLayout ReadStationLayout(const FKit& Kit)
{
	FStationLayout Layout;
	if (ReadLayoutFrom(GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("overrides")), TEXT("taught_sequences")), TEXT("taught"), Layout) ||
		ReadLayoutFrom(GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("learned")), TEXT("sequences")), TEXT("learned"), Layout))
	{
		return Layout;
	}
	ReadDefaultLayout(Kit, Layout);
	return Layout;
}

FString GetStationLayer(const FKitMesh* Mesh)
{
	if (!Mesh)
	{
		return TEXT("structure");
	}
	if (IsKitWord(Mesh->Category, TEXT("structure")))
	{
		if (IsKitWord(Mesh->Part, TEXT("track")))
		{
			return TEXT("tracks");
		}
		if (IsKitWord(Mesh->Part, TEXT("platform")) || IsKitWord(Mesh->Part, TEXT("edge")) || IsKitWord(Mesh->Part, TEXT("floor")))
		{
			return TEXT("platforms");
		}
		return IsKitWord(Mesh->Part, TEXT("stair")) ? TEXT("stairs") : TEXT("structure");
	}
	return IsKitWord(Mesh->Category, TEXT("prop")) ? TEXT("station_props") : TEXT("structure");
}

FTrackLine SampleSplineLine(const USplineComponent* Spline)
{
	FTrackLine Line;
	if (!Spline)
	{
		return Line;
	}
	Line.LengthCm = Spline->GetSplineLength();
	double Last = 0.0;
	for (int32 Step = 0; Step * TrackSampleCm <= Line.LengthCm; ++Step)
	{
		Last = Step * TrackSampleCm;
		Line.Points.Add(Spline->GetLocationAtDistanceAlongSpline((float)Last, ESplineCoordinateSpace::World));
	}
	// A length that is a whole number of steps already ends on its last point: a second copy would
	// leave the last segment without a direction.
	if (Line.LengthCm > Last)
	{
		Line.Points.Add(Spline->GetLocationAtDistanceAlongSpline((float)Line.LengthCm, ESplineCoordinateSpace::World));
	}
	return Line;
}

void SampleTrackLine(const FTrackLine& Line, double Distance, FVector& OutPosition, FVector& OutDirection)
{
	const int32 Count = Line.Points.Num();
	OutDirection = FVector(1.0, 0.0, 0.0);
	if (Count < 2)
	{
		OutPosition = Count == 1 ? Line.Points[0] : FVector::ZeroVector;
		return;
	}
	const int32 K = FMath::Clamp((int32)FMath::FloorToDouble(Distance / TrackSampleCm), 0, Count - 2);
	// Point j stands at 50 j cm, the end point of a drawn track at its length; distances inside
	// the last segment run toward the end point.
	const double From = K * TrackSampleCm;
	const double To = FMath::Min((K + 1) * TrackSampleCm, FMath::Max(Line.LengthCm, From));
	const double F = To > From ? FMath::Clamp((Distance - From) / (To - From), 0.0, 1.0) : 0.0;
	const FVector Segment = Line.Points[K + 1] - Line.Points[K];
	OutPosition = Line.Points[K] + Segment * F;
	const FVector Unit = Segment.GetSafeNormal();
	if (!Unit.IsZero())
	{
		OutDirection = Unit;
	}
}

void PlaceOnTrackLine(FStationPlacer& Placer, const FStationLayout& Layout, const FString& MeshPath, const FTrackLine& Line, double Distance, double SideCm,
	double UpCm, double Yaw)
{
	if (Placer.Count >= MaxStationPieces || Distance < 0.0 || Distance > Line.LengthCm)
	{
		return;
	}
	const FBox Bounds = GetMeshBounds(MeshPath);
	if (!Bounds.IsValid)
	{
		return;
	}
	FVector P, T;
	SampleTrackLine(Line, Distance, P, T);
	// A track that climbs straight up has no side from the world's up: the frame turns on +X instead.
	const FVector Up = FMath::Abs(T.Z) >= 0.9999 ? FVector(1.0, 0.0, 0.0) : FVector(0.0, 0.0, 1.0);
	const FVector R = (Up ^ T).GetSafeNormal();
	const FVector U = (T ^ R).GetSafeNormal();
	const FQuat Frame = FRotationMatrix::MakeFromXZ(T, U).ToQuat();
	const FQuat Rotation = Frame * FQuat(FRotator(0.0, Yaw, 0.0));
	const FBox TrackBounds = GetMeshBounds(Layout.Track);
	const double Lift = (TrackBounds.IsValid ? (TrackBounds.Max.Z - TrackBounds.Min.Z) / 2.0 : 0.0) + UpCm;
	const FVector Centre = P + U * Lift + R * SideCm;
	const FVector Location = Centre - Rotation.RotateVector(Bounds.GetCenter());
	Placer.Pieces.Add(MeshPath, FTransform(Rotation.Rotator(), Location, FVector(1.0, 1.0, 1.0)));
	++Placer.Count;
}

FCorvantisToolResult BuildStation(const FKit& Kit, const FStationBuildOptions& Options)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const FStationLayout Layout = ReadStationLayout(Kit);
	if (Layout.Track.IsEmpty() || !(Layout.TrackStepCm >= SmallestTrackStepCm))
	{
		return MakeBuildError(TEXT("The kit has no track piece (analyze_kit: structure:track). Give the track mesh that role with set_kit_roles."));
	}

	const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
	// A sample stays a sample: it never follows the drawn tracks.
	TArray<FTrackLine> Lines;
	if (!Options.bSample)
	{
		for (AActor* Actor : FindRoadSplineActors(World, ERoadKind::Track))
		{
			const USplineComponent* Spline = GetActorSplineComponent(Actor);
			if (Spline->GetSplineLength() > Layout.TrackStepCm)
			{
				Lines.Add(SampleSplineLine(Spline));
			}
		}
	}
	if (Lines.Num() > 0)
	{
		Result->SetStringField(TEXT("line"), FString::Printf(TEXT("%d drawn tracks"), Lines.Num()));
	}
	else
	{
		const double LengthM = Options.LengthM > 0.0 ? FMath::Min(Options.LengthM, LongestLengthM) : DefaultLengthM;
		Lines.Add(MakeDefaultLine(World, Options, LengthM * 100.0));
		Result->SetStringField(TEXT("line"), FString::Printf(TEXT("a straight %.0f m track in front of the camera (no track drawn)"), LengthM));
	}

	FStationPlacer Placer;
	for (const FTrackLine& Line : Lines)
	{
		const double Step = Layout.TrackStepCm;
		for (double D = Step / 2.0; D <= Line.LengthCm - Step / 2.0 + 1.0 && Placer.Count < MaxStationPieces; D += Step)
		{
			PlaceOnTrackLine(Placer, Layout, Layout.Track, Line, D, 0.0, 0.0, Layout.TrackYaw);
		}
		for (const FStationItem& Item : Layout.Items)
		{
			PlaceItem(Placer, Layout, Item, Line);
		}
	}
	if (Placer.Count == 0)
	{
		return MakeBuildError(TEXT("Nothing was placed: the track is shorter than one track piece."));
	}

	FScopedTransaction Transaction(LOCTEXT("BuildStation", "Corvantis: build a station"));
	FBuildOutput Built;
	FCorvantisToolResult Failure;
	if (!OpenBuildOutput(World, Transaction, TEXT("Station"), CorvantisBuildTags::Station, Options.bReplace, Options.bSample, Built, Failure))
	{
		return Failure;
	}
	TMap<FString, const FKitMesh*> Pieces;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		Pieces.Add(Mesh.Path, &Mesh);
	}
	const FBuildCounts Counts = PlaceBuildPlan(World,
		Built,
		Placer.Pieces,
		FName(TEXT("Norwenthal/KitSample/Station")),
		[&Pieces](const FString& MeshPath) { return GetStationLayer(Pieces.FindRef(MeshPath)); });

	SetBuildCounts(*Result, StationLayers, Counts.ByLayer, Counts.ByMesh);
	Result->SetNumberField(TEXT("instances"), Placer.Count);
	Result->SetNumberField(TEXT("lines"), Lines.Num());
	Result->SetNumberField(TEXT("pieces_along_the_track"), Layout.Items.Num());
	return MarkBuildOk(Result, Layout.Origin, Built);
}

#undef LOCTEXT_NAMESPACE
