#include "Tools/Kit/Build/CorvantisDressingBuilder.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/Layout/CorvantisLayoutLearners.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "InstancedFoliageActor.h"
#include "Math/RandomStream.h"
#include "ScopedTransaction.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
constexpr int32 MaxHosts = 30000;
constexpr int32 MaxProps = 20000;
constexpr int32 MaxDefaultRules = 16;
constexpr double SpacingCm = 80.0;
constexpr double SpacingCellCm = 200.0;

struct FDressingHost
{
	FString MeshPath;
	FTransform Transform;
};

// Drawn polygons, or the square when none is drawn.
struct FDressingZones
{
	TArray<TArray<FVector2D>> Polygons;
	FVector2D Centre = FVector2D(0.0, 0.0);
	double Half = 0.0;

	bool Contains(const FVector2D& Point) const
	{
		if (Polygons.Num() == 0)
		{
			return FMath::Abs(Point.X - Centre.X) < Half && FMath::Abs(Point.Y - Centre.Y) < Half;
		}
		for (const TArray<FVector2D>& Polygon : Polygons)
		{
			if (IsPointInPolygon(Polygon, Point))
			{
				return true;
			}
		}
		return false;
	}
};

void ReadRuleArray(const TArray<TSharedPtr<FJsonValue>>& Values, const TCHAR* From, TArray<FDressingRule>& OutRules)
{
	for (const TSharedPtr<FJsonValue>& Value : Values)
	{
		FDressingRule Rule;
		Rule.From = From;
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Value.IsValid() && Value->TryGetObject(Object) && Object && Object->IsValid())
		{
			(*Object)->TryGetStringField(TEXT("prop"), Rule.Prop);
			(*Object)->TryGetStringField(TEXT("host"), Rule.Host);
			(*Object)->TryGetNumberField(TEXT("radius_cm"), Rule.RadiusCm);
			(*Object)->TryGetNumberField(TEXT("share"), Rule.Share);
		}
		OutRules.Add(Rule);
	}
}

bool ReadRulesAt(const TSharedPtr<FJsonObject>& Holder, const TCHAR* From, TArray<FDressingRule>& OutRules)
{
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (!Holder.IsValid() || !Holder->TryGetArrayField(TEXT("rules"), Values) || !Values || Values->Num() == 0)
	{
		return false;
	}
	ReadRuleArray(*Values, From, OutRules);
	return true;
}

// Each area spline sampled at about a hundred points (never closer than 1 m) along x and y. A line
// that encloses nothing is no zone: it would only hide the square.
TArray<TArray<FVector2D>> FindDrawnZones(UWorld* World)
{
	TArray<TArray<FVector2D>> Polygons;
	for (AActor* Actor : FindRoadSplineActors(World, ERoadKind::Area))
	{
		const USplineComponent* Spline = GetActorSplineComponent(Actor);
		const double Length = Spline->GetSplineLength();
		const double Step = FMath::Max(Length / 96.0, 100.0);
		TArray<FVector2D> Polygon;
		for (int32 Index = 0; Index * Step < Length; ++Index)
		{
			const FVector P = Spline->GetLocationAtDistanceAlongSpline((float)(Index * Step), ESplineCoordinateSpace::World);
			Polygon.Add(FVector2D(P.X, P.Y));
		}
		const FVector End = Spline->GetLocationAtDistanceAlongSpline((float)Length, ESplineCoordinateSpace::World);
		Polygon.Add(FVector2D(End.X, End.Y));
		if (Polygon.Num() > 2 && GetPolygonArea(Polygon) > 0.0)
		{
			Polygons.Add(MoveTemp(Polygon));
		}
	}
	return Polygons;
}

bool IsEarlierOutput(const AActor* Actor)
{
	return Actor->Tags.Contains(CorvantisBuildTags::DressingProps) || Actor->Tags.Contains(CorvantisBuildTags::Sample);
}

TArray<FDressingHost> FindHosts(
	UWorld* World, const FDressingZones& Zones, const TMap<FString, const FKitMesh*>& Pieces, const TMap<FString, TArray<int32>>& RulesByHost)
{
	TArray<FDressingHost> Hosts;
	const bool bAnyHostRule = RulesByHost.Contains(TEXT("*"));
	auto Consider = [&](const FString& Path, const FTransform& Transform)
	{
		const FVector Location = Transform.GetLocation();
		if (Hosts.Num() < MaxHosts && Zones.Contains(FVector2D(Location.X, Location.Y)))
		{
			Hosts.Add(FDressingHost{Path, Transform});
		}
	};
	for (TActorIterator<AActor> It(World); It && Hosts.Num() < MaxHosts; ++It)
	{
		AActor* Actor = *It;
		if (IsEarlierOutput(Actor) || Cast<AInstancedFoliageActor>(Actor))
		{
			continue;
		}
		TArray<UStaticMeshComponent*> Components;
		Actor->GetComponents(Components);
		for (const UStaticMeshComponent* Component : Components)
		{
			const UStaticMesh* Mesh = Component->GetStaticMesh();
			if (!Mesh)
			{
				continue;
			}
			const FString Path = Mesh->GetPathName();
			if (!IsDressingHost(Pieces.FindRef(Path)) || !(bAnyHostRule || RulesByHost.Contains(Path)))
			{
				continue;
			}
			if (const UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Component))
			{
				for (int32 Index = 0; Index < Instanced->GetInstanceCount() && Hosts.Num() < MaxHosts; ++Index)
				{
					FTransform Transform;
					Instanced->GetInstanceTransform(Index, Transform, /*bWorldSpace=*/true);
					Consider(Path, Transform);
				}
			}
			else
			{
				Consider(Path, Component->GetComponentTransform());
			}
		}
	}
	return Hosts;
}

