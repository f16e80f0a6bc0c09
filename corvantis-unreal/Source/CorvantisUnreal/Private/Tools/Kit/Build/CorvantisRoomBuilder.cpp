#include "Tools/Kit/Build/CorvantisRoomBuilder.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/SplineComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Math/RandomStream.h"
#include "ScopedTransaction.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
constexpr int32 MaxRoomPieces = 30000;
// A city-sized outline over a small tile would walk billions of cells before the piece cap stops
// anything; such a room is refused before anything is recorded.
constexpr double MaxFloorCellTests = 20000000.0;
constexpr double SmallestFloorTileCm = 10.0;
constexpr double DefaultRoomM = 10.0;
constexpr double LargestRoomM = 60.0;
constexpr double RoomAheadCm = 2000.0;
constexpr double LowestCeilingCm = 150.0;
constexpr double DefaultModuleCm = 300.0;
constexpr double ShortestWalledEdgeCm = 50.0;
constexpr int32 MaxDefaultFurniture = 6;
const TArray<const TCHAR*> RoomLayers = {TEXT("floors"), TEXT("walls"), TEXT("doors"), TEXT("ceilings"), TEXT("furniture"), TEXT("room_props")};

// One wall module of the current room.
struct FWallSlot
{
	FVector2D Centre = FVector2D(0.0, 0.0);
	FVector2D Along = FVector2D(0.0, 0.0);
	FVector2D Inward = FVector2D(0.0, 0.0);
	double YawDeg = 0.0;
	double LengthCm = 0.0;
};

// A room's own axes: u along its first edge, v across it, s and t the points' coordinates on them.
struct FRoomFrame
{
	FVector2D P0 = FVector2D(0.0, 0.0);
	FVector2D U = FVector2D(0.0, 0.0);
	FVector2D V = FVector2D(0.0, 0.0);
	double YawDeg = 0.0;
	double Z = 0.0;
	FVector2D Ctr = FVector2D(0.0, 0.0);
	double SMin = 0.0, SMax = 0.0, TMin = 0.0, TMax = 0.0;

	FVector2D At(double S, double T) const { return P0 + U * S + V * T; }
};

FRoomFrame MakeRoomFrame(const TArray<FVector>& Outline)
{
	FRoomFrame Frame;
	Frame.P0 = FVector2D(Outline[0].X, Outline[0].Y);
	const FVector2D First = FVector2D(Outline[1].X, Outline[1].Y) - Frame.P0;
	if (First.SizeSquared() > 1e-8)
	{
		Frame.U = First / First.Size();
	}
	Frame.V = FVector2D(-Frame.U.Y, Frame.U.X);
	Frame.YawDeg = FMath::RadiansToDegrees(std::atan2(Frame.U.Y, Frame.U.X));
	for (const FVector& Point : Outline)
	{
		Frame.Z += Point.Z;
		Frame.Ctr += FVector2D(Point.X, Point.Y);
	}
	Frame.Z /= Outline.Num();
	Frame.Ctr = Frame.Ctr / (double)Outline.Num();
	// P0 itself stands at s = t = 0.
	for (const FVector& Point : Outline)
	{
		const FVector2D D = FVector2D(Point.X, Point.Y) - Frame.P0;
		const double S = D.X * Frame.U.X + D.Y * Frame.U.Y;
		const double T = D.X * Frame.V.X + D.Y * Frame.V.Y;
		Frame.SMin = FMath::Min(Frame.SMin, S);
		Frame.SMax = FMath::Max(Frame.SMax, S);
		Frame.TMin = FMath::Min(Frame.TMin, T);
		Frame.TMax = FMath::Max(Frame.TMax, T);
	}
	return Frame;
}

// How many steps of Step fit from Min + Step / 2 while below Max.
double CountTileSteps(double Min, double Max, double Step)
{
	const double First = Min + Step / 2.0;
	return First < Max ? FMath::CeilToDouble((Max - First) / Step) : 0.0;
}

