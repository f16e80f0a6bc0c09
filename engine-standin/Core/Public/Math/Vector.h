#pragma once

#include "CoreTypes.h"

// Large-world coordinates: three doubles, in centimetres where positions are meant.
struct FVector
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	FVector() = default;
	constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}

	FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
	FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
	FVector operator*(double Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
	// The rotation that points the X axis along this vector (roll 0).
	struct FRotator ToOrientationRotator() const;
	struct FRotator Rotation() const;
	bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }

	static const FVector ZeroVector;
};

inline const FVector FVector::ZeroVector(0.0, 0.0, 0.0);

// Defines the rotator and the members above that return one, whichever header comes first.
#include "Math/Rotator.h"
