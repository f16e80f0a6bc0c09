#include "Tools/Level/CorvantisRoadKinds.h"

#include "Tools/CorvantisToolArgs.h"
#include "CollisionQueryParams.h"
#include "Components/SplineComponent.h"
#include "Editor.h"
#include "Engine/HitResult.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "LevelEditorViewport.h"
#include "ScopedTransaction.h"
#include "Styling/StyleColors.h"

#define LOCTEXT_NAMESPACE "Corvantis"

const FName CorvantisRoadTags::Avenue(TEXT("CorvantisAvenue"));
const FName CorvantisRoadTags::Street(TEXT("CorvantisStreet"));
const FName CorvantisRoadTags::CityArea(TEXT("CorvantisCityArea"));
const FName CorvantisRoadTags::Track(TEXT("CorvantisTrack"));
const FName CorvantisRoadTags::Trail(TEXT("CorvantisTrail"));
const FName CorvantisRoadTags::Stream(TEXT("CorvantisStream"));
const FName CorvantisRoadTags::Corridor(TEXT("CorvantisCorridor"));
const FName CorvantisRoadTags::Road(TEXT("CorvantisRoad"));
const FName CorvantisRoadTags::PcgCity(TEXT("CorvantisPcgCity"));

namespace
{
struct FRoadKindRow
{
	ERoadKind Kind;
	const TCHAR* Word;
	const FName* Tag;
	FLinearColor Color;
};

const FRoadKindRow* FindRoadKindRow(ERoadKind Kind)
{
	static const FRoadKindRow Rows[] = {
		{ERoadKind::Avenue, TEXT("avenue"), &CorvantisRoadTags::Avenue, FLinearColor(1.0f, 0.45f, 0.05f, 1.0f)},
		{ERoadKind::Street, TEXT("street"), &CorvantisRoadTags::Street, FLinearColor(0.15f, 0.55f, 1.0f, 1.0f)},
		{ERoadKind::Area, TEXT("area"), &CorvantisRoadTags::CityArea, FLinearColor(0.2f, 0.85f, 0.35f, 1.0f)},
		{ERoadKind::Track, TEXT("track"), &CorvantisRoadTags::Track, FLinearColor(0.75f, 0.45f, 1.0f, 1.0f)},
		{ERoadKind::Trail, TEXT("trail"), &CorvantisRoadTags::Trail, FLinearColor(0.85f, 0.7f, 0.4f, 1.0f)},
		{ERoadKind::Stream, TEXT("stream"), &CorvantisRoadTags::Stream, FLinearColor(0.2f, 0.8f, 0.95f, 1.0f)},
		{ERoadKind::Corridor, TEXT("corridor"), &CorvantisRoadTags::Corridor, FLinearColor(0.95f, 0.85f, 0.3f, 1.0f)},
	};
	for (const FRoadKindRow& Row : Rows)
	{
		if (Row.Kind == Kind)
		{
			return &Row;
		}
	}
	return nullptr;
}

// Whole metres from centimetres, halves up: -149.9 cm is -1 m, 250 cm is 3 m.
double ToWholeMetres(double Cm)
{
	return FMath::FloorToDouble(Cm / 100.0 + 0.5);
}
} // namespace

ERoadKind ParseRoadKind(const FString& Word)
{
	const FString Lowered = Word.ToLower();
	for (uint8 Code = 1; Code <= RoadKindCount; ++Code)
	{
		const FRoadKindRow* Row = FindRoadKindRow((ERoadKind)Code);
		if (Row && Lowered.Equals(Row->Word, ESearchCase::IgnoreCase))
		{
			return Row->Kind;
		}
	}
	return ERoadKind::None;
}

FString RoadKindToWord(ERoadKind Kind)
{
	const FRoadKindRow* Row = FindRoadKindRow(Kind);
	return Row ? FString(Row->Word) : FString();
}

FName RoadKindToTag(ERoadKind Kind)
{
	const FRoadKindRow* Row = FindRoadKindRow(Kind);
	return Row ? *Row->Tag : FName();
}

ERoadKind GetActorRoadKind(const AActor* Actor)
{
	if (!Actor)
	{
		return ERoadKind::None;
	}
	static const TPair<const FName*, ERoadKind> Order[] = {
		{&CorvantisRoadTags::CityArea, ERoadKind::Area},
		{&CorvantisRoadTags::Street, ERoadKind::Street},
		{&CorvantisRoadTags::Avenue, ERoadKind::Avenue},
		{&CorvantisRoadTags::Road, ERoadKind::Avenue},
		{&CorvantisRoadTags::Track, ERoadKind::Track},
		{&CorvantisRoadTags::Trail, ERoadKind::Trail},
		{&CorvantisRoadTags::Stream, ERoadKind::Stream},
		{&CorvantisRoadTags::Corridor, ERoadKind::Corridor},
	};
	for (const TPair<const FName*, ERoadKind>& Entry : Order)
	{
		if (Actor->Tags.Contains(*Entry.Key))
		{
			return Entry.Value;
		}
	}
	return ERoadKind::None;
}