bool ReadGrid(const TSharedPtr<FJsonObject>& Grid, const TCHAR* Source, FRoomLayout& Out)
{
	FString Floor;
	if (!Grid.IsValid() || !Grid->TryGetStringField(TEXT("floor"), Floor) || Floor.IsEmpty())
	{
		return false;
	}
	Out.Source = Source;
	Grid->TryGetStringField(TEXT("floor"), Out.Floor);
	Grid->TryGetStringField(TEXT("wall"), Out.Wall);
	Grid->TryGetStringField(TEXT("door"), Out.Door);
	Grid->TryGetStringField(TEXT("window"), Out.Window);
	Grid->TryGetStringField(TEXT("ceiling"), Out.Ceiling);
	Grid->TryGetNumberField(TEXT("door_share"), Out.DoorShare);
	Grid->TryGetNumberField(TEXT("window_share"), Out.WindowShare);
	Grid->TryGetNumberField(TEXT("wall_height_cm"), Out.WallHeightCm);
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	if (Grid->TryGetArrayField(TEXT("furniture"), Items) && Items)
	{
		for (const TSharedPtr<FJsonValue>& Value : *Items)
		{
			FRoomFurniture Rule;
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (Value.IsValid() && Value->TryGetObject(Object) && Object && Object->IsValid())
			{
				(*Object)->TryGetStringField(TEXT("mesh"), Rule.Mesh);
				(*Object)->TryGetBoolField(TEXT("against_wall"), Rule.bAgainstWall);
				(*Object)->TryGetNumberField(TEXT("offset_cm"), Rule.OffsetCm);
				(*Object)->TryGetNumberField(TEXT("yaw"), Rule.Yaw);
				(*Object)->TryGetNumberField(TEXT("density"), Rule.Density);
			}
			Out.Furniture.Add(Rule);
		}
	}
	return true;
}

bool StandsFree(const FString& Name)
{
	const FString Lower = Name.ToLower();
	for (const TCHAR* Word : {TEXT("table"), TEXT("mesa"), TEXT("chair"), TEXT("silla"), TEXT("stool"), TEXT("rug"), TEXT("tapete")})
	{
		if (Lower.Contains(Word))
		{
			return true;
		}
	}
	return false;
}

// Plans every room in turn from one stream, so that a build is reproducible.
class FRoomPlanner
{
public:
	FRoomPlanner(const FRoomLayout& InLayout, int32 Seed) : Layout(InLayout), Stream(Seed)
	{
		FloorSize = GetMeshBounds(Layout.Floor).GetSize();
		const FBox WallBounds = GetMeshBounds(Layout.Wall);
		ModuleCm = WallBounds.IsValid ? FMath::Max(WallBounds.GetSize().X, WallBounds.GetSize().Y) : DefaultModuleCm;
	}

	// The floor cells the outline's tile grid would test.
	double CountCellTests(const TArray<FVector>& Outline) const
	{
		const FRoomFrame Frame = MakeRoomFrame(Outline);
		return CountTileSteps(Frame.SMin, Frame.SMax, FloorSize.X) * CountTileSteps(Frame.TMin, Frame.TMax, FloorSize.Y);
	}

	void PlanRoom(const TArray<FVector>& Outline)
	{
		const FRoomFrame Frame = MakeRoomFrame(Outline);
		TArray<FVector2D> Polygon;
		for (const FVector& Point : Outline)
		{
			Polygon.Add(FVector2D(Point.X, Point.Y));
		}
		const int32 Cells = PlanFloor(Frame, Polygon);
		TArray<FWallSlot> Slots;
		PlanWalls(Frame, Polygon, Slots);
		PlanFurniture(Frame, Slots, Cells * FloorSize.X * FloorSize.Y);
	}

	FRoomPlacer Placer;
	int32 Doors = 0;
	int32 Windows = 0;

private:
	double Draw() { return Stream.GetFraction(); }

