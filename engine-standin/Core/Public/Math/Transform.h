#pragma once

#include "Math/Box.h"
#include "Math/Matrix.h"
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
	// parent's gives the world transform). Scales multiply per axis. A mirrored (negative) scale on
	// either side goes through the matrix product, since a rotation cannot carry the reflection.
	FTransform operator*(const FTransform& Other) const
	{
		const FVector Scale(Scale3D.X * Other.Scale3D.X, Scale3D.Y * Other.Scale3D.Y, Scale3D.Z * Other.Scale3D.Z);
		if (HasNegativeScale() || Other.HasNegativeScale())
		{
			return FromAxes(
				[this, &Other](const FVector& Axis) { return Other.TransformVector(TransformVector(Axis)); }, Other.TransformPosition(Translation), Scale);
		}
		const FQuat OtherRotation(Other.Rotation);
		const FVector Scaled(Translation.X * Other.Scale3D.X, Translation.Y * Other.Scale3D.Y, Translation.Z * Other.Scale3D.Z);
		FTransform Out;
		Out.Rotation = (OtherRotation * FQuat(Rotation)).Rotator();
		Out.Translation = OtherRotation.RotateVector(Scaled) + Other.Translation;
		Out.Scale3D = Scale;
		return Out;
	}

	// This transform in Other's frame: the R for which R * Other gives this one. A scale component
	// of Other near 0 divides as 0 (the engine's safe reciprocal), so the result stays finite.
	FTransform GetRelativeTransform(const FTransform& Other) const
	{
		const FVector Recip = SafeReciprocal(Other.Scale3D);
		const FVector Scale(Scale3D.X * Recip.X, Scale3D.Y * Recip.Y, Scale3D.Z * Recip.Z);
		const FQuat OtherRotation(Other.Rotation);
		const FQuat Inverse(-OtherRotation.X, -OtherRotation.Y, -OtherRotation.Z, OtherRotation.W);
		auto ToOther = [&Inverse, &Recip](const FVector& V)
		{
			const FVector Local = Inverse.RotateVector(V);
			return FVector(Local.X * Recip.X, Local.Y * Recip.Y, Local.Z * Recip.Z);
		};
		const FVector Local = ToOther(Translation - Other.Translation);
		if (HasNegativeScale() || Other.HasNegativeScale())
		{
			return FromAxes([this, &ToOther](const FVector& Axis) { return ToOther(TransformVector(Axis)); }, Local, Scale);
		}
		FTransform Out;
		Out.Rotation = (Inverse * FQuat(Rotation)).Rotator();
		Out.Translation = Local;
		Out.Scale3D = Scale;
		return Out;
	}

	static const FTransform Identity;

private:
	bool HasNegativeScale() const { return Scale3D.X < 0.0 || Scale3D.Y < 0.0 || Scale3D.Z < 0.0; }

	static FVector SafeReciprocal(const FVector& S)
	{
		constexpr double Tolerance = 1.e-8;
		auto Recip = [](double V) { return std::abs(V) <= Tolerance ? 0.0 : 1.0 / V; };
		return FVector(Recip(S.X), Recip(S.Y), Recip(S.Z));
	}

	// A transform from the images of the unit axes and the origin, with the scale it is meant to have:
	// the axes lose their lengths, take the scale's signs back, and what remains is the rotation.
	template <typename MapAxis>
	static FTransform FromAxes(MapAxis&& Map, const FVector& Origin, const FVector& Scale)
	{
		constexpr double Tolerance = 1.e-8;
		auto Unscaled = [](const FVector& Axis, double Sign)
		{
			const double Length = Axis.Size();
			return (Length > Tolerance ? Axis * (1.0 / Length) : Axis) * (Sign < 0.0 ? -1.0 : 1.0);
		};
		const FMatrix Axes(
			Unscaled(Map(FVector(1, 0, 0)), Scale.X), Unscaled(Map(FVector(0, 1, 0)), Scale.Y), Unscaled(Map(FVector(0, 0, 1)), Scale.Z), Origin);
		FQuat Q = Axes.ToQuat();
		const double Norm = std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
		Q = Norm > Tolerance ? FQuat(Q.X / Norm, Q.Y / Norm, Q.Z / Norm, Q.W / Norm) : FQuat();
		FTransform Out;
		Out.Rotation = Q.Rotator();
		Out.Translation = Origin;
		Out.Scale3D = Scale;
		return Out;
	}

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
