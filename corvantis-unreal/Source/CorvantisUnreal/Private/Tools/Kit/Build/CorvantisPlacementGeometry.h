#pragma once

#include "CoreMinimal.h"
#include "Tools/Kit/Build/CorvantisCellIndex.h"
#include "Dom/JsonObject.h"
#include "Math/Box.h"
#include "Math/Vector2D.h"

#include <cmath>

// The bounding box of a static mesh in its own space, by object path; all zeros and not valid when
// the mesh does not load. Measured once per path (letter case ignored) and kept until the editor
// reports the mesh re-imported, renamed or removed, so builders may ask thousands of times.
FBox GetMeshBounds(const FString& ObjectPath);
inline FBox GetMeshBoundsCopy(const FString& ObjectPath)
{
	return GetMeshBounds(ObjectPath);
}
// Stops listening to the editor's asset events (module shut-down); the cache is emptied.
void ForgetMeshBounds();

// A value already divided by its step, rounded to whole steps with halves up. Quaternion round
// trips leave noise of about 1e-13 in angles and offsets (17.5 degrees comes back as
// 17.499999999999996): a value a hair below a half still rounds up, as the half it stands for does.
inline double RoundHalfStepsUp(double Steps)
{
	return std::floor(Steps + 0.5 + 1e-9);
}

// Flat points in square cells of a free size, for spacing tests. The points sit in one array, each
// cell chaining its own, so that adding a point allocates nothing once the array has grown.
class FPointHashGrid
{
public:
	// CellSize is positive.
	explicit FPointHashGrid(double InCellSize) : CellSize(InCellSize) {}
	// Room for about ExpectedPoints points, with the cells over the box from Min to Max kept in a
	// plain table rather than hashed, when that table is not much larger than the points it will hold.
	// Points anywhere are still taken; only an empty grid is sized.
	void Reserve(const FVector2D& Min, const FVector2D& Max, int32 ExpectedPoints);
	void Add(const FVector2D& Point);
	// A point closer than Radius (strictly).
	bool HasPointWithin(const FVector2D& Point, double Radius) const;
	// Hints for a HasPointWithin of that point a while later, which then waits on memory less: the
	// table cells it will read, or, those being at hand by then, the first points of those cells.
	// Neither changes anything or answers anything; a point off the table is left alone.
	void PrefetchCells(const FVector2D& Point, double Radius) const;
	void PrefetchFirstPoints(const FVector2D& Point, double Radius) const;
	// The distance to the nearest point more than 1 cm away (the point itself is no neighbour), or
	// Limit when none is nearer.
	double FindNearestDistance(const FVector2D& Point, double Limit) const;
	int32 Num() const { return Points.Num(); }

private:
	// The cells X0 … X1 by Y0 … Y1 a test of Point within Radius reads; false when they do not all
	// lie in the table.
	bool GetTableBlock(const FVector2D& Point, double Radius, int64& X0, int64& X1, int64& Y0, int64& Y1) const;
	// The first point of the cell, or INDEX_NONE.
	int32 FirstInCell(int64 X, int64 Y) const;
	int32& FirstInCellForAdd(int64 X, int64 Y);
	// Whether a point of the cells X0 … X1 by Y0 … Y1 passes the test.
	template <typename TestType>
	bool AnyPointInCells(int64 X0, int64 X1, int64 Y0, int64 Y1, TestType Test) const;

	// A point beside the link to the next of its cell (or INDEX_NONE), so that walking a cell reads
	// one place in memory per point.
	struct FStoredPoint
	{
		FVector2D Point;
		int32 Next = INDEX_NONE;
	};

	double CellSize;
	TArray<FStoredPoint> Points;
	// The table's cells: TableX … TableX + TableWidth - 1 across, TableY … on; empty without a table.
	int64 TableX = 0;
	int64 TableY = 0;
	int64 TableWidth = 0;
	int64 TableHeight = 0;
	TArray<int32> TableFirst;
	// Cells outside the table: each one's number in HashedFirst.
	TCellIndex<uint64> HashedCells;
	TArray<int32> HashedFirst;
};

// Placed piece positions in 25 cm cells, to tell whether a piece stands near a point one storey up
// or down: closer than 30 cm across and within 15% of a storey in height.
class FPlacedPointGrid
{
public:
	explicit FPlacedPointGrid(double InStoreyCm) : StoreyCm(InStoreyCm) {}
	// Room for about ExpectedPoints points.
	void Reserve(int32 ExpectedPoints);
	void Add(const FVector& Point);
	bool HasNear(const FVector& Point, double DeltaZ) const;
	// 0 ground (nothing a storey below), 1 upper (pieces below and above), 2 top (below only).
	int32 GetStoreyTier(const FVector& Point) const;

private:
	// The cells one around a point's and the blocks holding any of them, in the order they are read.
	struct FNearBlocks
	{
		int64 X0 = 0;
		int64 X1 = 0;
		int64 Y0 = 0;
		int64 Y1 = 0;
		int32 Blocks[4] = {};
		int32 Num = 0;
	};

public:
	// GetStoreyTier for points one after another: a point in the same 25 cm cell as the one before (the
	// storeys of a facade column, which come in a row) takes the blocks that one looked up instead of
	// looking them up again, unless the grid has gained a block since. The same tiers.
	class FStoreyTiers
	{
	public:
		explicit FStoreyTiers(const FPlacedPointGrid& InGrid) : Grid(InGrid) {}
		int32 Get(const FVector& Point);

	private:
		const FPlacedPointGrid& Grid;
		FNearBlocks Near;
		int64 CellX = 0;
		int64 CellY = 0;
		int32 BlocksWhenFound = 0;
		bool bNear = false;
	};

private:
	struct FPlacedPoint
	{
		FVector Point;
		int32 CellX = 0;
		int32 CellY = 0;
	};
	// Whether a point of the 25 cm cells one around the point's passes the test, for each DeltaZ
	// asked (bit 0 for Below, bit 1 for Above): the bits found.
	uint32 FindNear(const FVector& Point, double Below, double Above, uint32 Wanted) const;
	void FindNearBlocks(int64 CX, int64 CY, FNearBlocks& Out) const;
	uint32 ScanNear(const FNearBlocks& Near, const FVector& Point, double Below, double Above, uint32 Wanted) const;
	static int32 TierOf(uint32 Found);

	double StoreyCm;
	// The points in one array, each block of 4 by 4 cells chaining its own from its first: the cells
	// one around a point lie in one to four blocks, looked up once each.
	TArray<FPlacedPoint> Points;
	TArray<int32> NextInBlock;
	TArray<int32> BlockFirst;
	TCellIndex<uint64> BlockOfKey;
	// The block the last point went to: pieces stacked storey on storey come one after another.
	uint64 LastKey = 0;
	int32 LastBlock = INDEX_NONE;
};

// Even-odd rule; a polygon of fewer than three vertices holds nothing.
bool IsPointInPolygon(const TArray<FVector2D>& Polygon, const FVector2D& Point);
// Shoelace area in either winding, cm².
double GetPolygonArea(const TArray<FVector2D>& Polygon);

// The object under that field; null for a null object, a missing field or one that holds anything else.
TSharedPtr<FJsonObject> GetJsonObjectField(const TSharedPtr<FJsonObject>& Object, const FString& Field);
