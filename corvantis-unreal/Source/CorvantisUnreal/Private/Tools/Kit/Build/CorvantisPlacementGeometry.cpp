#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Editor.h"
#include "Engine/StaticMesh.h"
#include "Modules/ModuleManager.h"
#include "Subsystems/ImportSubsystem.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace
{
// Asks the processor to bring the line of Address nearer; a hint, so where it has none it is nothing.
inline void PrefetchLine(const void* Address)
{
#if defined(__GNUC__) || defined(__clang__)
	__builtin_prefetch(Address);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
	_mm_prefetch(static_cast<const char*>(Address), _MM_HINT_T0);
#else
	(void)Address;
#endif
}

struct FBoundsCache
{
	// Keys ignore case, as the engine's string keys do.
	TMap<FString, FBox> Boxes;
	FDelegateHandle Removed;
	FDelegateHandle Renamed;
	FDelegateHandle Reimported;
	// The registry the handlers were added to. They are removed from it by their handles when the
	// cache is forgotten, whatever the module manager says by then: a registry that outlives the
	// plug-in would otherwise call into unloaded code.
	IAssetRegistry* Registry = nullptr;
	// The import subsystem listened to; the editor makes it, so it is looked for again while missing.
	UImportSubsystem* ImportSubsystem = nullptr;
};

FBoundsCache& BoundsCache()
{
	static FBoundsCache Cache;
	return Cache;
}

IAssetRegistry* FindAssetRegistry()
{
	FAssetRegistryModule* Module = FModuleManager::LoadModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry"));
	return Module ? &Module->Get() : nullptr;
}

UImportSubsystem* FindImportSubsystem()
{
	return GEditor ? GEditor->GetEditorSubsystem<UImportSubsystem>() : nullptr;
}

// A re-imported mesh has new bounds (the editor tells its import listeners, not the registry); a
// renamed or removed one is not what its old path names any more.
void ListenToAssetEvents()
{
	FBoundsCache& Cache = BoundsCache();
	if (!Cache.Registry)
	{
		if (IAssetRegistry* Registry = FindAssetRegistry())
		{
			Cache.Registry = Registry;
			Cache.Removed = Registry->OnAssetRemoved().AddLambda([](const FAssetData& Data) { BoundsCache().Boxes.Remove(Data.GetObjectPathString()); });
			Cache.Renamed = Registry->OnAssetRenamed().AddLambda(
				[](const FAssetData& Data, const FString& OldPath)
				{
					BoundsCache().Boxes.Remove(OldPath);
					BoundsCache().Boxes.Remove(Data.GetObjectPathString());
				});
		}
	}
	UImportSubsystem* Imports = FindImportSubsystem();
	if (Imports && Imports != Cache.ImportSubsystem)
	{
		Cache.ImportSubsystem = Imports;
		Cache.Reimported = Imports->OnAssetReimport.AddLambda(
			[](UObject* Object)
			{
				if (Object)
				{
					BoundsCache().Boxes.Remove(Object->GetPathName());
				}
			});
	}
}

// The two cell coordinates side by side, multiplied by an odd constant: the engine hashes a 64-bit
// key as low + 23 * high, under which the cells of one grid share a few thousand buckets and every
// lookup walks a long chain. The product is a bijection: no two cells share a key.
constexpr uint64 CellKeyMix = 0x9E3779B97F4A7C15ull;

uint64 CellKey(int64 X, int64 Y)
{
	return ((uint64(uint32(int32(X))) << 32) | uint64(uint32(int32(Y)))) * CellKeyMix;
}

bool IsInt32(int64 Value)
{
	return Value >= INT32_MIN && Value <= INT32_MAX;
}

// Extreme or non-finite coordinates saturate to the int32 range instead of overflowing.
int32 GridCell(double Value)
{
	return SaturatingTruncToInt32(std::floor(Value));
}
} // namespace

FBox GetMeshBounds(const FString& ObjectPath)
{
	ListenToAssetEvents();
	FBoundsCache& Cache = BoundsCache();
	if (const FBox* Found = Cache.Boxes.Find(ObjectPath))
	{
		return *Found;
	}
	FBox Box(ForceInit);
	if (const UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, *ObjectPath, nullptr, LOAD_NoWarn | LOAD_Quiet))
	{
		Box = Mesh->GetBoundingBox();
	}
	Cache.Boxes.Add(ObjectPath, Box);
	return Box;
}