void ColorRoadSpline(USplineComponent* Spline, ERoadKind Kind)
{
	if (!Spline)
	{
		return;
	}
	Spline->Modify(true);
	const FRoadKindRow* Row = FindRoadKindRow(Kind);
	Spline->SetUnselectedSplineSegmentColor(Row ? Row->Color : FStyleColors::White.GetSpecifiedColor());
	Spline->MarkRenderStateDirty();
}

TArray<int32> CountRoadSplinesByKind(UWorld* World)
{
	TArray<int32> Counts;
	for (int32 Index = 0; Index < RoadKindCount; ++Index)
	{
		Counts.Add(0);
	}
	if (!World)
	{
		return Counts;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		const ERoadKind Kind = GetActorRoadKind(*It);
		if (Kind != ERoadKind::None && It->FindComponentByClass<USplineComponent>())
		{
			++Counts[(int32)Kind - 1];
		}
	}
	return Counts;
}

double TraceRoadGroundZ(UWorld* World, double X, double Y, double FallbackZ, const TArray<AActor*>& Ignored)
{
	if (!World)
	{
		return FallbackZ;
	}
	FCollisionQueryParams Params(SCENE_QUERY_STAT(CorvantisRoadGround), true);
	Params.AddIgnoredActors(Ignored);
	FHitResult Hit;
	if (World->LineTraceSingleByChannel(Hit, FVector(X, Y, 1000000.0), FVector(X, Y, -1000000.0), ECC_Visibility, Params) && Hit.bBlockingHit)
	{
		return Hit.ImpactPoint.Z;
	}
	return FallbackZ;
}

USplineComponent* GetActorSplineComponent(const AActor* Actor)
{
	return Actor ? Actor->FindComponentByClass<USplineComponent>() : nullptr;
}

TSharedPtr<FJsonValue> PointXYToJson(const FVector& PointCm)
{
	TArray<TSharedPtr<FJsonValue>> XY;
	XY.Add(MakeShared<FJsonValueNumber>(ToWholeMetres(PointCm.X)));
	XY.Add(MakeShared<FJsonValueNumber>(ToWholeMetres(PointCm.Y)));
	return MakeShared<FJsonValueArray>(XY);
}

TSharedPtr<FJsonObject> DescribeRoadSpline(const AActor* Actor, const USplineComponent* Spline, ERoadKind Kind)
{
	TSharedPtr<FJsonObject> Road = MakeShared<FJsonObject>();
	Road->SetStringField(TEXT("label"), Actor ? Actor->GetActorLabel() : FString());
	if (Kind != ERoadKind::None)
	{
		Road->SetStringField(TEXT("kind"), RoadKindToWord(Kind));
		Road->SetStringField(TEXT("tag"), RoadKindToTag(Kind).ToString());
	}
	const double LengthCm = Spline ? (double)Spline->GetSplineLength() : 0.0;
	Road->SetNumberField(TEXT("length_m"), FMath::FloorToDouble(LengthCm / 10.0 + 0.5) / 10.0);
	Road->SetBoolField(TEXT("closed"), Spline && Spline->IsClosedLoop());
	Road->SetNumberField(TEXT("points"), Spline ? Spline->GetNumberOfSplinePoints() : 0);
	const FVector Origin = Spline ? Spline->Bounds.Origin : FVector::ZeroVector;
	const FVector Extent = Spline ? Spline->Bounds.BoxExtent : FVector::ZeroVector;
	Road->SetField(TEXT("min_m"), PointXYToJson(Origin - Extent));
	Road->SetField(TEXT("max_m"), PointXYToJson(Origin + Extent));
	return Road;
}

int32 MarkSelectedRoadKind(const TArray<AActor*>& Actors, ERoadKind Kind)
{
	FScopedTransaction Transaction(LOCTEXT("SetRoadKind", "Corvantis Mark Road"));
	static const FName* const Removed[] = {
		&CorvantisRoadTags::Avenue,
		&CorvantisRoadTags::Road,
		&CorvantisRoadTags::Street,
		&CorvantisRoadTags::CityArea,
		&CorvantisRoadTags::Track,
		&CorvantisRoadTags::Trail,
		&CorvantisRoadTags::Stream,
		&CorvantisRoadTags::Corridor,
	};
	int32 Marked = 0;
	for (AActor* Actor : Actors)
	{
		USplineComponent* Spline = Actor ? Actor->FindComponentByClass<USplineComponent>() : nullptr;
		if (!Spline)
		{
			continue;
		}
		Actor->Modify();
		for (const FName* Tag : Removed)
		{
			Actor->Tags.Remove(*Tag);
		}
		if (Kind != ERoadKind::None)
		{
			Actor->Tags.Add(RoadKindToTag(Kind));
			if (Kind == ERoadKind::Area && !Spline->IsClosedLoop())
			{
				Spline->Modify();
				Spline->SetClosedLoop(true, true);
			}
		}
		ColorRoadSpline(Spline, Kind);
		++Marked;
	}
	if (Marked > 0)
	{
		OnRoadLayoutChanged().Broadcast();
	}
	else
	{
		Transaction.Cancel();
	}
	return Marked;
}