// The props planned beside each host, drawing f1 to f4 in that order for every attempt.
class FDressingPlanner
{
public:
	FDressingPlanner(UWorld* InWorld, const FDressingZones& InZones, const FDressingBuildOptions& InOptions, TArray<AActor*> InIgnored)
		: World(InWorld), Zones(InZones), Options(InOptions), Stream(InOptions.Seed), Spacing(SpacingCellCm), Ignored(MoveTemp(InIgnored))
	{
	}

	void PlanHost(const FDressingHost& Host, const TArray<const FDressingRule*>& Rules)
	{
		const FBox Bounds = GetMeshBounds(Host.MeshPath);
		if (!Bounds.IsValid)
		{
			return;
		}
		const FVector Centre = Host.Transform.TransformPosition(Bounds.GetCenter());
		const FVector Extent = Bounds.GetExtent();
		const FVector Scale = Host.Transform.GetScale3D();
		const double Radius = 0.7 * FMath::Max(Extent.X * FMath::Abs(Scale.X), Extent.Y * FMath::Abs(Scale.Y));
		bool bDressed = false;
		for (const FDressingRule* Rule : Rules)
		{
			if (Plan.Num() >= MaxProps)
			{
				break;
			}
			bDressed |= Attempt(*Rule, Centre, Radius);
		}
		HostsDressed += bDressed ? 1 : 0;
	}

	FMeshPlan Plan;
	int32 HostsDressed = 0;

private:
	bool Attempt(const FDressingRule& Rule, const FVector& Centre, double Radius)
	{
		if (!(Stream.GetFraction() < Rule.Share * Options.Density))
		{
			return false;
		}
		const FBox PropBounds = GetMeshBounds(Rule.Prop);
		if (!PropBounds.IsValid)
		{
			return false;
		}
		const double Angle = Stream.GetFraction() * 2.0 * UE_DOUBLE_PI;
		const double Distance = Radius + 20.0 + Stream.GetFraction() * (FMath::Max(Rule.RadiusCm, 40.0) - 20.0);
		const FVector2D Candidate(Centre.X + Distance * std::cos(Angle), Centre.Y + Distance * std::sin(Angle));
		if (!Zones.Contains(Candidate) || Spacing.HasPointWithin(Candidate, SpacingCm))
		{
			return false;
		}
		FCollisionQueryParams Params(SCENE_QUERY_STAT_NAME_ONLY(CorvantisDressing), GetDressingTraceStatId(), /*bTraceComplex=*/true);
		Params.AddIgnoredActors(Ignored);
		FHitResult Hit;
		const FVector Start(Candidate.X, Candidate.Y, Centre.Z + 2000.0);
		const FVector End(Candidate.X, Candidate.Y, Centre.Z - 5000.0);
		if (!World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility, Params) || !Hit.bBlockingHit)
		{
			return false;
		}
		const FRotator Yaw(0.0, Stream.GetFraction() * 360.0, 0.0);
		const FVector Bottom(PropBounds.GetCenter().X, PropBounds.GetCenter().Y, PropBounds.Min.Z);
		const FVector Location = Hit.ImpactPoint - FQuat(Yaw).RotateVector(Bottom);
		Plan.Add(Rule.Prop, FTransform(Yaw, Location, FVector(1.0, 1.0, 1.0)));
		Spacing.Add(Candidate);
		return true;
	}

	UWorld* World;
	const FDressingZones& Zones;
	const FDressingBuildOptions& Options;
	FRandomStream Stream;
	FPointHashGrid Spacing;
	TArray<AActor*> Ignored;
};
} // namespace

TStatId GetDressingTraceStatId()
{
	return SCENE_QUERY_STAT_ONLY(CorvantisDressing);
}

TArray<FDressingRule> ReadDressingRules(const FKit& Kit)
{
	TArray<FDressingRule> Rules;
	const TSharedPtr<FJsonObject> Taught = GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("overrides")), TEXT("taught_dressing"));
	if (ReadRulesAt(Taught, TEXT("taught"), Rules))
	{
		return Rules;
	}
	const TSharedPtr<FJsonObject> Learned = GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("learned")), TEXT("dressing"));
	if (ReadRulesAt(Learned, TEXT("learned"), Rules))
	{
		return Rules;
	}
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Rules.Num() >= MaxDefaultRules)
		{
			break;
		}
		const bool bPlainProp = Mesh.Category.Equals(TEXT("prop"), ESearchCase::IgnoreCase) &&
			(Mesh.Part.IsEmpty() || Mesh.Part.Equals(TEXT("dressing"), ESearchCase::IgnoreCase) || Mesh.Part.Equals(TEXT("rooftop"), ESearchCase::IgnoreCase));
		if (bPlainProp)
		{
			FDressingRule Rule;
			Rule.Prop = Mesh.Path;
			Rule.Host = TEXT("*");
			Rule.RadiusCm = 150.0;
			Rule.Share = 0.04;
			Rule.From = TEXT("default");
			Rules.Add(Rule);
		}
	}
	return Rules;
}

