#pragma once

#include "Math/Quat.h"

struct FTransform
{
	FTransform() = default;
	FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale = FVector(1.0, 1.0, 1.0))
		: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale)
	{
	}
	explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}

	FVector GetLocation() const { return Translation; }
	FVector GetTranslation() const { return Translation; }
	FRotator Rotator() const { return Rotation; }
	FQuat GetRotation() const { return FQuat(Rotation); }
	FVector GetScale3D() const { return Scale3D; }
	void SetLocation(const FVector& V) { Translation = V; }
	void SetRotation(const FRotator& R) { Rotation = R; }
	void SetScale3D(const FVector& S) { Scale3D = S; }
	FVector TransformPosition(const FVector& P) const
	{
		return FQuat(Rotation).RotateVector(FVector(P.X * Scale3D.X, P.Y * Scale3D.Y, P.Z * Scale3D.Z)) + Translation;
	}

	// The inverse of TransformPosition (scale components of 0 give non-finite values, as in the engine).
	FVector InverseTransformPosition(const FVector& P) const
	{
		const FQuat Q(Rotation);
		const FVector Local = FQuat(-Q.X, -Q.Y, -Q.Z, Q.W).RotateVector(P - Translation);
		return FVector(Local.X / Scale3D.X, Local.Y / Scale3D.Y, Local.Z / Scale3D.Z);
	}
	FVector TransformVector(const FVector& V) const { return FQuat(Rotation).RotateVector(FVector(V.X * Scale3D.X, V.Y * Scale3D.Y, V.Z * Scale3D.Z)); }

	static const FTransform Identity;

private:
	FRotator Rotation;
	FVector Translation;
	FVector Scale3D = FVector(1.0, 1.0, 1.0);
};

inline const FTransform FTransform::Identity;
