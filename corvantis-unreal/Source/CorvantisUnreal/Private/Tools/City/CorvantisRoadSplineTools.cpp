// list_road_splines and add_road_spline: the user's road layout as tagged spline actors, listed
// and drawn.
#include "City/CorvantisRoadSplines.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisCitySummary.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/SplineComponent.h"
#include "Editor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "ScopedTransaction.h"

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
// A list of points, each a list of numbers, with no item counts on either level.
TSharedPtr<FJsonValue> PointListProp(const FString& Description)
{
	TSharedPtr<FJsonObject> Numbers = MakeShared<FJsonObject>();
	Numbers->SetStringField(TEXT("type"), TEXT("number"));
	TSharedPtr<FJsonObject> Point = MakeShared<FJsonObject>();
	Point->SetStringField(TEXT("type"), TEXT("array"));
	Point->SetObjectField(TEXT("items"), Numbers);
	TSharedPtr<FJsonObject> Prop = MakeShared<FJsonObject>();
	Prop->SetStringField(TEXT("type"), TEXT("array"));
	Prop->SetObjectField(TEXT("items"), Point);
	Prop->SetStringField(TEXT("description"), Description);
	return MakeShared<FJsonValueObject>(Prop);
}

// The list stays readable in a level full of loose splines.
constexpr int32 MaxListedUntaggedSplines = 30;

// The level point of one [x, y] entry in metres, further values ignored. False for anything else:
// not an array, fewer than two values, a value that is no number, or a point outside the world.
// bOutIsPoint tells an entry that is an [x, y] of numbers (a point given, usable or not) from one that is
// no point at all.
bool ReadRoadPointMetres(const TSharedPtr<FJsonValue>& Entry, FVector& OutPointCm, bool& bOutIsPoint)
{
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	double X = 0.0;
	double Y = 0.0;
	bOutIsPoint = false;
	if (!Entry.IsValid() || !Entry->TryGetArray(Values) || !Values || Values->Num() < 2 || !(*Values)[0].IsValid() || !(*Values)[1].IsValid() ||
		!(*Values)[0]->TryGetNumber(X) || !(*Values)[1]->TryGetNumber(Y))
	{
		return false;
	}
	bOutIsPoint = true;
	OutPointCm = FVector(X * 100.0, Y * 100.0, 0.0);
	// A point past the world's bounds would give the spline a length no float holds (and no JSON prints).
	return FMath::IsFinite(OutPointCm.X) && FMath::IsFinite(OutPointCm.Y) && IsInsideWorld(OutPointCm);
}

// The height of every point in centimetres when "z" is a usable number; a value that is no finite
// number, or a height outside the world, counts as not given, so the points stand on the ground.
bool ReadRoadHeightCm(const TSharedPtr<FJsonObject>& Args, double& OutZCm)
{
	const TSharedPtr<FJsonValue> Value = Args.IsValid() ? Args->TryGetField(TEXT("z")) : nullptr;
	double Metres = 0.0;
	if (!Value.IsValid() || !Value->TryGetNumber(Metres))
	{
		return false;
	}
	OutZCm = Metres * 100.0;
	return FMath::IsFinite(OutZCm) && IsInsideWorld(FVector(0.0, 0.0, OutZCm));
}
// Below this the road's answered length_m (in tenths of a metre) would read 0: a road that short is
// refused, so that the refusal and the answer agree (the points are still on the plane, Z 0).
constexpr double MinRoadLengthCm = 5.0;
// A point this close to the one before it repeats it: the spline would turn a loop through both.
constexpr double RepeatedPointCm = 1.0;

double GetPolylineLengthCm(const TArray<FVector>& Points)
{
	double Length = 0.0;
	for (int32 Index = 1; Index < Points.Num(); ++Index)
	{
		Length += (Points[Index] - Points[Index - 1]).Size();
	}
	return Length;
}
} // namespace