	int32 PlanFloor(const FRoomFrame& Frame, const TArray<FVector2D>& Polygon)
	{
		const FRotator R0(0.0, Frame.YawDeg, 0.0);
		const FBox CeilingBounds = GetMeshBounds(Layout.Ceiling);
		const double CeilingZ = Frame.Z + FMath::Max(Layout.WallHeightCm, LowestCeilingCm) + (CeilingBounds.IsValid ? CeilingBounds.GetSize().Z / 2.0 : 0.0);
		int32 Cells = 0;
		for (double S = Frame.SMin + FloorSize.X / 2.0; S < Frame.SMax && !Placer.IsFull(); S += FloorSize.X)
		{
			for (double T = Frame.TMin + FloorSize.Y / 2.0; T < Frame.TMax && !Placer.IsFull(); T += FloorSize.Y)
			{
				const FVector2D P = Frame.At(S, T);
				if (!IsPointInPolygon(Polygon, P))
				{
					continue;
				}
				++Cells;
				Placer.AddPiece(Layout.Floor, FVector(P.X, P.Y, Frame.Z - FloorSize.Z / 2.0), R0, FVector(1.0, 1.0, 1.0));
				if (!Layout.Ceiling.IsEmpty())
				{
					Placer.AddPiece(Layout.Ceiling, FVector(P.X, P.Y, CeilingZ), R0, FVector(1.0, 1.0, 1.0));
				}
			}
		}
		return Cells;
	}

	void PlanWalls(const FRoomFrame& Frame, const TArray<FVector2D>& Polygon, TArray<FWallSlot>& OutSlots)
	{
		const int32 N = Polygon.Num();
		int32 Longest = -1;
		double LongestCm = -1.0;
		for (int32 I = 0; I < N; ++I)
		{
			const double L = (Polygon[(I + 1) % N] - Polygon[I]).Size();
			if (L > LongestCm)
			{
				LongestCm = L;
				Longest = I;
			}
		}
		for (int32 I = 0; I < N; ++I)
		{
			const FVector2D A = Polygon[I];
			const FVector2D Edge = Polygon[(I + 1) % N] - A;
			const double L = Edge.Size();
			if (!(L >= ShortestWalledEdgeCm))
			{
				continue;
			}
			const FVector2D E = Edge / L;
			FVector2D Inward(-E.Y, E.X);
			const FVector2D ToCentre = Frame.Ctr - (A + Edge / 2.0);
			if (ToCentre.X * Inward.X + ToCentre.Y * Inward.Y < 0.0)
			{
				Inward = -Inward;
			}
			const int32 K = FMath::Max(1, (int32)FMath::FloorToDouble(L / ModuleCm + 0.5));
			const double Module = L / K;
			const double Yaw = FMath::RadiansToDegrees(std::atan2(E.Y, E.X));
			const int32 DoorSlot = I == Longest ? K / 2 : -1;
			for (int32 J = 0; J < K; ++J)
			{
				FWallSlot& Slot = OutSlots.AddDefaulted_GetRef();
				Slot.Centre = A + E * ((J + 0.5) * Module);
				Slot.Along = E;
				Slot.Inward = Inward;
				Slot.YawDeg = Yaw;
				Slot.LengthCm = Module;
				PlaceWallPiece(Frame, Slot, ChooseWallPiece(J == DoorSlot));
			}
		}
	}

	const FString& ChooseWallPiece(bool bDoorSlot)
	{
		const bool bHasDoor = !Layout.Door.IsEmpty();
		if (bDoorSlot ? bHasDoor : (Draw() < Layout.DoorShare * 0.5 && bHasDoor))
		{
			++Doors;
			return Layout.Door;
		}
		if (Draw() < Layout.WindowShare && !Layout.Window.IsEmpty())
		{
			++Windows;
			return Layout.Window;
		}
		return Layout.Wall;
	}

	void PlaceWallPiece(const FRoomFrame& Frame, const FWallSlot& Slot, const FString& Mesh)
	{
		const FBox Bounds = GetMeshBounds(Mesh);
		if (!Bounds.IsValid)
		{
			return;
		}
		const FVector Size = Bounds.GetSize();
		const bool bAlongX = Size.X >= Size.Y;
		const double Stretch = FMath::Clamp(Slot.LengthCm / FMath::Max(bAlongX ? Size.X : Size.Y, 1.0), 0.85, 1.15);
		const FVector Scale = bAlongX ? FVector(Stretch, 1.0, 1.0) : FVector(1.0, Stretch, 1.0);
		const FRotator Rotation(0.0, bAlongX ? Slot.YawDeg : Slot.YawDeg + 90.0, 0.0);
		Placer.AddPiece(Mesh, FVector(Slot.Centre.X, Slot.Centre.Y, Frame.Z + Size.Z / 2.0), Rotation, Scale);
	}

