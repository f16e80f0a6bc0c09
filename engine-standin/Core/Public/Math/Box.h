#pragma once

#include "Math/Vector.h"

#include <algorithm>

struct FTransform;

struct FBox
{
	FVector Min;
	FVector Max;
	uint8 IsValid = 0;

	FBox() = default;
	explicit FBox(EForceInit) {}
	FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(1) {}

	FBox& operator+=(const FVector& P)
	{
		if (IsValid)
		{
			Min = FVector(std::min(Min.X, P.X), std::min(Min.Y, P.Y), std::min(Min.Z, P.Z));
			Max = FVector(std::max(Max.X, P.X), std::max(Max.Y, P.Y), std::max(Max.Z, P.Z));
		}
		else
		{
			Min = Max = P;
			IsValid = 1;
		}
		return *this;
	}
	FBox& operator+=(const FBox& Other)
	{
		if (Other.IsValid)
		{
			*this += Other.Min;
			*this += Other.Max;
		}
		return *this;
	}
	// Inside or on the faces.
	bool IsInsideOrOn(const FVector& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y && P.Z >= Min.Z && P.Z <= Max.Z; }
	FVector GetSize() const { return Max - Min; }
	FVector GetCenter() const { return (Min + Max) * 0.5; }
	FVector GetExtent() const { return (Max - Min) * 0.5; }
	// Defined with FTransform (Math/Transform.h).
	FBox TransformBy(const FTransform& M) const;
};

struct FBoxSphereBounds
{
	FVector Origin;
	FVector BoxExtent;
	double SphereRadius = 0.0;

	FBoxSphereBounds() = default;
	FBoxSphereBounds(const FVector& InOrigin, const FVector& InExtent, double InRadius) : Origin(InOrigin), BoxExtent(InExtent), SphereRadius(InRadius) {}
	FBox GetBox() const { return FBox(Origin - BoxExtent, Origin + BoxExtent); }
};