FCorvantisToolResult HandleAddRoadSpline(const TSharedPtr<FJsonObject>& Args)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World || !GEditor)
	{
		return World ? MakeNoEditorResult() : Refusal;
	}
	FString Kind = GetStringArgCopy(Args, TEXT("kind")).ToLower();
	if (Kind.IsEmpty())
	{
		Kind = TEXT("avenue");
	}
	if (Kind != TEXT("avenue") && Kind != TEXT("street") && Kind != TEXT("area"))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, FString::Printf(TEXT("kind must be avenue, street or area (got %s)."), *Kind));
	}

	const int32 MaxPoints = GetMaxBatchItems();
	TArray<FVector> Points;
	int32 Skipped = 0;
	int32 Unusable = 0;
	int32 Repeated = 0;
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	if (Args.IsValid() && Args->TryGetArrayField(TEXT("points"), Entries) && Entries)
	{
		for (const TSharedPtr<FJsonValue>& Entry : *Entries)
		{
			FVector Point;
			bool bIsPoint = false;
			if (!ReadRoadPointMetres(Entry, Point, bIsPoint))
			{
				++Skipped;
				Unusable += bIsPoint ? 1 : 0;
			}
			else if (Points.Num() > 0 && (Points.Last() - Point).Size() < RepeatedPointCm)
			{
				++Repeated;
			}
			else if (Points.Add(Point) >= MaxPoints)
			{
				return MakeToolError(CorvantisToolCode::BadArgs, FString::Printf(TEXT("points: at most %d points per road."), MaxPoints));
			}
		}
	}
	// Fewer than two points given keeps the plain "required" text; points given that cannot be used say so.
	if (Points.Num() < 2 && Points.Num() + Unusable >= 2)
	{
		return MakeToolError(CorvantisToolCode::BadArgs,
			FString::Printf(
				TEXT("points: %d of the %d points given are not usable (each is [x, y], finite numbers in metres inside the world); a road needs two."),
				Unusable,
				Points.Num() + Unusable));
	}
	if (Points.Num() < 2 && Repeated > 0)
	{
		return MakeToolError(
			CorvantisToolCode::BadArgs, TEXT("points: all the points are at one place, and a road of zero length is no road; give points apart along it."));
	}
	if (Points.Num() < 2)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("points is required: at least two [x, y] points in metres, in order along the road."));
	}
	if (GetPolylineLengthCm(Points) < MinRoadLengthCm)
	{
		return MakeToolError(CorvantisToolCode::BadArgs,
			TEXT("points: the road would be shorter than 0.05 m, so its length reads 0 m, and a road of zero length is no road; give points at least 0.05 m "
				 "apart along it."));
	}

	const ERoadKind RoadKind = ParseRoadKind(Kind);
	const bool bClosed = GetBoolArg(Args, TEXT("closed"), RoadKind == ERoadKind::Area);
	// A closed road's last point on its first repeats it the same way: the loop closes by itself.
	if (bClosed && Points.Num() > 2 && (Points.Last() - Points[0]).Size() < RepeatedPointCm)
	{
		Points.Pop();
		++Repeated;
	}
	const bool bLinear = GetBoolArg(Args, TEXT("linear"), false);
	const FString Label = GetStringArgCopy(Args, TEXT("label"));
	// The editor keeps the class's label for one too long for a name, and the road would go unnamed.
	if (!FitsInAName(Label))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TooLongForANameError(TEXT("label")));
	}
	double HeightCm = 0.0;
	const bool bHeightGiven = ReadRoadHeightCm(Args, HeightCm);
	for (FVector& Point : Points)
	{
		Point.Z = bHeightGiven ? HeightCm : TraceRoadGroundZ(World, Point.X, Point.Y, 0.0);
	}

	FScopedTransaction Transaction(LOCTEXT("AddRoadSpline", "Corvantis Add Road Spline"));
	AActor* Actor = SpawnRoadSplineActor(World, Points, RoadKind, bClosed, bLinear, Label);
	USplineComponent* Spline = GetActorSplineComponent(Actor);
	if (!Spline)
	{
		Transaction.Cancel();
		return MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("Could not create the spline actor."));
	}
	GEditor->RedrawLevelEditingViewports();
	TSharedPtr<FJsonObject> Result = DescribeTaggedRoadSpline(Actor, Spline, Kind, RoadKindToTag(RoadKind));
	if (Skipped + Repeated > 0)
	{
		const FString Unusable = TEXT("not [x, y] finite numbers in metres inside the world");
		const FString Repeating = TEXT("repeating the point before them (closer than 1 cm), which would loop the road");
		const FString Why = Repeated == 0 ? Unusable
			: Skipped == 0                ? Repeating
										  : FString::Printf(TEXT("%d %s, %d %s"), Skipped, *Unusable, Repeated, *Repeating);
		Result->SetNumberField(TEXT("points_skipped"), Skipped + Repeated);
		Result->SetStringField(TEXT("points_note"),
			FString::Printf(TEXT("%d of the %d points given were skipped: %s."), Skipped + Repeated, Points.Num() + Skipped + Repeated, *Why));
	}
	Result->SetStringField(TEXT("next"),
		TEXT(
			"Draw the other roads the same way, then build_pcg_city with road_splines: true (a city already on splines regenerates by itself when they change)."));
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleListRoadSplines(const TSharedPtr<FJsonObject>& Args)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const FString TooMany = FindOverBatchRoadSplineTags(Args);
	if (!TooMany.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, TooMany);
	}
	FRoadSplineTags Tags;
	ParseRoadSplinesArg(Args, Tags);

	TArray<TSharedPtr<FJsonValue>> Tagged;
	TSet<const AActor*> Listed;
	for (const FTaggedRoadSpline& Road : CollectTaggedRoadSplines(World, Tags))
	{
		Tagged.Add(MakeShared<FJsonValueObject>(DescribeTaggedRoadSpline(Road.Actor, Road.Spline, Road.Kind, Road.Tag)));
		Listed.Add(Road.Actor);
	}
	TArray<TSharedPtr<FJsonValue>> Untagged;
	for (TActorIterator<AActor> It(World); It && Untagged.Num() < MaxListedUntaggedSplines; ++It)
	{
		const USplineComponent* Spline = GetActorSplineComponent(*It);
		if (Spline && !Listed.Contains(*It) && !IsPcgVolumeActor(*It))
		{
			Untagged.Add(MakeShared<FJsonValueObject>(DescribeRoadSpline(*It, Spline, ERoadKind::None)));
		}
	}

	TArray<TSharedPtr<FJsonValue>> Avenues;
	for (const FName& Tag : Tags.Avenues)
	{
		Avenues.Add(MakeShared<FJsonValueString>(Tag.ToString()));
	}
	TSharedPtr<FJsonObject> TagNames = MakeShared<FJsonObject>();
	TagNames->SetArrayField(TEXT("avenues"), Avenues);
	TagNames->SetStringField(TEXT("streets"), Tags.Streets.ToString());
	TagNames->SetStringField(TEXT("area"), Tags.Area.ToString());

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetArrayField(TEXT("splines"), Tagged);
	Result->SetArrayField(TEXT("untagged"), Untagged);
	Result->SetObjectField(TEXT("tags"), TagNames);
	Result->SetStringField(TEXT("next"),
		Tagged.Num() == 0 ? TEXT("No road splines yet: the user tags Spline actors (Actor > Tags) with these tags, or add_road_spline draws them from "
								 "points. Untagged splines listed here can be tagged by the user.")
						  : TEXT("build_pcg_city with road_splines: true lays the city on them."));
	return MarkToolOk(Result);
}

void RegisterRoadSplineTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties List;
	List.Add(TEXT("road_splines"), MapProp(TEXT("Other tag names to list, as build_pcg_city takes them: { avenues, streets, area }.")));
	Registry.Add({
		.Name = TEXT("list_road_splines"),
		.Description = TEXT(
			"Read only: the user's road layout in the level, Spline actors tagged CorvantisAvenue / CorvantisRoad (avenues), CorvantisStreet (streets) and CorvantisCityArea (a closed outline), each with length, closed, points and bounds in metres, plus untagged splines the user could tag. Call it before build_pcg_city with road_splines."),
		.Properties = List,
		.Hint = ECorvantisToolHint::ReadOnly,
		.Handler = &HandleListRoadSplines,
	});

	FToolProperties Road;
	Road.Add(TEXT("points"),
		PointListProp(TEXT(
			"[x, y] points in METRES (not cm), in order along the road, e.g. [[-500, 0], [0, 40], [500, 0]]. The spline curves through them on the ground.")));
	Road.Add(TEXT("kind"), EnumProp(TEXT("avenue (default), street, or area (the city's closed outline)."), {TEXT("avenue"), TEXT("street"), TEXT("area")}));
	Road.Add(TEXT("closed"), BoolProp(TEXT("Closed loop (a ring road). Default true for area, false otherwise.")));
	Road.Add(TEXT("linear"), BoolProp(TEXT("Straight segments between the points instead of a curve. Default false.")));
	Road.Add(TEXT("z"), NumberProp(TEXT("Height in metres for every point. Default: the ground under each point.")));
	Road.Add(TEXT("label"), StringProp(TEXT("Actor label, e.g. Avenida_Norte.")));
	Registry.Add({
		.Name = TEXT("add_road_spline"),
		.Description = TEXT(
			"Draw one road of the user's layout as a Spline actor tagged for build_pcg_city road_splines: an avenue, a street or the city's area. Only when the user describes roads to draw; never to redraw or replace splines the user made. One undo step."),
		.Properties = Road,
		.Required = {TEXT("points")},
		.Handler = &HandleAddRoadSpline,
	});
}

#undef LOCTEXT_NAMESPACE