void ForgetMeshBounds()
{
	FBoundsCache& Cache = BoundsCache();
	if (Cache.Registry)
	{
		Cache.Registry->OnAssetRemoved().Remove(Cache.Removed);
		Cache.Registry->OnAssetRenamed().Remove(Cache.Renamed);
		Cache.Registry = nullptr;
	}
	// Only the editor's own subsystem is still there to leave; one of an editor gone went with it.
	if (Cache.ImportSubsystem && Cache.ImportSubsystem == FindImportSubsystem())
	{
		Cache.ImportSubsystem->OnAssetReimport.Remove(Cache.Reimported);
	}
	Cache.ImportSubsystem = nullptr;
	Cache.Boxes.Empty();
}

namespace
{
// A box is kept as a table when it has at most this many cells per expected point, or few cells at
// all, and no more than 64 MB of them; a sparser box is hashed cell by cell.
constexpr double TableCellsPerPoint = 4.0;
constexpr double SmallTableCells = 4096.0;
constexpr double MaxTableCells = 16777216.0;
// Cell bounds computed from a reach are widened by this share of a cell, so that rounding at the
// far coordinates never leaves out a cell a point in reach lies in.
constexpr double CellSlack = 1e-6;
} // namespace

void FPointHashGrid::Reserve(const FVector2D& Min, const FVector2D& Max, int32 ExpectedPoints)
{
	if (Points.Num() > 0 || ExpectedPoints <= 0)
	{
		return;
	}
	Points.Reserve(ExpectedPoints);
	// Not a box at all (an inverted or not finite corner) gets no table.
	if (!(Min.X <= Max.X && Min.Y <= Max.Y) || !FMath::IsFinite(Max.X - Min.X) || !FMath::IsFinite(Max.Y - Min.Y))
	{
		return;
	}
	const int64 X0 = GridCell(Min.X / CellSize);
	const int64 Y0 = GridCell(Min.Y / CellSize);
	const int64 Width = int64(GridCell(Max.X / CellSize)) - X0 + 1;
	const int64 Height = int64(GridCell(Max.Y / CellSize)) - Y0 + 1;
	const double Cells = double(Width) * double(Height);
	if (Cells > FMath::Min(MaxTableCells, FMath::Max(SmallTableCells, TableCellsPerPoint * double(ExpectedPoints))))
	{
		return;
	}
	TableX = X0;
	TableY = Y0;
	TableWidth = Width;
	TableHeight = Height;
	TableFirst.SetNum(int32(Cells));
	for (int32& First : TableFirst)
	{
		First = INDEX_NONE;
	}
}

int32 FPointHashGrid::FirstInCell(int64 X, int64 Y) const
{
	const int64 TX = X - TableX;
	const int64 TY = Y - TableY;
	if (TX >= 0 && TX < TableWidth && TY >= 0 && TY < TableHeight)
	{
		return TableFirst[int32(TY * TableWidth + TX)];
	}
	const int32 Cell = HashedFirst.Num() > 0 && IsInt32(X) && IsInt32(Y) ? HashedCells.Find(CellKey(X, Y)) : INDEX_NONE;
	return Cell == INDEX_NONE ? INDEX_NONE : HashedFirst[Cell];
}

int32& FPointHashGrid::FirstInCellForAdd(int64 X, int64 Y)
{
	const int64 TX = X - TableX;
	const int64 TY = Y - TableY;
	if (TX >= 0 && TX < TableWidth && TY >= 0 && TY < TableHeight)
	{
		return TableFirst[int32(TY * TableWidth + TX)];
	}
	const int32 Cell = HashedCells.FindOrAdd(CellKey(X, Y), HashedFirst.Num());
	if (Cell == HashedFirst.Num())
	{
		HashedFirst.Add(INDEX_NONE);
	}
	return HashedFirst[Cell];
}