	void PlanFurniture(const FRoomFrame& Frame, const TArray<FWallSlot>& Slots, double FloorAreaCm2)
	{
		for (const FRoomFurniture& Rule : Layout.Furniture)
		{
			const FBox Bounds = GetMeshBounds(Rule.Mesh);
			if (!Bounds.IsValid)
			{
				continue;
			}
			const FVector Size = Bounds.GetSize();
			const double Wanted = FMath::FloorToDouble(FloorAreaCm2 * Rule.Density / 1000000.0 + 0.5);
			const int32 Count = (int32)FMath::Clamp(FMath::IsNaN(Wanted) ? 1.0 : Wanted, 1.0, 40.0);
			for (int32 Index = 0; Index < Count; ++Index)
			{
				FVector2D Position;
				double Yaw = 0.0;
				if (Rule.bAgainstWall && Slots.Num() > 0)
				{
					const float Product = (float)Draw() * (float)Slots.Num();
					const FWallSlot& Slot = Slots[FMath::Clamp((int32)Product, 0, Slots.Num() - 1)];
					const double Clearance = FMath::Max(Rule.OffsetCm, FMath::Min3(Size.X, Size.Y, Size.Z) / 2.0 + 20.0);
					Position = Slot.Centre + Slot.Inward * Clearance;
					Yaw = Slot.YawDeg + Rule.Yaw;
				}
				else
				{
					const double T = Frame.TMin + Draw() * (Frame.TMax - Frame.TMin);
					const double S = Frame.SMin + Draw() * (Frame.SMax - Frame.SMin);
					Position = Frame.Ctr + (Frame.At(S, T) - Frame.Ctr) * 0.4;
					Yaw = Frame.YawDeg + Rule.Yaw;
				}
				Placer.AddPiece(Rule.Mesh, FVector(Position.X, Position.Y, Frame.Z + Size.Z / 2.0), FRotator(0.0, Yaw, 0.0), FVector(1.0, 1.0, 1.0));
			}
		}
	}

	const FRoomLayout& Layout;
	FRandomStream Stream;
	FVector FloorSize = FVector::ZeroVector;
	double ModuleCm = DefaultModuleCm;
};

// The drawn rooms: area splines of three points or more, their points in order.
TArray<TArray<FVector>> FindDrawnRooms(UWorld* World)
{
	TArray<TArray<FVector>> Outlines;
	for (AActor* Actor : FindRoadSplineActors(World, ERoadKind::Area))
	{
		const USplineComponent* Spline = GetActorSplineComponent(Actor);
		if (Spline->GetNumberOfSplinePoints() < 3)
		{
			continue;
		}
		TArray<FVector>& Outline = Outlines.AddDefaulted_GetRef();
		for (int32 Index = 0; Index < Spline->GetNumberOfSplinePoints(); ++Index)
		{
			Outline.Add(Spline->GetLocationAtSplinePoint(Index, ESplineCoordinateSpace::World));
		}
	}
	return Outlines;
}

// The rectangle of a build without drawn rooms: its width across the view, its depth along it.
TArray<FVector> MakeDefaultRoom(UWorld* World, const FRoomBuildOptions& Options, double WidthCm, double DepthCm)
{
	FVector Camera;
	FRotator Rotation;
	FVector Centre = Options.bHasCenter ? Options.Center : FVector::ZeroVector;
	FVector Across(1.0, 0.0, 0.0);
	FVector Back(0.0, 1.0, 0.0);
	if (GetLevelViewportView(Camera, Rotation))
	{
		const FVector F = GetGroundFacing(Rotation);
		Across = FVector(-F.Y, F.X, 0.0);
		Back = FVector(-F.X, -F.Y, 0.0);
		if (!Options.bHasCenter)
		{
			// The earlier rooms (and the sample being replaced) are no ground: a rebuild stays put.
			TArray<AActor*> Ignored = FindActorsWithTag(World, CorvantisBuildTags::Rooms);
			if (Options.bSample)
			{
				Ignored.Append(FindActorsWithTag(World, CorvantisBuildTags::Sample));
			}
			const FVector Ahead = Camera + F * RoomAheadCm;
			Centre = FVector(Ahead.X, Ahead.Y, TraceRoadGroundZ(World, Ahead.X, Ahead.Y, 0.0, Ignored));
		}
	}
	TArray<FVector> Corners;
	for (const FVector2D AB : {FVector2D(-0.5, -0.5), FVector2D(0.5, -0.5), FVector2D(0.5, 0.5), FVector2D(-0.5, 0.5)})
	{
		Corners.Add(Centre + Across * (AB.X * WidthCm) + Back * (AB.Y * DepthCm));
	}
	return Corners;
}
} // namespace

