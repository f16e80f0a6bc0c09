#pragma once

#include "Math/Box.h"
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

	// The engine's product: this transform applied first, then Other (a relative transform times its
	// parent's gives the world transform). Scales multiply per axis.
	FTransform operator*(const FTransform& Other) const
	{
		const FQuat OtherRotation(Other.Rotation);
		const FVector Scaled(Translation.X * Other.Scale3D.X, Translation.Y * Other.Scale3D.Y, Translation.Z * Other.Scale3D.Z);
		FTransform Out;
		Out.Rotation = (OtherRotation * FQuat(Rotation)).Rotator();
		Out.Translation = OtherRotation.RotateVector(Scaled) + Other.Translation;
		Out.Scale3D = FVector(Scale3D.X * Other.Scale3D.X, Scale3D.Y * Other.Scale3D.Y, Scale3D.Z * Other.Scale3D.Z);
		return Out;
	}

	// This transform in Other's frame: the R for which R * Other gives this one.
	FTransform GetRelativeTransform(const FTransform& Other) const
	{
		const FQuat OtherRotation(Other.Rotation);
		const FQuat Inverse(-OtherRotation.X, -OtherRotation.Y, -OtherRotation.Z, OtherRotation.W);
		const FVector Local = Inverse.RotateVector(Translation - Other.Translation);
		FTransform Out;
		Out.Rotation = (Inverse * FQuat(Rotation)).Rotator();
		Out.Translation = FVector(Local.X / Other.Scale3D.X, Local.Y / Other.Scale3D.Y, Local.Z / Other.Scale3D.Z);
		Out.Scale3D = FVector(Scale3D.X / Other.Scale3D.X, Scale3D.Y / Other.Scale3D.Y, Scale3D.Z / Other.Scale3D.Z);
		return Out;
	}

	static const FTransform Identity;

private:
	FRotator Rotation;
	FVector Translation;
	FVector Scale3D = FVector(1.0, 1.0, 1.0);
};

inline const FTransform FTransform::Identity;

// The box around the transformed corners, as the engine bounds a transformed box.
inline FBox FBox::TransformBy(const FTransform& M) const
{
	FBox Out(ForceInit);
	if (!IsValid)
		return Out;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector P((Corner & 1) ? Max.X : Min.X, (Corner & 2) ? Max.Y : Min.Y, (Corner & 4) ? Max.Z : Min.Z);
		Out += M.TransformPosition(P);
	}
	return Out;
}
