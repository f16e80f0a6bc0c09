#pragma once

#include "Math/Rotator.h"

// Rotations are kept as rotators and read back through a quaternion, as the engine's transforms
// do, so that a yaw of 270 reads -90 and equivalent rotations read the same.
struct FQuat
{
	double X = 0.0, Y = 0.0, Z = 0.0, W = 1.0;

	FQuat() = default;
	constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	explicit FQuat(const FRotator& R)
	{
		constexpr double HalfDegToRad = 3.14159265358979323846 / 360.0;
		const double SP = std::sin(R.Pitch * HalfDegToRad), CP = std::cos(R.Pitch * HalfDegToRad);
		const double SY = std::sin(R.Yaw * HalfDegToRad), CY = std::cos(R.Yaw * HalfDegToRad);
		const double SR = std::sin(R.Roll * HalfDegToRad), CR = std::cos(R.Roll * HalfDegToRad);
		X = CR * SP * SY - SR * CP * CY;
		Y = -CR * SP * CY - SR * CP * SY;
		Z = CR * CP * SY - SR * SP * CY;
		W = CR * CP * CY + SR * SP * SY;
	}

	FRotator Rotator() const
	{
		constexpr double RadToDeg = 180.0 / 3.14159265358979323846;
		const double SingularityTest = Z * X - W * Y;
		const double YawY = 2.0 * (W * Z + X * Y);
		const double YawX = 1.0 - 2.0 * (Y * Y + Z * Z);
		const double Threshold = 0.4999995;
		FRotator R;
		if (SingularityTest < -Threshold)
		{
			R.Pitch = -90.0;
			R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
			R.Roll = FRotator::NormalizeAxis(-R.Yaw - 2.0 * std::atan2(X, W) * RadToDeg);
		}
		else if (SingularityTest > Threshold)
		{
			R.Pitch = 90.0;
			R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
			R.Roll = FRotator::NormalizeAxis(R.Yaw - 2.0 * std::atan2(X, W) * RadToDeg);
		}
		else
		{
			R.Pitch = std::asin(2.0 * SingularityTest) * RadToDeg;
			R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
			R.Roll = std::atan2(-2.0 * (W * X + Y * Z), 1.0 - 2.0 * (X * X + Y * Y)) * RadToDeg;
		}
		return R;
	}

	// The rotation Other followed by this one.
	FQuat operator*(const FQuat& Q) const
	{
		return FQuat(W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y,
			W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
			W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
			W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
	}

	// Rotates a vector: v' = v + 2w(q x v) + 2 q x (q x v).
	FVector RotateVector(const FVector& V) const
	{
		const FVector Q(X, Y, Z);
		auto Cross = [](const FVector& A, const FVector& B) { return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X); };
		const FVector T = Cross(Q, V) * 2.0;
		return V + T * W + Cross(Q, T);
	}
};