template <typename TestType>
bool FPointHashGrid::AnyPointInCells(int64 X0, int64 X1, int64 Y0, int64 Y1, TestType Test) const
{
	// Row by row, as the table lies.
	for (int64 Y = Y0; Y <= Y1; ++Y)
	{
		for (int64 X = X0; X <= X1; ++X)
		{
			for (int32 Index = FirstInCell(X, Y); Index != INDEX_NONE; Index = Points[Index].Next)
			{
				if (Test(Points[Index].Point))
				{
					return true;
				}
			}
		}
	}
	return false;
}

void FPointHashGrid::Add(const FVector2D& Point)
{
	int32& First = FirstInCellForAdd(GridCell(Point.X / CellSize), GridCell(Point.Y / CellSize));
	First = Points.Add({Point, First});
}

double FPointHashGrid::FindNearestDistance(const FVector2D& Point, double Limit) const
{
	double Best = Limit * Limit;
	auto Visit = [&](const FVector2D& Q)
	{
		const double D2 = (Q.X - Point.X) * (Q.X - Point.X) + (Q.Y - Point.Y) * (Q.Y - Point.Y);
		if (D2 > 1.0 && D2 < Best)
		{
			Best = D2;
		}
		return false;
	};
	const int64 R = FMath::Max<int64>(1, SaturatingTruncToInt32(std::ceil(Limit / CellSize)));
	const int64 CX = GridCell(Point.X / CellSize);
	const int64 CY = GridCell(Point.Y / CellSize);
	// Fewer points than the block has cells: every point once.
	if ((2.0 * double(R) + 1.0) * (2.0 * double(R) + 1.0) > double(Points.Num()))
	{
		for (const FStoredPoint& Q : Points)
		{
			Visit(Q.Point);
		}
		return std::sqrt(Best);
	}
	// Ring by ring outwards: a point in a cell K + 1 rings away lies more than K cells away, so the
	// search ends once the best is nearer than that.
	for (int64 K = 0; K <= R; ++K)
	{
		for (int64 X = CX - K; X <= CX + K; ++X)
		{
			const bool bEdgeColumn = X == CX - K || X == CX + K;
			for (int64 Y = CY - K; Y <= CY + K; Y += (bEdgeColumn || K == 0) ? 1 : 2 * K)
			{
				AnyPointInCells(X, X, Y, Y, Visit);
			}
		}
		if (Best <= double(K) * CellSize * double(K) * CellSize)
		{
			break;
		}
	}
	return std::sqrt(Best);
}

bool FPointHashGrid::HasPointWithin(const FVector2D& Point, double Radius) const
{
	if (Points.Num() == 0)
	{
		return false;
	}
	const double RadiusSquared = Radius * Radius;
	auto IsWithin = [&](const FVector2D& Q) { return (Q.X - Point.X) * (Q.X - Point.X) + (Q.Y - Point.Y) * (Q.Y - Point.Y) < RadiusSquared; };
	// Only the cells the square around the circle touches can hold a point in reach.
	const double Reach = std::abs(Radius) / CellSize + CellSlack;
	const int64 X0 = GridCell(Point.X / CellSize - Reach);
	const int64 X1 = GridCell(Point.X / CellSize + Reach);
	const int64 Y0 = GridCell(Point.Y / CellSize - Reach);
	const int64 Y1 = GridCell(Point.Y / CellSize + Reach);
	// More cells to visit than there are points (a far reach, or a point off every finite cell): every point once.
	if (!(double(X1 - X0 + 1) * double(Y1 - Y0 + 1) <= double(Points.Num())) || !FMath::IsFinite(Reach))
	{
		return Points.ContainsByPredicate([&](const FStoredPoint& Q) { return IsWithin(Q.Point); });
	}
	// The whole block inside the table, as nearly every test of a sized grid is: its rows read
	// straight, without asking cell by cell where each one lies.
	if (X0 >= TableX && X1 < TableX + TableWidth && Y0 >= TableY && Y1 < TableY + TableHeight)
	{
		const FStoredPoint* Stored = Points.GetData();
		for (int64 Y = Y0; Y <= Y1; ++Y)
		{
			const int32* Row = TableFirst.GetData() + (Y - TableY) * TableWidth;
			for (int64 X = X0; X <= X1; ++X)
			{
				for (int32 Index = Row[X - TableX]; Index != INDEX_NONE; Index = Stored[Index].Next)
				{
					if (IsWithin(Stored[Index].Point))
					{
						return true;
					}
				}
			}
		}
		return false;
	}
	return AnyPointInCells(X0, X1, Y0, Y1, IsWithin);
}