AActor* SpawnRoadSplineActor(UWorld* World, const TArray<FVector>& Points, ERoadKind Kind, bool bClosed, bool bLinear, const FString& Label)
{
	if (!World || Points.Num() < 2)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AActor* Actor = World->SpawnActor<AActor>(Points[0], FRotator::ZeroRotator, Params);
	if (!Actor)
	{
		return nullptr;
	}
	USplineComponent* Spline = NewObject<USplineComponent>(Actor, FName(TEXT("RoadSpline")), RF_Transactional);
	// As the editor's Add Component makes it: the user can rename or remove it in Details.
	Spline->CreationMethod = EComponentCreationMethod::Instance;
	Actor->SetRootComponent(Spline);
	Actor->AddInstanceComponent(Spline);
	Spline->RegisterComponent();
	Spline->SetWorldLocation(Points[0], false, nullptr, ETeleportType::None);
	Spline->SetSplinePoints(Points, ESplineCoordinateSpace::World, false);
	if (bLinear)
	{
		for (int32 Index = 0; Index < Points.Num(); ++Index)
		{
			Spline->SetSplinePointType(Index, ESplinePointType::Linear, false);
		}
	}
	Spline->SetClosedLoop(bClosed, false);
	Spline->UpdateSpline();
	const FName Tag = RoadKindToTag(Kind);
	if (Kind != ERoadKind::None && !Actor->Tags.Contains(Tag))
	{
		Actor->Tags.Add(Tag);
	}
	ColorRoadSpline(Spline, Kind);
	const FString Word = RoadKindToWord(Kind);
	Actor->SetActorLabel(Label.IsEmpty() ? FString::Printf(TEXT("Road_%s"), Word.IsEmpty() ? TEXT("spline") : *Word) : Label, true);
	Actor->SetFolderPath(FName(TEXT("PCG/Roads")));
	OnRoadLayoutChanged().Broadcast();
	return Actor;
}

AActor* CreateRoadFromDrawing(ERoadKind Kind)
{
	UWorld* World = GetEditorWorld();
	if (!World || !GEditor)
	{
		return nullptr;
	}
	FVector Camera = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	if (GCurrentLevelEditingViewportClient)
	{
		Camera = GCurrentLevelEditingViewportClient->GetViewLocation();
		Rotation = GCurrentLevelEditingViewportClient->GetViewRotation();
	}
	const FVector Direction = Rotation.Vector();
	FVector Heading(Direction.X, Direction.Y, 0.0);
	const double FlatSquared = Heading.X * Heading.X + Heading.Y * Heading.Y;
	Heading = FlatSquared > 1e-8 ? Heading.GetSafeNormal() : FVector(1.0, 0.0, 0.0);

	const FCollisionQueryParams Params(SCENE_QUERY_STAT(CorvantisNewRoad), true);
	FHitResult Hit;
	FVector Centre = Camera + Heading * 10000.0;
	if (World->LineTraceSingleByChannel(Hit, Camera, Camera + Direction * 200000.0, ECC_Visibility, Params) && Hit.bBlockingHit)
	{
		Centre = Hit.ImpactPoint;
	}

	TArray<FVector> Points;
	const bool bArea = Kind == ERoadKind::Area;
	if (bArea)
	{
		for (const FVector& Corner : {FVector(-1.0, -1.0, 0.0), FVector(1.0, -1.0, 0.0), FVector(1.0, 1.0, 0.0), FVector(-1.0, 1.0, 0.0)})
		{
			const FVector P = Centre + Corner * 10000.0;
			Points.Add(FVector(P.X, P.Y, TraceRoadGroundZ(World, P.X, P.Y, Centre.Z)));
		}
	}
	else
	{
		const FVector Across(-Heading.Y, Heading.X, 0.0);
		for (const double T : {-0.5, 0.5})
		{
			const FVector P = Centre + Across * (T * 10000.0);
			Points.Add(FVector(P.X, P.Y, TraceRoadGroundZ(World, P.X, P.Y, Centre.Z)));
		}
	}

	FScopedTransaction Transaction(LOCTEXT("NewRoad", "Corvantis New Road"));
	AActor* Road = SpawnRoadSplineActor(World, Points, Kind, bArea, bArea, FString());
	if (!Road)
	{
		Transaction.Cancel();
		return nullptr;
	}
	GEditor->SelectNone(false, true);
	GEditor->SelectActor(Road, true, true, true);
	return Road;
}

FSimpleMulticastDelegate& OnRoadLayoutChanged()
{
	static FSimpleMulticastDelegate Event;
	return Event;
}

#undef LOCTEXT_NAMESPACE