FCorvantisToolResult BuildDressing(const FKit& Kit, const FDressingBuildOptions& Options)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const TArray<FDressingRule> Rules = ReadDressingRules(Kit);
	if (Rules.Num() == 0)
	{
		return MakeBuildError(TEXT("The kit has no props to dress with (analyze_kit: props)."));
	}
	TMap<FString, const FKitMesh*> Pieces;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		Pieces.Add(Mesh.Path, &Mesh);
	}
	TMap<FString, TArray<int32>> RulesByHost;
	for (int32 Index = 0; Index < Rules.Num(); ++Index)
	{
		RulesByHost.FindOrAdd(Rules[Index].Host).Add(Index);
	}

	const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
	FDressingZones Zones;
	Zones.Polygons = FindDrawnZones(World);
	if (Zones.Polygons.Num() > 0)
	{
		Result->SetStringField(TEXT("zone"), FString::Printf(TEXT("%d drawn zones"), Zones.Polygons.Num()));
	}
	else
	{
		FVector Camera;
		FRotator Rotation;
		if (GetLevelViewportView(Camera, Rotation))
		{
			const FVector Ahead = Camera + FlattenToGround(Rotation.Vector()) * 3000.0;
			Zones.Centre = FVector2D(Ahead.X, Ahead.Y);
		}
		// Not above 0, or not a finite number at all, means the default: an infinite square would
		// take in the whole level.
		const double SideM = Options.SizeM > 0.0 && FMath::IsFinite(Options.SizeM) ? Options.SizeM : 100.0;
		Zones.Half = 50.0 * SideM;
		Result->SetStringField(TEXT("zone"), FString::Printf(TEXT("what stands within a %.0f m square in front of the camera (no zone drawn)"), SideM));
	}

	const TArray<FDressingHost> Hosts = FindHosts(World, Zones, Pieces, RulesByHost);
	if (Hosts.Num() == 0)
	{
		return MakeBuildError(
			TEXT("Nothing of the kit stands in that zone to dress: build something there first (a city, a station, rooms), or place pieces by hand."));
	}

	// Props rest on the ground, never on the dressing about to be replaced or on the kit sample.
	TArray<AActor*> Ignored;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		if (IsEarlierOutput(*It))
		{
			Ignored.Add(*It);
		}
	}
	FDressingPlanner Planner(World, Zones, Options, MoveTemp(Ignored));
	const TArray<int32> NoRules;
	const TArray<int32>& AnyHostRules = RulesByHost.Contains(TEXT("*")) ? RulesByHost[TEXT("*")] : NoRules;
	TArray<const FDressingRule*> HostRules;
	for (const FDressingHost& Host : Hosts)
	{
		HostRules.Reset();
		if (const TArray<int32>* Own = RulesByHost.Find(Host.MeshPath))
		{
			for (const int32 Index : *Own)
			{
				HostRules.Add(&Rules[Index]);
			}
		}
		for (const int32 Index : AnyHostRules)
		{
			HostRules.Add(&Rules[Index]);
		}
		Planner.PlanHost(Host, HostRules);
	}
	const FMeshPlan& Plan = Planner.Plan;
	if (Plan.Num() == 0)
	{
		return MakeBuildError(TEXT("No prop found room next to what stands there (or the ground under it): try more amount, or another zone."));
	}

	FScopedTransaction Transaction(LOCTEXT("BuildDressing", "Corvantis: dress the level"));
	FBuildOutput Built;
	FCorvantisToolResult Failure;
	if (!OpenBuildOutput(World, Transaction, TEXT("Dressing"), CorvantisBuildTags::DressingProps, Options.bReplace, /*bSample=*/false, Built, Failure))
	{
		return Failure;
	}
	const FBuildCounts Counts = PlaceBuildPlan(World, Built, Plan, NAME_None, [](const FString&) { return FString(TEXT("props")); });

	// Every planned prop counts, also one whose mesh did not load.
	SetBuildCounts(*Result, {TEXT("props")}, {{TEXT("props"), Plan.Num()}}, Counts.ByMesh);
	Result->SetNumberField(TEXT("instances"), Plan.Num());
	Result->SetNumberField(TEXT("hosts_seen"), Hosts.Num());
	Result->SetNumberField(TEXT("hosts_dressed"), Planner.HostsDressed);
	return MarkBuildOk(Result, Rules[0].From, Built);
}

#undef LOCTEXT_NAMESPACE