bool FRoomPlacer::IsFull() const
{
	return Count >= MaxRoomPieces;
}

void FRoomPlacer::AddPiece(const FString& MeshPath, const FVector& Target, const FRotator& Rotation, const FVector& Scale)
{
	if (MeshPath.IsEmpty() || IsFull())
	{
		return;
	}
	const FBox Bounds = GetMeshBounds(MeshPath);
	if (!Bounds.IsValid)
	{
		return;
	}
	const FVector Offset = FQuat(Rotation).RotateVector(Bounds.GetCenter() * Scale);
	Pieces.Add(MeshPath, FTransform(Rotation, Target - Offset, Scale));
	++Count;
}

FString FindLargestKitMesh(const FKit& Kit, const FString& Category, const FString& Part)
{
	const FKitMesh* Best = nullptr;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Mesh.Category.Equals(Category, ESearchCase::IgnoreCase) && Mesh.Part.Equals(Part, ESearchCase::IgnoreCase) &&
			(!Best || Mesh.Size.GetMax() > Best->Size.GetMax()))
		{
			Best = &Mesh;
		}
	}
	return Best ? Best->Path : FString();
}

FRoomLayout ReadRoomLayout(const FKit& Kit)
{
	FRoomLayout Layout;
	const bool bRead = ReadGrid(GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("overrides")), TEXT("taught_grid")), TEXT("taught"), Layout) ||
		ReadGrid(GetJsonObjectField(GetJsonObjectField(Kit.Placement, TEXT("learned")), TEXT("grid")), TEXT("learned"), Layout);
	auto Fill = [&Kit](FString& Role, const TCHAR* Part, const TCHAR* OtherCategory)
	{
		if (Role.IsEmpty())
		{
			Role = FindLargestKitMesh(Kit, TEXT("interior"), Part);
		}
		if (Role.IsEmpty() && OtherCategory)
		{
			Role = FindLargestKitMesh(Kit, OtherCategory, Part);
		}
	};
	Fill(Layout.Floor, TEXT("floor"), TEXT("structure"));
	Fill(Layout.Wall, TEXT("wall"), TEXT("facade_module"));
	Fill(Layout.Door, TEXT("door"), TEXT("facade_module"));
	Fill(Layout.Window, TEXT("window"), TEXT("facade_module"));
	Fill(Layout.Ceiling, TEXT("ceiling"), nullptr);
	if (bRead)
	{
		return Layout;
	}
	Layout.Source = TEXT("default");
	const FBox WallBounds = GetMeshBounds(Layout.Wall);
	Layout.WallHeightCm = WallBounds.IsValid ? WallBounds.GetSize().Z : 300.0;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Layout.Furniture.Num() >= MaxDefaultFurniture)
		{
			break;
		}
		if (IsKitWord(Mesh.Category, TEXT("interior")) && IsKitWord(Mesh.Part, TEXT("furniture")))
		{
			FRoomFurniture Rule;
			Rule.Mesh = Mesh.Path;
			Rule.OffsetCm = FMath::Min(Mesh.Size.X, Mesh.Size.Y) / 2.0 + 30.0;
			Rule.bAgainstWall = !StandsFree(Mesh.Name);
			Rule.Density = Rule.bAgainstWall ? 3.0 : 2.0;
			Layout.Furniture.Add(Rule);
		}
	}
	return Layout;
}