bool FPointHashGrid::GetTableBlock(const FVector2D& Point, double Radius, int64& X0, int64& X1, int64& Y0, int64& Y1) const
{
	const double Reach = std::abs(Radius) / CellSize + CellSlack;
	if (TableWidth == 0 || !FMath::IsFinite(Reach))
	{
		return false;
	}
	X0 = GridCell(Point.X / CellSize - Reach);
	X1 = GridCell(Point.X / CellSize + Reach);
	Y0 = GridCell(Point.Y / CellSize - Reach);
	Y1 = GridCell(Point.Y / CellSize + Reach);
	return X0 >= TableX && X1 < TableX + TableWidth && Y0 >= TableY && Y1 < TableY + TableHeight;
}

void FPointHashGrid::PrefetchCells(const FVector2D& Point, double Radius) const
{
	int64 X0, X1, Y0, Y1;
	if (!GetTableBlock(Point, Radius, X0, X1, Y0, Y1))
	{
		return;
	}
	for (int64 Y = Y0; Y <= Y1; ++Y)
	{
		const int32* Row = TableFirst.GetData() + (Y - TableY) * TableWidth;
		PrefetchLine(Row + (X0 - TableX));
		PrefetchLine(Row + (X1 - TableX));
	}
}

void FPointHashGrid::PrefetchFirstPoints(const FVector2D& Point, double Radius) const
{
	int64 X0, X1, Y0, Y1;
	if (!GetTableBlock(Point, Radius, X0, X1, Y0, Y1))
	{
		return;
	}
	for (int64 Y = Y0; Y <= Y1; ++Y)
	{
		const int32* Row = TableFirst.GetData() + (Y - TableY) * TableWidth;
		for (int64 X = X0; X <= X1; ++X)
		{
			if (const int32 First = Row[X - TableX]; First != INDEX_NONE)
			{
				PrefetchLine(Points.GetData() + First);
			}
		}
	}
}

void FPlacedPointGrid::Reserve(int32 ExpectedPoints)
{
	Points.Reserve(ExpectedPoints);
	NextInBlock.Reserve(ExpectedPoints);
}

void FPlacedPointGrid::Add(const FVector& Point)
{
	const int32 CellX = GridCell(Point.X / 25.0 + 0.5);
	const int32 CellY = GridCell(Point.Y / 25.0 + 0.5);
	const uint64 Key = CellKey(CellX >> 2, CellY >> 2);
	if (LastBlock == INDEX_NONE || Key != LastKey)
	{
		LastKey = Key;
		LastBlock = BlockOfKey.FindOrAdd(Key, BlockFirst.Num());
	}
	const int32 Block = LastBlock;
	if (Block == BlockFirst.Num())
	{
		BlockFirst.Add(INDEX_NONE);
	}
	NextInBlock.Add(BlockFirst[Block]);
	BlockFirst[Block] = Points.Add({Point, CellX, CellY});
}

uint32 FPlacedPointGrid::FindNear(const FVector& Point, double Below, double Above, uint32 Wanted) const
{
	FNearBlocks Near;
	FindNearBlocks(GridCell(Point.X / 25.0 + 0.5), GridCell(Point.Y / 25.0 + 0.5), Near);
	return ScanNear(Near, Point, Below, Above, Wanted);
}

void FPlacedPointGrid::FindNearBlocks(int64 CX, int64 CY, FNearBlocks& Out) const
{
	// Cells beyond the int32 range do not exist; a block holds the cells of its own only.
	Out.X0 = FMath::Max<int64>(CX - 1, INT32_MIN);
	Out.X1 = FMath::Min<int64>(CX + 1, INT32_MAX);
	Out.Y0 = FMath::Max<int64>(CY - 1, INT32_MIN);
	Out.Y1 = FMath::Min<int64>(CY + 1, INT32_MAX);
	Out.Num = 0;
	// Three cells span at most two blocks each way.
	for (int64 BX = Out.X0 >> 2; BX <= Out.X1 >> 2; ++BX)
	{
		for (int64 BY = Out.Y0 >> 2; BY <= Out.Y1 >> 2; ++BY)
		{
			const int32 Block = BlockOfKey.Find(CellKey(BX, BY));
			if (Block != INDEX_NONE)
			{
				Out.Blocks[Out.Num++] = Block;
			}
		}
	}
}

