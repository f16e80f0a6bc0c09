#pragma once

#include "Math/Vector.h"

#include <cmath>

// Rotation in degrees: pitch about Y, yaw about Z, roll about X.
struct FRotator
{
	double Pitch = 0.0;
	double Yaw = 0.0;
	double Roll = 0.0;

	FRotator() = default;
	constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}

	FRotator operator+(const FRotator& R) const { return FRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
	bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
	// The unit vector the rotation points the X axis along.
	FVector Vector() const
	{
		constexpr double DegToRad = 3.14159265358979323846 / 180.0;
		const double CP = std::cos(Pitch * DegToRad), SP = std::sin(Pitch * DegToRad);
		const double CY = std::cos(Yaw * DegToRad), SY = std::sin(Yaw * DegToRad);
		return FVector(CP * CY, CP * SY, SP);
	}
	// (roll, pitch, yaw) as X, Y and Z.
	FVector Euler() const { return FVector(Roll, Pitch, Yaw); }

	static double NormalizeAxis(double Angle)
	{
		Angle = std::fmod(Angle, 360.0);
		if (Angle < 0.0)
			Angle += 360.0;
		if (Angle > 180.0)
			Angle -= 360.0;
		return Angle;
	}
	FRotator GetNormalized() const { return FRotator(NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)); }

	static const FRotator ZeroRotator;
};

inline const FRotator FRotator::ZeroRotator(0.0, 0.0, 0.0);

// The rotation that points the X axis along the vector; roll is always 0.
inline FRotator StandInOrientationOf(const FVector& V)
{
	constexpr double RadToDeg = 180.0 / 3.14159265358979323846;
	const double Yaw = std::atan2(V.Y, V.X) * RadToDeg;
	const double Pitch = std::atan2(V.Z, std::sqrt(V.X * V.X + V.Y * V.Y)) * RadToDeg;
	return FRotator(Pitch, Yaw, 0.0);
}

inline FRotator FVector::ToOrientationRotator() const
{
	return StandInOrientationOf(*this);
}
inline FRotator FVector::Rotation() const
{
	return StandInOrientationOf(*this);
}
