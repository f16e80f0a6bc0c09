// The dressing of a generated city: the kit's companions on the generated facade pieces storey by
// storey, the companions of the generated props, and street furniture along the generated sidewalks
// and at their corners, written as tagged instanced components on the city's own actor.
#include "Tools/City/CorvantisCityDressPass.h"

#include "Tools/City/CorvantisCityGraphRecord.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/Kit/Build/CorvantisKitSample.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/CorvantisKitAnalyzer.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Tools/Kit/Layout/CorvantisStreetRules.h"
#include "Tools/Kit/Layout/CorvantisTouchSearch.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "GameFramework/Actor.h"
#include "Math/RandomStream.h"
#include "ScopedTransaction.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#define LOCTEXT_NAMESPACE "Corvantis"

const FName CorvantisCityDressTags::Dressing(TEXT("NorwenthalDressing"));
const FName CorvantisCityDressTags::Dressed(TEXT("NorwenthalDressed"));
const FName CorvantisCityDressTags::Generated(TEXT("PCG Generated Component"));

namespace
{
const TCHAR* const FacadePropsLayer = TEXT("facade_props");
const TCHAR* const StreetPropsLayer = TEXT("street_props");
const TCHAR* const StoreyTierNames[] = {TEXT("ground"), TEXT("upper"), TEXT("top")};
constexpr int32 AnyTier = 3;
// Up to this many meshes a layer's mesh is found by comparing paths rather than by hashing one.
constexpr int32 FewLayerMeshes = 8;

// The engine's 32-bit hash combination (a Jenkins mix), spelled out so that seeds do not follow a
// change of the container hashing.
uint32 CombinePlacementHash(uint32 A, uint32 C)
{
	uint32 B = 0x9E3779B9u;
	A = (A - C) ^ (C >> 13);
	B = (B - C - A) ^ (A << 8);
	C = (C - A - B) ^ (B >> 13);
	A = (A - B - C) ^ (C >> 12);
	B = (B - C - A) ^ (A << 16);
	C = (C - A - B) ^ (B >> 5);
	A = (A - B - C) ^ (C >> 3);
	B = (B - C - A) ^ (A << 10);
	C = (C - A - B) ^ (B >> 15);
	return C;
}

// The coordinate to the whole centimetre, halves up, as a saturated 64-bit integer folded to 32 bits.
uint32 HashWholeCentimetre(double Value)
{
	int64 Whole = 0;
	if (FMath::IsFinite(Value))
	{
		const double Rounded = std::floor(Value + 0.5);
		// -2^63 is exact in a double and converts; 2^63 and above does not fit.
		Whole = Rounded >= 9223372036854775807.0 ? INT64_MAX : Rounded < -9223372036854775807.0 ? INT64_MIN : int64(Rounded);
	}
	const uint64 Bits = uint64(Whole);
	return uint32(Bits) + uint32(Bits >> 32) * 23u;
}

// MakePlacementSeed with the name's hash already taken: a city repeats a few names many times.
uint32 MakePlacementSeedOfHash(const FVector& Point, uint32 NameHash)
{
	return CombinePlacementHash(
		CombinePlacementHash(HashWholeCentimetre(Point.X), HashWholeCentimetre(Point.Y)), CombinePlacementHash(HashWholeCentimetre(Point.Z), NameHash));
}

// The horizontal part of a vector made unit length; zero when it has next to none.
FVector UnitFlat(const FVector& V)
{
	const double Squared = V.X * V.X + V.Y * V.Y;
	if (Squared == 1.0)
	{
		return FVector(V.X, V.Y, 0.0);
	}
	if (Squared < 1e-8)
	{
		return FVector::ZeroVector;
	}
	const double Length = std::sqrt(Squared);
	return FVector(V.X / Length, V.Y / Length, 0.0);
}

double FlatDistanceSquared(const FVector& A, const FVector& B)
{
	return (A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y);
}

bool IsStretched(const FVector& Scale)
{
	return std::abs(std::abs(Scale.X) - 1.0) > 0.03 || std::abs(std::abs(Scale.Y) - 1.0) > 0.03 || std::abs(std::abs(Scale.Z) - 1.0) > 0.03;
}

bool HasNameToken(const FString& MeshPath, std::initializer_list<const TCHAR*> Words)
{
	for (const FString& Token : TokenizeMeshName(GetMeshNameFromPath(MeshPath)))
	{
		for (const TCHAR* Word : Words)
		{
			if (Token.Equals(Word, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
	}
	return false;
}

enum class ECityPieceList : uint8
{
	None,
	Facade,
	Prop,
	Sidewalk,
	Lane,
};

// Where a sidewalk piece's street items stand. The directions are flat: a city has a segment per
// sidewalk piece, and their heights would only take room.
struct FSidewalkSegment
{
	FVector CurbPoint = FVector::ZeroVector;
	FVector BuildingPoint = FVector::ZeroVector;
	FVector2D TowardRoad = FVector2D(0.0, 0.0);
	FVector2D Along = FVector2D(0.0, 0.0);
	bool bCorner = false;
};

// What the corner test of a neighbour reads, side by side: a city's sidewalk meets a dozen neighbours,
// and the whole segments are more than twice as large. The directions are flat, so the flat product
// is the whole one.
struct FCornerProbe
{
	FVector Middle;
	double AlongX;
	double AlongY;
};

// A street kind's piece: its box, companion lists and name hash.
struct FStreetPiece
{
	FBox Bounds{ForceInit};
	FHostCompanionLists Companions;
	uint32 NameHash = 0;
	FCityDressOutput::FSlot Slot;
	bool bRead = false;
	// The yaw for the directions last met: sidewalks run along a few directions, and the yaw takes
	// an arc tangent or two.
	FVector2D YawAlong = FVector2D(0.0, 0.0);
	FVector2D YawTowardRoad = FVector2D(0.0, 0.0);
	double Yaw = 0.0;
	bool bYaw = false;
};

// The same bits: a yaw kept for directions is reused only for exactly those.
bool IsSameFlat(const FVector2D& A, const FVector2D& B)
{
	return std::memcmp(&A.X, &B.X, sizeof(double)) == 0 && std::memcmp(&A.Y, &B.Y, sizeof(double)) == 0;
}

// One pass over one city: the instances, the kit's rules and what is placed.
class FCityDressPass
{
public:
	FCityDressPass(const FPcgInstances& InInstances, const FKit& Kit, const FCompanionRules& InRules, FCityDressOutput& InOutput)
		: Instances(InInstances), Rules(InRules), Output(InOutput), Placed(Kit.GetStoreyCm())
	{
		SortPieces(Kit);
	}

	void DressFacades()
	{
		Placed.Reserve(Facades.Num());
		for (const int32 Index : Facades)
		{
			Placed.Add(Instances.Instances[Index].Transform.GetTranslation());
		}
		// Each piece's tier, or -1 when it is not dressed, and the dressed hosts of each mesh and tier:
		// the output is sized for the most companions they can get before any is placed.
		TArray<int8> Tiers;
		Tiers.SetNumUninitialized(Facades.Num());
		TArray<int32> HostsOfSlot;
		HostsOfSlot.SetNumZeroed(Instances.MeshPaths.Num() * 3);
		// A facade column's storeys come one after another and share their cell's lookups.
		FPlacedPointGrid::FStoreyTiers StoreyTiers(Placed);
		for (int32 Facade = 0; Facade < Facades.Num(); ++Facade)
		{
			const FPcgInstance& Instance = Instances.Instances[Facades[Facade]];
			const int32 TierIndex = FMath::Clamp(StoreyTiers.Get(Instance.Transform.GetTranslation()), 0, 2);
			Tiers[Facade] = -1;
			if (!HasTierRule(Instance.Mesh, TierIndex))
			{
				continue;
			}
			if (IsStretched(Instance.Transform.GetScale3D()))
			{
				++StretchedPiecesSkipped;
				continue;
			}
			Tiers[Facade] = int8(TierIndex);
			++HostsOfSlot[Instance.Mesh * 3 + TierIndex];
		}
		for (int32 Slot = 0; Slot < HostsOfSlot.Num(); ++Slot)
		{
			if (HostsOfSlot[Slot] > 0)
			{
				ExpectCompanions(GetHostLists(Slot / 3, Slot % 3), HostsOfSlot[Slot], FacadeLayer);
			}
		}
		for (int32 Facade = 0; Facade < Facades.Num(); ++Facade)
		{
			if (Tiers[Facade] < 0)
			{
				continue;
			}
			const FPcgInstance& Instance = Instances.Instances[Facades[Facade]];
			PlaceCompanions(GetHostLists(Instance.Mesh, Tiers[Facade]),
				Instance.Transform,
				MakePlacementSeedOfHash(Instance.Transform.GetTranslation(), GetMeshNameHash(Instance.Mesh)),
				FacadeLayer,
				FacadeSlots);
			++FacadePiecesDressed;
		}
	}

	void DressProps()
	{
		for (const int32 Index : Props)
		{
			const FPcgInstance& Instance = Instances.Instances[Index];
			PlaceCompanions(GetHostLists(Instance.Mesh, AnyTier),
				Instance.Transform,
				MakePlacementSeedOfHash(Instance.Transform.GetTranslation(), GetMeshNameHash(Instance.Mesh)),
				StreetLayer,
				StreetSlots);
		}
	}

	void DressStreets(const FKit& Kit)
	{
		MakeSegments();
		FlagCorners();
		PlaceStreetItems(Kit);
	}

	int32 NumSidewalkPieces() const { return Sidewalks.Num(); }

	int32 FacadePiecesDressed = 0;
	int32 StretchedPiecesSkipped = 0;
	int32 SidewalkCorners = 0;
	int32 StreetItems = 0;

private:
	void SortPieces(const FKit& Kit)
	{
		const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
		TArray<ECityPieceList> ListOfMesh;
		TArray<uint8> SidewalkByName;
		for (const FString& MeshPath : Instances.MeshPaths)
		{
			const FKitMesh* const* Found = Pieces.Find(MeshPath);
			const FKitMesh* Piece = Found ? *Found : nullptr;
			ECityPieceList List = ECityPieceList::None;
			const EPieceGroup Group = ClassifyPieceGroup(Piece);
			if (Group == EPieceGroup::FacadeModule)
			{
				List = ECityPieceList::Facade;
			}
			else if (Group == EPieceGroup::StreetOrRooftopProp)
			{
				List = ECityPieceList::Prop;
			}
			else if (!Piece)
			{
				List = HasNameToken(MeshPath, {TEXT("lane"), TEXT("road")}) ? ECityPieceList::Lane : ECityPieceList::None;
			}
			else if (Piece->Category.Equals(TEXT("road_piece"), ESearchCase::IgnoreCase))
			{
				List = Piece->Part.Equals(TEXT("sidewalk"), ESearchCase::IgnoreCase) ? ECityPieceList::Sidewalk
					: Piece->Part.Equals(TEXT("lane"), ESearchCase::IgnoreCase)      ? ECityPieceList::Lane
																					 : ECityPieceList::None;
			}
			ListOfMesh.Add(List);
			// Only meshes outside the kit become sidewalks by their name: a kit piece has its role.
			SidewalkByName.Add(!Piece && HasNameToken(MeshPath, {TEXT("sidewalk")}) ? 1 : 0);
		}
		for (int32 Index = 0; Index < Instances.Instances.Num(); ++Index)
		{
			switch (ListOfMesh[Instances.Instances[Index].Mesh])
			{
				case ECityPieceList::Facade:
					Facades.Add(Index);
					break;
				case ECityPieceList::Prop:
					Props.Add(Index);
					break;
				case ECityPieceList::Sidewalk:
					Sidewalks.Add(Index);
					break;
				case ECityPieceList::Lane:
					Lanes.Add(Index);
					break;
				default:
					break;
			}
		}
		if (Sidewalks.Num() == 0)
		{
			for (int32 Index = 0; Index < Instances.Instances.Num(); ++Index)
			{
				if (SidewalkByName[Instances.Instances[Index].Mesh] != 0)
				{
					Sidewalks.Add(Index);
				}
			}
		}
	}

	// Slots holds where each piece of the composer went in the layer: a piece's names are matched once.
	void PlaceCompanions(
		const FHostCompanionLists& Lists, const FTransform& HostTransform, uint32 Seed, const FString& Layer, TArray<FCityDressOutput::FSlot>& Slots)
	{
		FRandomStream Stream{int32(Seed)};
		DrawCompanionsFromLists(Lists,
			Stream,
			[&](const FCompanionPiece& Piece)
			{
				const int32 Number = Composer.FindPiece(Piece);
				if (Number >= Slots.Num())
				{
					Slots.SetNum(Number + 1);
				}
				Output.AddDressInstance(Layer, Piece.Mesh, Composer.Compose(Number, HostTransform), Slots[Number]);
			});
	}

	// The most companions of each mesh that Hosts hosts with these lists can get: one set of the
	// drawn lists, every hand rule.
	void ExpectCompanions(const FHostCompanionLists& Lists, int32 Hosts, const FString& Layer)
	{
		TMap<FString, int32> MostOfMesh;
		if (Lists.Sets)
		{
			for (const FCompanionRule& Rule : *Lists.Sets)
			{
				TMap<FString, int32> OfRule;
				for (const FCompanionPiece& Piece : Rule.Pieces)
				{
					++OfRule.FindOrAdd(Piece.Mesh);
				}
				for (const TPair<FString, int32>& Count : OfRule)
				{
					int32& Most = MostOfMesh.FindOrAdd(Count.Key);
					Most = FMath::Max(Most, Count.Value);
				}
			}
		}
		for (const TArray<FCompanionRule>* Hand : {Lists.HandTier, Lists.HandAny})
		{
			if (!Hand)
			{
				continue;
			}
			for (const FCompanionRule& Rule : *Hand)
			{
				for (const FCompanionPiece& Piece : Rule.Pieces)
				{
					++MostOfMesh.FindOrAdd(Piece.Mesh);
				}
			}
		}
		for (const TPair<FString, int32>& Most : MostOfMesh)
		{
			Output.ExpectDressInstances(Layer, Most.Key, int64(Most.Value) * Hosts);
		}
	}

	// Rule lookups and name hashes go by text; a city asks them for the same few meshes over and over.
	bool HasTierRule(int32 Mesh, int32 TierIndex)
	{
		if (TierRules.Num() == 0)
		{
			for (int32 Index = 0; Index < Instances.MeshPaths.Num() * 3; ++Index)
			{
				TierRules.Add(-1);
			}
		}
		int8& Known = TierRules[Mesh * 3 + TierIndex];
		if (Known < 0)
		{
			Known = HasRuleKey(Rules, Instances.MeshPaths[Mesh], StoreyTierNames[TierIndex]) ? 1 : 0;
		}
		return Known == 1;
	}

	// The lists PlaceCompanionsOfHost would look up, per mesh and tier (AnyTier for "any").
	const FHostCompanionLists& GetHostLists(int32 Mesh, int32 TierIndex)
	{
		if (HostLists.Num() == 0)
		{
			HostLists.SetNum(Instances.MeshPaths.Num() * 4);
			HostListsRead.SetNumZeroed(Instances.MeshPaths.Num() * 4);
		}
		const int32 Slot = Mesh * 4 + TierIndex;
		if (HostListsRead[Slot] == 0)
		{
			HostLists[Slot] = FindHostCompanionLists(Rules, Instances.MeshPaths[Mesh], TierIndex == AnyTier ? TEXT("any") : StoreyTierNames[TierIndex]);
			HostListsRead[Slot] = 1;
		}
		return HostLists[Slot];
	}

	uint32 GetMeshNameHash(int32 Mesh)
	{
		if (NameHashes.Num() == 0)
		{
			for (const FString& MeshPath : Instances.MeshPaths)
			{
				NameHashes.Add(GetTypeHash(MeshPath));
			}
		}
		return NameHashes[Mesh];
	}

	// The mesh's own box, measured once per mesh of the city.
	const FBox& GetInstanceMeshBounds(int32 Mesh)
	{
		if (MeshBounds.Num() == 0)
		{
			MeshBounds.SetNum(Instances.MeshPaths.Num());
			MeshBoundsRead.SetNumZeroed(Instances.MeshPaths.Num());
		}
		if (!MeshBoundsRead[Mesh])
		{
			MeshBounds[Mesh] = GetMeshBoundsCopy(Instances.MeshPaths[Mesh]);
			MeshBoundsRead[Mesh] = 1;
		}
		return MeshBounds[Mesh];
	}

	// Which side of the sidewalk the road lies on, +1 along Across or -1; 0 when nothing tells.
	int32 FindRoadSide(const FInstanceGrid& LaneGrid, const TArray<FVector>& LanePoints, const FVector& Centre, const FVector& Across)
	{
		int32 Side = 0;
		double Best = 1500.0 * 1500.0;
		LaneGrid.ForEachValueNear(Centre,
			[&](int32 Lane)
			{
				const FVector D = LanePoints[Lane] - Centre;
				const double Squared = D.X * D.X + D.Y * D.Y;
				// A lane that runs along the sidewalk rather than across from it says nothing of the side.
				if (Squared < Best && std::abs((UnitFlat(D) | Across)) > 0.3)
				{
					Best = Squared;
					Side = (D | Across) >= 0.0 ? 1 : -1;
				}
			});
		if (Side != 0)
		{
			return Side;
		}
		// Most sidewalks find their lane: the facades are put in their grid only when one does not.
		if (!bFacadeGridFilled)
		{
			FacadeGrid.CellSize = 1500.0;
			FBox Box(ForceInit);
			for (const int32 Index : Facades)
			{
				Box += Instances.Instances[Index].Transform.GetTranslation();
			}
			FacadeGrid.Reserve(Facades.Num(), Box.Min, Box.Max);
			for (const int32 Index : Facades)
			{
				FacadeGrid.Add(Instances.Instances[Index].Transform.GetTranslation(), Index);
			}
			bFacadeGridFilled = true;
		}
		Best = 1500.0 * 1500.0;
		FacadeGrid.ForEachValueNear(Centre,
			[&](int32 Facade)
			{
				const FVector D = Instances.Instances[Facade].Transform.GetTranslation() - Centre;
				const double Squared = D.X * D.X + D.Y * D.Y;
				if (Squared < Best)
				{
					Best = Squared;
					// The road lies away from the nearest building.
					Side = (D | Across) >= 0.0 ? -1 : 1;
				}
			});
		return Side;
	}

	void MakeSegments()
	{
		// The lanes by their place in LanePoints, which keeps their translations side by side: every
		// sidewalk reads those of the lanes around it.
		TArray<FVector> LanePoints;
		LanePoints.Reserve(Lanes.Num());
		FBox LaneBox(ForceInit);
		for (const int32 Index : Lanes)
		{
			LanePoints.Add(Instances.Instances[Index].Transform.GetTranslation());
			LaneBox += LanePoints.Last();
		}
		FInstanceGrid LaneGrid;
		LaneGrid.CellSize = 1500.0;
		LaneGrid.Reserve(LanePoints.Num(), LaneBox.Min, LaneBox.Max);
		for (int32 Lane = 0; Lane < LanePoints.Num(); ++Lane)
		{
			LaneGrid.Add(LanePoints[Lane], Lane);
		}
		// The segments grid is filled once every centre is known, so that it can be sized to their box.
		TArray<FVector> Centres;
		Centres.Reserve(Sidewalks.Num());
		FBox CentreBox(ForceInit);
		Segments.Reserve(Sidewalks.Num());
		Probes.Reserve(Sidewalks.Num());
		// A city's sidewalks share a few rotations: the quaternion is made again only when it changes.
		FRotator LastRotator;
		FQuat Rotation;
		bool bRotation = false;
		for (const int32 Index : Sidewalks)
		{
			const FPcgInstance& Instance = Instances.Instances[Index];
			const FBox& Bounds = GetInstanceMeshBounds(Instance.Mesh);
			if (!Bounds.IsValid)
			{
				continue;
			}
			const FVector Size = Bounds.Max - Bounds.Min;
			const bool bLongInX = Size.X >= Size.Y;
			const FVector LongAxis = bLongInX ? FVector(1.0, 0.0, 0.0) : FVector(0.0, 1.0, 0.0);
			const FVector AcrossAxis = bLongInX ? FVector(0.0, 1.0, 0.0) : FVector(1.0, 0.0, 0.0);
			const double HalfWidth = (bLongInX ? Size.Y : Size.X) / 2.0;
			const FVector LocalCentre = (Bounds.Min + Bounds.Max) / 2.0;
			const FTransform& Transform = Instance.Transform;
			// The rotation is taken once for the three points and two axes of the piece.
			const FRotator Rotator = Transform.Rotator();
			if (!bRotation || !IsSameRotation(Rotator, LastRotator))
			{
				LastRotator = Rotator;
				Rotation = Transform.GetRotation();
				bRotation = true;
			}
			const FVector Scale = Transform.GetScale3D();
			auto ToWorld = [&Rotation, &Scale, &Transform](const FVector& Local)
			{ return Rotation.RotateVector(FVector(Local.X * Scale.X, Local.Y * Scale.Y, Local.Z * Scale.Z)) + Transform.GetTranslation(); };
			const FVector Centre = ToWorld(LocalCentre);
			const FVector Across = UnitFlat(Rotation.RotateVector(AcrossAxis));
			const int32 Side = FindRoadSide(LaneGrid, LanePoints, Centre, Across);
			if (Side == 0)
			{
				continue;
			}
			const FVector Toward = AcrossAxis * double(Side);
			FVector Curb = LocalCentre + Toward * FMath::Max(0.0, HalfWidth - 45.0);
			FVector Building = LocalCentre - Toward * FMath::Max(0.0, HalfWidth - 55.0);
			Curb.Z = Bounds.Max.Z;
			Building.Z = Bounds.Max.Z;
			FSidewalkSegment& Segment = Segments.AddDefaulted_GetRef();
			Segment.CurbPoint = ToWorld(Curb);
			Segment.BuildingPoint = ToWorld(Building);
			const FVector TowardRoad = UnitFlat(Across * double(Side));
			const FVector Along = UnitFlat(Rotation.RotateVector(LongAxis));
			Segment.TowardRoad = FVector2D(TowardRoad.X, TowardRoad.Y);
			Segment.Along = FVector2D(Along.X, Along.Y);
			Probes.Add({(Segment.CurbPoint + Segment.BuildingPoint) / 2.0, Along.X, Along.Y});
			Centres.Add(Centre);
			CentreBox += Centre;
		}
		SegmentGrid.CellSize = 500.0;
		SegmentGrid.Reserve(Centres.Num(), CentreBox.Min, CentreBox.Max);
		for (int32 Index = 0; Index < Centres.Num(); ++Index)
		{
			SegmentGrid.Add(Centres[Index], Index);
		}
	}

	void FlagCorners()
	{
		for (int32 Index = 0; Index < Segments.Num(); ++Index)
		{
			const FCornerProbe& Probe = Probes[Index];
			bool bCorner = false;
			SegmentGrid.ForEachValueNear(Probe.Middle,
				[&](int32 Other)
				{
					// One neighbour across is enough; a segment is no corner of itself (one without a
					// horizontal direction would be).
					if (bCorner || Other == Index)
					{
						return;
					}
					const FCornerProbe& Near = Probes[Other];
					bCorner =
						FlatDistanceSquared(Near.Middle, Probe.Middle) < 250000.0 && std::abs(Near.AlongX * Probe.AlongX + Near.AlongY * Probe.AlongY) < 0.5;
				});
			Segments[Index].bCorner = bCorner;
			SidewalkCorners += bCorner ? 1 : 0;
		}
	}

	void PlaceStreetItems(const FKit& Kit)
	{
		// By the curb point, then the segment index: the same pieces give the same order every time.
		// The keys are sorted apart from the segments, so that each comparison reads one small entry.
		struct FSegmentKey
		{
			double X;
			double Y;
			int32 Index;
		};
		TArray<FSegmentKey> Keys;
		Keys.Reserve(Segments.Num());
		for (int32 Index = 0; Index < Segments.Num(); ++Index)
		{
			Keys.Add({Segments[Index].CurbPoint.X, Segments[Index].CurbPoint.Y, Index});
		}
		std::sort(Keys.GetData(),
			Keys.GetData() + Keys.Num(),
			[](const FSegmentKey& A, const FSegmentKey& B)
			{
				if (A.X != B.X)
				{
					return A.X < B.X;
				}
				if (A.Y != B.Y)
				{
					return A.Y < B.Y;
				}
				return A.Index < B.Index;
			});
		TArray<int32> Order;
		Order.Reserve(Keys.Num());
		for (const FSegmentKey& Key : Keys)
		{
			Order.Add(Key.Index);
		}
		TArray<FStreetKind> Kinds = GroupStreetKinds(Kit);
		std::stable_sort(Kinds.GetData(),
			Kinds.GetData() + Kinds.Num(),
			[](const FStreetKind& A, const FStreetKind& B)
			{
				const int32 RankA = GetStreetKindRank(A.Kind);
				const int32 RankB = GetStreetKindRank(B.Kind);
				return RankA != RankB ? RankA < RankB : A.Kind.Compare(B.Kind, ESearchCase::IgnoreCase) < 0;
			});
		// Every item stands on a curb or building point: the spacing grids are sized to their box.
		FVector2D Min(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
		FVector2D Max(-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max());
		for (const FSidewalkSegment& Segment : Segments)
		{
			for (const FVector& Point : {Segment.CurbPoint, Segment.BuildingPoint})
			{
				Min = FVector2D(FMath::Min(Min.X, Point.X), FMath::Min(Min.Y, Point.Y));
				Max = FVector2D(FMath::Max(Max.X, Point.X), FMath::Max(Max.Y, Point.Y));
			}
		}
		FPointHashGrid AllItems(600.0);
		AllItems.Reserve(Min, Max, Segments.Num() * Kinds.Num());
		for (const FStreetKind& Kind : Kinds)
		{
			const double Spacing = Kind.Rule.bAtCorner ? FMath::Max(Kind.Rule.SpacingCm, 300.0) : Kind.Rule.SpacingCm;
			const bool bCurb = Kind.Rule.Zone.Equals(TEXT("curb"), ESearchCase::IgnoreCase);
			FPointHashGrid KindItems(FMath::Max(Spacing, 100.0));
			KindItems.Reserve(Min, Max, Segments.Num());
			const uint32 KindHash = GetTypeHash(Kind.Kind);
			// What each of the kind's pieces needs, looked up by its path once rather than per item.
			TArray<FStreetPiece> Pieces;
			Pieces.SetNum(Kind.Pieces.Num());
			for (const int32 SegmentIndex : Order)
			{
				const FSidewalkSegment& Segment = Segments[SegmentIndex];
				if (Kind.Rule.bAtCorner && !Segment.bCorner)
				{
					continue;
				}
				const FVector Anchor = bCurb ? Segment.CurbPoint : Segment.BuildingPoint;
				const FVector2D Flat(Anchor.X, Anchor.Y);
				if (KindItems.HasPointWithin(Flat, Spacing) || AllItems.HasPointWithin(Flat, 150.0))
				{
					continue;
				}
				FRandomStream Stream(int32(MakePlacementSeedOfHash(Anchor, KindHash)));
				const int32 Pick = FMath::Clamp(int32(std::floor(Stream.GetFraction() * float(Kind.Pieces.Num()))), 0, Kind.Pieces.Num() - 1);
				const FString& MeshPath = Kind.Pieces[Pick];
				FStreetPiece& Piece = Pieces[Pick];
				if (!Piece.bRead)
				{
					Piece.Bounds = GetMeshBoundsCopy(MeshPath);
					Piece.Companions = FindHostCompanionLists(Rules, MeshPath, TEXT("any"));
					Piece.NameHash = GetTypeHash(MeshPath);
					Piece.bRead = true;
				}
				if (!Piece.bYaw || !IsSameFlat(Segment.Along, Piece.YawAlong) || !IsSameFlat(Segment.TowardRoad, Piece.YawTowardRoad))
				{
					Piece.YawAlong = Segment.Along;
					Piece.YawTowardRoad = Segment.TowardRoad;
					Piece.Yaw = GetStreetItemYaw(Piece.Bounds, Segment.Along, Segment.TowardRoad);
					Piece.bYaw = true;
				}
				const double Yaw = Piece.Yaw + Kind.Rule.Yaw;
				const FTransform Item(FRotator(0.0, Yaw, 0.0), Anchor);
				Output.AddDressInstance(StreetLayer, MeshPath, Item, Piece.Slot);
				PlaceCompanions(Piece.Companions, Item, MakePlacementSeedOfHash(Anchor, Piece.NameHash), StreetLayer, StreetSlots);
				KindItems.Add(Flat);
				AllItems.Add(Flat);
				++StreetItems;
			}
		}
	}

	const FPcgInstances& Instances;
	const FCompanionRules& Rules;
	// The layer names made strings once, not once per placed piece.
	const FString FacadeLayer{FacadePropsLayer};
	const FString StreetLayer{StreetPropsLayer};
	FCityDressOutput& Output;
	FCompanionComposer Composer;
	// Where each of the composer's pieces went in either layer.
	TArray<FCityDressOutput::FSlot> FacadeSlots;
	TArray<FCityDressOutput::FSlot> StreetSlots;
	FPlacedPointGrid Placed;
	TArray<int32> Facades;
	TArray<int32> Props;
	TArray<int32> Sidewalks;
	TArray<int32> Lanes;
	TArray<FBox> MeshBounds;
	TArray<uint8> MeshBoundsRead;
	TArray<int8> TierRules;
	TArray<uint32> NameHashes;
	TArray<FHostCompanionLists> HostLists;
	TArray<uint8> HostListsRead;
	FInstanceGrid FacadeGrid;
	bool bFacadeGridFilled = false;
	TArray<FSidewalkSegment> Segments;
	// Each segment's corner probe, by the same number.
	TArray<FCornerProbe> Probes;
	FInstanceGrid SegmentGrid;
};

// One component per (layer, mesh) that received transforms and whose mesh loads; fills by_layer and
// by_mesh with what went into components.
void WriteDressComponents(AActor* Actor, const FCityDressOutput& Output, const TSharedPtr<FJsonObject>& ByLayer, const TSharedPtr<FJsonObject>& ByMesh)
{
	Actor->Modify();
	USceneComponent* Root = Actor->GetRootComponent();
	for (const FCityDressOutput::FLayer& Layer : Output.GetLayers())
	{
		const FName LayerTag(*(FString(TEXT("NorwenthalLayer_")) + Layer.Name));
		int32 LayerSum = 0;
		for (const FCityDressOutput::FMeshTransforms& Mesh : Layer.Meshes)
		{
			UStaticMesh* StaticMesh = LoadBuildMesh(Mesh.MeshPath);
			if (!StaticMesh)
			{
				continue;
			}
			const FName Name = MakeUniqueObjectName(
				Actor, UInstancedStaticMeshComponent::StaticClass(), FName(*FString::Printf(TEXT("NorwenthalDress_%s"), *StaticMesh->GetName())));
			UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Actor, Name, RF_Transactional);
			Component->SetStaticMesh(StaticMesh);
			Component->ComponentTags.Add(CorvantisCityDressTags::Dressing);
			Component->ComponentTags.Add(LayerTag);
			Component->SetMobility(EComponentMobility::Static);
			if (Root)
			{
				Component->SetupAttachment(Root);
			}
			// The instances are world transforms: a scaled or turned volume must neither shear them
			// nor carry them along when it changes later.
			Component->SetAbsolute(true, true, true);
			Component->SetRelativeLocation(FVector::ZeroVector);
			Component->SetRelativeRotation(FRotator::ZeroRotator);
			Component->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
			Actor->AddInstanceComponent(Component);
			Component->RegisterComponent();
			Component->AddInstances(Mesh.Transforms, /*bShouldReturnIndices=*/false, /*bWorldSpace=*/true);
			ByMesh->SetNumberField(StaticMesh->GetName(), Mesh.Transforms.Num());
			LayerSum += Mesh.Transforms.Num();
		}
		ByLayer->SetNumberField(Layer.Name, LayerSum);
	}
	if (!Actor->Tags.Contains(CorvantisCityDressTags::Dressed))
	{
		Actor->Tags.Add(CorvantisCityDressTags::Dressed);
	}
	Actor->MarkPackageDirty();
}
} // namespace

void FCityDressOutput::AddDressInstance(const FString& Layer, const FString& MeshPath, const FTransform& Transform)
{
	if (Total >= MaxCityDressInstances)
	{
		return;
	}
	// Pieces come layer after layer: the last layer is tried first, by its exact text.
	FLayer* Found = Layers.IsValidIndex(LastLayer) && Layers[LastLayer].Name.Equals(Layer, ESearchCase::CaseSensitive) ? &Layers[LastLayer] : nullptr;
	if (!Found)
	{
		// Letter case ignored, as layer names are compared.
		LastLayer = 0;
		while (LastLayer < Layers.Num() && Layers[LastLayer].Name != Layer)
		{
			++LastLayer;
		}
		if (LastLayer == Layers.Num())
		{
			Layers.AddDefaulted_GetRef().Name = Layer;
		}
		Found = &Layers[LastLayer];
	}
	// Companions of one host come mesh after mesh: the last mesh is tried before the hashed lookup,
	// and a layer of a few meshes (hosts of alternating storeys) is searched before hashing the path.
	if (!Found->Meshes.IsValidIndex(Found->LastMesh) || !Found->Meshes[Found->LastMesh].MeshPath.Equals(MeshPath, ESearchCase::CaseSensitive))
	{
		int32 MeshIndex = INDEX_NONE;
		if (Found->Meshes.Num() <= FewLayerMeshes)
		{
			// Letter case ignored, as the path keys ignore it; a layer's paths differ in more than
			// case, so the same text, compared first and faster, finds the same mesh.
			for (int32 Index = 0; Index < Found->Meshes.Num() && MeshIndex == INDEX_NONE; ++Index)
			{
				MeshIndex = Found->Meshes[Index].MeshPath.Equals(MeshPath, ESearchCase::CaseSensitive) ? Index : INDEX_NONE;
			}
			for (int32 Index = 0; Index < Found->Meshes.Num() && MeshIndex == INDEX_NONE; ++Index)
			{
				MeshIndex = Found->Meshes[Index].MeshPath.Equals(MeshPath, ESearchCase::IgnoreCase) ? Index : INDEX_NONE;
			}
		}
		else if (const int32* Known = Found->IndexByPath.Find(MeshPath))
		{
			MeshIndex = *Known;
		}
		if (MeshIndex == INDEX_NONE)
		{
			MeshIndex = Found->IndexByPath.Add(MeshPath, Found->Meshes.Num());
			FMeshTransforms& Added = Found->Meshes.AddDefaulted_GetRef();
			Added.MeshPath = MeshPath;
			if (const int32* Count = Expected.Find(MakeExpectedKey(Layer, MeshPath)))
			{
				Added.Transforms.Reserve(*Count);
			}
		}
		Found->LastMesh = MeshIndex;
	}
	Found->Meshes[Found->LastMesh].Transforms.Add(Transform);
	++Total;
}

void FCityDressOutput::AddDressInstance(const FString& Layer, const FString& MeshPath, const FTransform& Transform, FSlot& Slot)
{
	if (Slot.Layer == INDEX_NONE)
	{
		const int32 Before = Total;
		AddDressInstance(Layer, MeshPath, Transform);
		if (Total > Before)
		{
			Slot = {LastLayer, Layers[LastLayer].LastMesh};
		}
		return;
	}
	if (Total >= MaxCityDressInstances)
	{
		return;
	}
	Layers[Slot.Layer].Meshes[Slot.Mesh].Transforms.Add(Transform);
	++Total;
}

FString FCityDressOutput::MakeExpectedKey(const FString& Layer, const FString& MeshPath)
{
	return Layer + TEXT("\n") + MeshPath;
}

void FCityDressOutput::ExpectDressInstances(const FString& Layer, const FString& MeshPath, int64 Count)
{
	// Never room for more than the cap holds in all: the expectations are upper bounds.
	const int32 Room = int32(FMath::Min<int64>(FMath::Max<int64>(Count, 0), MaxCityDressInstances - ExpectedTotal));
	if (Room <= 0)
	{
		return;
	}
	ExpectedTotal += Room;
	for (FLayer& Known : Layers)
	{
		if (Known.Name == Layer)
		{
			for (FMeshTransforms& Mesh : Known.Meshes)
			{
				if (Mesh.MeshPath.Equals(MeshPath, ESearchCase::IgnoreCase))
				{
					Mesh.Transforms.Reserve(Mesh.Transforms.Num() + Room);
					return;
				}
			}
		}
	}
	Expected.FindOrAdd(MakeExpectedKey(Layer, MeshPath)) += Room;
}

uint32 MakePlacementSeed(const FVector& Point, const FString& Name)
{
	return MakePlacementSeedOfHash(Point, GetTypeHash(Name));
}

void GatherPcgInstances(UWorld* World, AActor* Actor, UActorComponent* Component, FPcgInstances& Out)
{
	TArray<AActor*> Actors;
	if (Actor)
	{
		Actors.Add(Actor);
	}
	FindCityPartitionActors(World, Component, Actors);
	TArray<const UInstancedStaticMeshComponent*> Read;
	int32 Total = 0;
	for (const AActor* Owner : Actors)
	{
		TArray<UInstancedStaticMeshComponent*> Components;
		Owner->GetComponents(Components);
		for (const UInstancedStaticMeshComponent* Generated : Components)
		{
			if (Generated && Generated->GetStaticMesh() && Generated->ComponentHasTag(CorvantisCityDressTags::Generated) &&
				!Generated->ComponentHasTag(CorvantisCityDressTags::Dressing))
			{
				Read.Add(Generated);
				Total += Generated->GetInstanceCount();
			}
		}
	}
	// One allocation for the whole city: it holds hundreds of thousands of instances.
	Out.Instances.Reserve(Out.Instances.Num() + Total);
	TMap<const UStaticMesh*, int32> MeshIndex;
	for (const UInstancedStaticMeshComponent* Generated : Read)
	{
		const UStaticMesh* Mesh = Generated->GetStaticMesh();
		int32* Index = MeshIndex.Find(Mesh);
		if (!Index)
		{
			Index = &MeshIndex.Add(Mesh, Out.MeshPaths.Num());
			Out.MeshPaths.Add(Mesh->GetPathName());
		}
		const int32 Count = Generated->GetInstanceCount();
		for (int32 Instance = 0; Instance < Count; ++Instance)
		{
			FPcgInstance Found;
			Found.Mesh = *Index;
			if (Generated->GetInstanceTransform(Instance, Found.Transform, /*bWorldSpace=*/true))
			{
				Out.Instances.Add(Found);
			}
		}
	}
}

int32 CountPcgInstances(UWorld* World, AActor* Actor, UActorComponent* Component)
{
	TArray<AActor*> Actors;
	if (Actor)
	{
		Actors.Add(Actor);
	}
	FindCityPartitionActors(World, Component, Actors);
	int32 Count = 0;
	for (const AActor* Owner : Actors)
	{
		TArray<UInstancedStaticMeshComponent*> Components;
		Owner->GetComponents(Components);
		for (const UInstancedStaticMeshComponent* Generated : Components)
		{
			if (Generated && Generated->ComponentHasTag(CorvantisCityDressTags::Generated) && !Generated->ComponentHasTag(CorvantisCityDressTags::Dressing))
			{
				Count += Generated->GetInstanceCount();
			}
		}
	}
	return Count;
}

int32 RemoveCityDress(AActor* Actor)
{
	if (!Actor)
	{
		return 0;
	}
	TArray<UInstancedStaticMeshComponent*> Components;
	Actor->GetComponents(Components);
	int32 Removed = 0;
	bool bActorRecorded = false;
	for (UInstancedStaticMeshComponent* Component : Components)
	{
		if (Component && Component->ComponentHasTag(CorvantisCityDressTags::Dressing))
		{
			// The actor's list of components and each component are recorded before they part: an undo
			// step that records only the actor brings back none of them.
			if (!bActorRecorded)
			{
				Actor->Modify();
				bActorRecorded = true;
			}
			Component->Modify();
			// Leaves the actor's instance components as it goes.
			Component->DestroyComponent();
			++Removed;
		}
	}
	if (Actor->Tags.Contains(CorvantisCityDressTags::Dressed))
	{
		Actor->Modify();
		Actor->Tags.Remove(CorvantisCityDressTags::Dressed);
	}
	return Removed;
}

TSharedPtr<FJsonObject> DressCityFromKit(UWorld* World, AActor* Actor, UActorComponent* Component, const FKit& Kit)
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	if (!World || !Actor || !Component)
	{
		Result->SetStringField(TEXT("error"), TEXT("no city volume"));
		return Result;
	}
	// One undo step for the old dress going and the new one coming, so that undo never leaves half of
	// either; nothing to undo when there was no dress and none is made.
	FScopedTransaction Transaction(TEXT("Corvantis"), LOCTEXT("DressCity", "Corvantis Dress City"), Actor);
	const int32 Removed = RemoveCityDress(Actor);
	FCityDressOutput Output;
	int32 FacadePiecesDressed = 0;
	int32 StretchedPiecesSkipped = 0;
	int32 SidewalkPieces = 0;
	int32 SidewalkCorners = 0;
	int32 StreetItems = 0;
	int32 NumRules = 0;
	// The city's instances and the pass's tables are let go before the components are written, so
	// that the components' instances can take the room they leave: a large city's reading is three
	// times the size of its dress.
	{
		FPcgInstances Instances;
		GatherPcgInstances(World, Actor, Component, Instances);
		const FCompanionRules Rules = BuildCompanionRules(Kit);
		FCityDressPass Pass(Instances, Kit, Rules, Output);
		Pass.DressFacades();
		Pass.DressProps();
		bool bDressAfter = false;
		ReadDressAfterList(GetCityPcgGraph(Component), &bDressAfter);
		if (bDressAfter && ReadStreetRules(Kit).Num() > 0 && Pass.NumSidewalkPieces() > 0)
		{
			Pass.DressStreets(Kit);
		}
		FacadePiecesDressed = Pass.FacadePiecesDressed;
		StretchedPiecesSkipped = Pass.StretchedPiecesSkipped;
		SidewalkPieces = Pass.NumSidewalkPieces();
		SidewalkCorners = Pass.SidewalkCorners;
		StreetItems = Pass.StreetItems;
		NumRules = Rules.Taught.Num() + Rules.Learned.Num() + Rules.Hand.Num();
	}

	TSharedPtr<FJsonObject> ByLayer = MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> ByMesh = MakeShared<FJsonObject>();
	if (Removed == 0 && Output.GetTotal() == 0)
	{
		Transaction.Cancel();
	}
	WriteDressComponents(Actor, Output, ByLayer, ByMesh);
	Result->SetObjectField(TEXT("by_layer"), ByLayer);
	Result->SetObjectField(TEXT("by_mesh"), ByMesh);
	Result->SetNumberField(TEXT("instances"), Output.GetTotal());
	Result->SetNumberField(TEXT("facade_pieces_dressed"), FacadePiecesDressed);
	Result->SetNumberField(TEXT("stretched_pieces_skipped"), StretchedPiecesSkipped);
	Result->SetNumberField(TEXT("sidewalk_pieces"), SidewalkPieces);
	Result->SetNumberField(TEXT("sidewalk_corners"), SidewalkCorners);
	Result->SetNumberField(TEXT("street_items"), StreetItems);
	Result->SetNumberField(TEXT("rules"), NumRules);
	if (Output.GetTotal() >= MaxCityDressInstances)
	{
		Result->SetStringField(TEXT("capped"), FString::Printf(TEXT("stopped at %d pieces"), MaxCityDressInstances));
	}
	return Result;
}

#undef LOCTEXT_NAMESPACE