FString ClassifyRoomLayer(const FRoomLayout& Layout, const FString& MeshPath, const FKit& Kit)
{
	if (MeshPath.Equals(Layout.Floor, ESearchCase::IgnoreCase))
	{
		return TEXT("floors");
	}
	if (MeshPath.Equals(Layout.Ceiling, ESearchCase::IgnoreCase))
	{
		return TEXT("ceilings");
	}
	if (MeshPath.Equals(Layout.Door, ESearchCase::IgnoreCase))
	{
		return TEXT("doors");
	}
	if (MeshPath.Equals(Layout.Wall, ESearchCase::IgnoreCase) || MeshPath.Equals(Layout.Window, ESearchCase::IgnoreCase))
	{
		return TEXT("walls");
	}
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Mesh.Path.Equals(MeshPath, ESearchCase::IgnoreCase))
		{
			return IsKitWord(Mesh.Category, TEXT("interior")) ? TEXT("furniture") : TEXT("room_props");
		}
	}
	return TEXT("room_props");
}

FCorvantisToolResult BuildRooms(const FKit& Kit, const FRoomBuildOptions& Options)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const FRoomLayout Layout = ReadRoomLayout(Kit);
	const FBox FloorBounds = GetMeshBounds(Layout.Floor);
	if (Layout.Floor.IsEmpty() || !FloorBounds.IsValid || !(FloorBounds.GetSize().X >= SmallestFloorTileCm) ||
		!(FloorBounds.GetSize().Y >= SmallestFloorTileCm))
	{
		return MakeBuildError(TEXT("The kit has no floor piece for a room (analyze_kit: interior:floor). Give the floor mesh that role with set_kit_roles."));
	}

	// A sample stays a sample: it never follows the drawn rooms.
	TArray<TArray<FVector>> Outlines = Options.bSample ? TArray<TArray<FVector>>() : FindDrawnRooms(World);
	FString RoomText;
	if (Outlines.Num() > 0)
	{
		RoomText = FString::Printf(TEXT("%d drawn rooms"), Outlines.Num());
	}
	else
	{
		// Not above 0, or not a number at all, means the default width.
		const double WidthM = Options.RoomM > 0.0 ? FMath::Min(Options.RoomM, LargestRoomM) : DefaultRoomM;
		Outlines.Add(MakeDefaultRoom(World, Options, WidthM * 100.0, WidthM * 60.0));
		RoomText = FString::Printf(TEXT("a %.0f x %.0f m room in front of the camera (no room drawn)"), WidthM, WidthM * 0.6);
	}

	FRoomPlanner Planner(Layout, Options.Seed);
	for (const TArray<FVector>& Outline : Outlines)
	{
		if (!(Planner.CountCellTests(Outline) <= MaxFloorCellTests))
		{
			return MakeBuildError(TEXT("That room is too big for the kit's floor tile: draw a smaller room."));
		}
	}
	for (const TArray<FVector>& Outline : Outlines)
	{
		Planner.PlanRoom(Outline);
	}
	const FRoomPlacer& Placer = Planner.Placer;
	if (Placer.Count == 0)
	{
		return MakeBuildError(TEXT("Nothing was placed: the room is smaller than one floor tile."));
	}

	FScopedTransaction Transaction(LOCTEXT("BuildRooms", "Corvantis: build rooms"));
	FBuildOutput Built;
	FCorvantisToolResult Failure;
	if (!OpenBuildOutput(World, Transaction, TEXT("Rooms"), CorvantisBuildTags::Rooms, Options.bReplace, Options.bSample, Built, Failure))
	{
		return Failure;
	}
	const FBuildCounts Counts = PlaceBuildPlan(World,
		Built,
		Placer.Pieces,
		FName(TEXT("Norwenthal/KitSample/Room")),
		[&](const FString& MeshPath) { return ClassifyRoomLayer(Layout, MeshPath, Kit); });

	const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("room"), RoomText);
	SetBuildCounts(*Result, RoomLayers, Counts.ByLayer, Counts.ByMesh);
	Result->SetNumberField(TEXT("instances"), Placer.Count);
	Result->SetNumberField(TEXT("rooms"), Outlines.Num());
	Result->SetNumberField(TEXT("doors"), Planner.Doors);
	Result->SetNumberField(TEXT("windows"), Planner.Windows);
	return MarkBuildOk(Result, Layout.Source, Built);
}

#undef LOCTEXT_NAMESPACE