uint32 FPlacedPointGrid::ScanNear(const FNearBlocks& Near, const FVector& Point, double Below, double Above, uint32 Wanted) const
{
	const double Tolerance = 0.15 * StoreyCm;
	const double ZBelow = Point.Z + Below;
	const double ZAbove = Point.Z + Above;
	uint32 Found = 0;
	for (int32 Block = 0; Block < Near.Num; ++Block)
	{
		for (int32 Index = BlockFirst[Near.Blocks[Block]]; Index != INDEX_NONE; Index = NextInBlock[Index])
		{
			const FPlacedPoint& Q = Points[Index];
			if (Q.CellX < Near.X0 || Q.CellX > Near.X1 || Q.CellY < Near.Y0 || Q.CellY > Near.Y1 ||
				!((Q.Point.X - Point.X) * (Q.Point.X - Point.X) + (Q.Point.Y - Point.Y) * (Q.Point.Y - Point.Y) < 900.0))
			{
				continue;
			}
			Found |= std::abs(Q.Point.Z - ZBelow) < Tolerance ? 1u : 0u;
			Found |= std::abs(Q.Point.Z - ZAbove) < Tolerance ? 2u : 0u;
			if ((Found & Wanted) == Wanted)
			{
				return Found;
			}
		}
	}
	return Found;
}

int32 FPlacedPointGrid::TierOf(uint32 Found)
{
	if (!(Found & 1u))
	{
		return 0;
	}
	return (Found & 2u) ? 1 : 2;
}

bool FPlacedPointGrid::HasNear(const FVector& Point, double DeltaZ) const
{
	return FindNear(Point, DeltaZ, DeltaZ, 1u) != 0;
}

int32 FPlacedPointGrid::GetStoreyTier(const FVector& Point) const
{
	return TierOf(FindNear(Point, -StoreyCm, StoreyCm, 3u));
}

int32 FPlacedPointGrid::FStoreyTiers::Get(const FVector& Point)
{
	const int64 CX = GridCell(Point.X / 25.0 + 0.5);
	const int64 CY = GridCell(Point.Y / 25.0 + 0.5);
	if (!bNear || CX != CellX || CY != CellY || Grid.BlockFirst.Num() != BlocksWhenFound)
	{
		Grid.FindNearBlocks(CX, CY, Near);
		CellX = CX;
		CellY = CY;
		BlocksWhenFound = Grid.BlockFirst.Num();
		bNear = true;
	}
	return TierOf(Grid.ScanNear(Near, Point, -Grid.StoreyCm, Grid.StoreyCm, 3u));
}

bool IsPointInPolygon(const TArray<FVector2D>& Polygon, const FVector2D& Point)
{
	bool bInside = false;
	for (int32 I = 0, J = Polygon.Num() - 1; I < Polygon.Num(); J = I++)
	{
		const FVector2D& A = Polygon[I];
		const FVector2D& B = Polygon[J];
		if ((A.Y > Point.Y) != (B.Y > Point.Y))
		{
			const double X = A.X + (Point.Y - A.Y) * (B.X - A.X) / (B.Y - A.Y + 1e-9);
			if (Point.X < X)
			{
				bInside = !bInside;
			}
		}
	}
	return bInside;
}

double GetPolygonArea(const TArray<FVector2D>& Polygon)
{
	double Sum = 0.0;
	for (int32 I = 0, J = Polygon.Num() - 1; I < Polygon.Num(); J = I++)
	{
		Sum += (Polygon[J].X + Polygon[I].X) * (Polygon[J].Y - Polygon[I].Y);
	}
	return std::abs(Sum) / 2.0;
}

TSharedPtr<FJsonObject> GetJsonObjectField(const TSharedPtr<FJsonObject>& Object, const FString& Field)
{
	const TSharedPtr<FJsonObject>* Found = nullptr;
	if (Object.IsValid() && Object->TryGetObjectField(Field, Found) && Found && Found->IsValid())
	{
		return *Found;
	}
	return nullptr;
}
