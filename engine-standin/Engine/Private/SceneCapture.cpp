// Render targets and 2D scene captures. The stand-in has no renderer: a capture rasterises the
// boxes of what the world holds (each primitive component's box, each instance's for instanced
// ones) with a depth buffer, flat-lit per face, so a picture still shows where things stand.
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SceneCaptureComponent2D.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SceneCapture2D.h"
#include "Engine/StaticMesh.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "TextureResource.h"
#include "UObject/Class.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

UClass* UTextureRenderTarget2D::StaticClass()
{
	static UClass Class(TEXT("TextureRenderTarget2D"),
		TEXT("/Script/Engine"),
		UObject::StaticClass(),
		CLASS_None,
		TEXT(""),
		[]() -> UObject* { return new UTextureRenderTarget2D(); },
		{});
	return &Class;
}

UClass* USceneCaptureComponent::StaticClass()
{
	static UClass Class(TEXT("SceneCaptureComponent"),
		TEXT("/Script/Engine"),
		USceneComponent::StaticClass(),
		CLASS_None,
		TEXT(""),
		[]() -> UObject* { return new USceneCaptureComponent(); },
		{});
	return &Class;
}

UClass* USceneCaptureComponent2D::StaticClass()
{
	static UClass Class(TEXT("SceneCaptureComponent2D"),
		TEXT("/Script/Engine"),
		USceneCaptureComponent::StaticClass(),
		CLASS_None,
		TEXT(""),
		[]() -> UObject* { return new USceneCaptureComponent2D(); },
		{});
	return &Class;
}

UClass* ASceneCapture2D::StaticClass()
{
	static UClass Class(
		TEXT("SceneCapture2D"), TEXT("/Script/Engine"), AActor::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new ASceneCapture2D(); }, {});
	return &Class;
}

ASceneCapture2D::ASceneCapture2D()
{
	CaptureComponent2D = StandInAddComponent<USceneCaptureComponent2D>(TEXT("NewSceneCaptureComponent2D"));
}

FTextureRenderTargetResource::FTextureRenderTargetResource(int32 InSizeX, int32 InSizeY) : SizeX(InSizeX), SizeY(InSizeY)
{
	Pixels.SetNumZeroed(SizeX * SizeY);
}

bool FTextureRenderTargetResource::ReadPixels(TArray<FColor>& OutImageData)
{
	if (Pixels.Num() == 0)
		return false;
	OutImageData = Pixels;
	return true;
}

void UTextureRenderTarget2D::InitAutoFormat(uint32 InSizeX, uint32 InSizeY)
{
	SizeX = (int32)InSizeX;
	SizeY = (int32)InSizeY;
	Resource = std::unique_ptr<FTextureRenderTargetResource>(new FTextureRenderTargetResource(SizeX, SizeY));
}

namespace
{
uint8 ToByte(float Channel)
{
	return (uint8)std::lround(std::clamp(Channel, 0.0f, 1.0f) * 255.0f);
}

FColor ToColor(const FLinearColor& Linear)
{
	return FColor(ToByte(Linear.R), ToByte(Linear.G), ToByte(Linear.B), ToByte(Linear.A));
}
} // namespace

void UTextureRenderTarget2D::UpdateResourceImmediate(bool bClearRenderTarget)
{
	if (!Resource || Resource->GetSizeX() != SizeX || Resource->GetSizeY() != SizeY)
		Resource = std::unique_ptr<FTextureRenderTargetResource>(new FTextureRenderTargetResource(SizeX, SizeY));
	if (bClearRenderTarget)
	{
		const FColor Clear = ToColor(ClearColor);
		for (FColor& Pixel : Resource->StandInPixels())
			Pixel = Clear;
	}
}

namespace
{
// A point in the camera's frame: X forward (depth), Y right, Z up.
struct FCameraPoint
{
	double Depth, Right, Up;
};

// What the renderer draws for a mesh still compiling: the engine's flat grey stand-in material,
// unlit. A picture that shows it was taken too early.
const FColor CompilingGrey(128, 128, 128, 255);

struct FBoxRaster
{
	int32 Width;
	int32 Height;
	double Focal;
	FVector Eye;
	FVector Forward, Right, Up;
	TArray<FColor>& Pixels;
	std::vector<float> InverseDepth;

	static constexpr double Near = 1.0;

	FCameraPoint ToCamera(const FVector& P) const
	{
		const FVector D = P - Eye;
		return {D | Forward, D | Right, D | Up};
	}

	// Fills a triangle already in front of the near plane, keeping the nearest surface per pixel.
	void FillTriangle(const std::array<FCameraPoint, 3>& T, const FColor& Color)
	{
		double X[3], Y[3], W[3];
		for (int32 I = 0; I < 3; ++I)
		{
			W[I] = 1.0 / T[I].Depth;
			X[I] = Width * 0.5 + T[I].Right * W[I] * Focal;
			Y[I] = Height * 0.5 - T[I].Up * W[I] * Focal;
		}
		const double Area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
		if (std::abs(Area) < 1e-12)
			return;
		const int32 MinX = std::max(0, (int32)std::floor(std::min({X[0], X[1], X[2]})));
		const int32 MaxX = std::min(Width - 1, (int32)std::ceil(std::max({X[0], X[1], X[2]})));
		const int32 MinY = std::max(0, (int32)std::floor(std::min({Y[0], Y[1], Y[2]})));
		const int32 MaxY = std::min(Height - 1, (int32)std::ceil(std::max({Y[0], Y[1], Y[2]})));
		for (int32 PY = MinY; PY <= MaxY; ++PY)
		{
			for (int32 PX = MinX; PX <= MaxX; ++PX)
			{
				const double SX = PX + 0.5, SY = PY + 0.5;
				const double B0 = ((X[1] - SX) * (Y[2] - SY) - (X[2] - SX) * (Y[1] - SY)) / Area;
				const double B1 = ((X[2] - SX) * (Y[0] - SY) - (X[0] - SX) * (Y[2] - SY)) / Area;
				const double B2 = 1.0 - B0 - B1;
				if (B0 < 0.0 || B1 < 0.0 || B2 < 0.0)
					continue;
				const float Inverse = (float)(B0 * W[0] + B1 * W[1] + B2 * W[2]);
				const int32 Index = PY * Width + PX;
				if (Inverse <= InverseDepth[Index])
					continue;
				InverseDepth[Index] = Inverse;
				Pixels[Index] = Color;
			}
		}
	}

	// Cuts the triangle at the near plane (none, one or two triangles remain) and fills what is left.
	void DrawTriangle(const FVector& A, const FVector& B, const FVector& C, const FColor& Color)
	{
		const FCameraPoint In[3] = {ToCamera(A), ToCamera(B), ToCamera(C)};
		FCameraPoint Kept[4];
		int32 Count = 0;
		for (int32 I = 0; I < 3; ++I)
		{
			const FCameraPoint& P = In[I];
			const FCameraPoint& Q = In[(I + 1) % 3];
			const bool bPIn = P.Depth >= Near, bQIn = Q.Depth >= Near;
			if (bPIn)
				Kept[Count++] = P;
			if (bPIn != bQIn)
			{
				const double T = (Near - P.Depth) / (Q.Depth - P.Depth);
				Kept[Count++] = {Near, P.Right + (Q.Right - P.Right) * T, P.Up + (Q.Up - P.Up) * T};
			}
		}
		for (int32 I = 1; I + 1 < Count; ++I)
			FillTriangle({Kept[0], Kept[I], Kept[I + 1]}, Color);
	}

	// The six faces of the box turned by Transform, each lit by how much it faces the sun; all flat
	// grey while its mesh compiles.
	void DrawBox(const FBox& Local, const FTransform& Transform, const FLinearColor& Base, bool bCompiling = false)
	{
		FVector Corner[8];
		for (int32 I = 0; I < 8; ++I)
		{
			const FVector P((I & 1) ? Local.Max.X : Local.Min.X, (I & 2) ? Local.Max.Y : Local.Min.Y, (I & 4) ? Local.Max.Z : Local.Min.Z);
			Corner[I] = Transform.TransformPosition(P);
		}
		static const int32 Faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
		static const FVector Sun = FVector(-0.4, -0.3, 0.87).GetSafeNormal();
		for (const auto& Face : Faces)
		{
			const FVector& P0 = Corner[Face[0]];
			const FVector Normal = ((Corner[Face[1]] - P0) ^ (Corner[Face[3]] - P0)).GetSafeNormal();
			const double Light = 0.35 + 0.65 * std::abs(Normal | Sun);
			const FColor Color =
				bCompiling ? CompilingGrey : ToColor(FLinearColor((float)(Base.R * Light), (float)(Base.G * Light), (float)(Base.B * Light), 1.0f));
			DrawTriangle(P0, Corner[Face[1]], Corner[Face[2]], Color);
			DrawTriangle(P0, Corner[Face[2]], Corner[Face[3]], Color);
		}
	}
};

// A bright colour of its own per mesh name, so neighbouring pieces of different meshes differ.
FLinearColor ColorOfName(const FString& Name)
{
	const uint32 Hash = GetTypeHash(Name);
	const float Hue = (float)(Hash % 360u);
	const float Sector = Hue / 60.0f;
	const float Fraction = Sector - std::floor(Sector);
	const float Low = 0.25f, High = 0.95f;
	const float Rise = Low + (High - Low) * Fraction, Fall = High - (High - Low) * Fraction;
	switch ((int32)Sector % 6)
	{
		case 0:
			return FLinearColor(High, Rise, Low);
		case 1:
			return FLinearColor(Fall, High, Low);
		case 2:
			return FLinearColor(Low, High, Rise);
		case 3:
			return FLinearColor(Low, Fall, High);
		case 4:
			return FLinearColor(Rise, Low, High);
		default:
			return FLinearColor(High, Low, Fall);
	}
}

// How much light a mesh whose textures are still streaming in shows of its own colour.
constexpr float UnstreamedShade = 0.2f;

FLinearColor ColorOfMesh(const UStaticMesh& Mesh)
{
	const FLinearColor Color = ColorOfName(Mesh.GetName());
	if (Mesh.StandInGetStreamingTicksLeft() == 0)
		return Color;
	return FLinearColor(Color.R * UnstreamedShade, Color.G * UnstreamedShade, Color.B * UnstreamedShade, Color.A);
}

// What a one-shot capture with automatic exposure shows of the scene's light: the adaptation starts
// from its own point with no frames behind it, and the engine's picture comes out too dark or too bright.
constexpr float UnadaptedExposure = 1.0f / 3.0f;

// The capture's exposure on its finished picture: the manual method's (AutoExposureBias stops from
// the scene's own), or the unadapted automatic one's.
void ApplyCaptureExposure(const USceneCaptureComponent2D& Capture, TArray<FColor>& Pixels)
{
	const FPostProcessSettings& Settings = Capture.PostProcessSettings;
	const bool bManual = Capture.PostProcessBlendWeight > 0.0f && Settings.bOverride_AutoExposureMethod && Settings.AutoExposureMethod == AEM_Manual;
	const float Scale = !bManual              ? UnadaptedExposure
		: Settings.bOverride_AutoExposureBias ? std::pow(2.0f, std::clamp(Settings.AutoExposureBias, -15.0f, 15.0f))
											  : 1.0f;
	if (Scale == 1.0f)
	{
		return;
	}
	for (FColor& Pixel : Pixels)
	{
		Pixel.R = (uint8)std::min(255.0f, std::round(Pixel.R * Scale));
		Pixel.G = (uint8)std::min(255.0f, std::round(Pixel.G * Scale));
		Pixel.B = (uint8)std::min(255.0f, std::round(Pixel.B * Scale));
	}
}

// Boxes past this many are left out of one capture, so a dense forest still draws in bounded time.
constexpr int32 MaxBoxesPerCapture = 50000;
} // namespace

void USceneCaptureComponent2D::CaptureScene()
{
	AActor* Self = GetOwner();
	UWorld* World = Self ? Self->GetWorld() : nullptr;
	FTextureRenderTargetResource* Resource = TextureTarget ? TextureTarget->GameThread_GetRenderTargetResource() : nullptr;
	if (!World || !Resource || Resource->GetSizeX() <= 0 || Resource->GetSizeY() <= 0)
		return;
	const int32 Width = Resource->GetSizeX(), Height = Resource->GetSizeY();
	const FTransform View = GetComponentTransform();
	const FQuat Rotation = View.GetRotation();
	const double HalfFov = std::clamp((double)FOVAngle, 1.0, 170.0) * UE_DOUBLE_PI / 360.0;
	FBoxRaster Raster{Width,
		Height,
		Width * 0.5 / std::tan(HalfFov),
		View.GetLocation(),
		Rotation.RotateVector(FVector(1.0, 0.0, 0.0)),
		Rotation.RotateVector(FVector(0.0, 1.0, 0.0)),
		Rotation.RotateVector(FVector(0.0, 0.0, 1.0)),
		Resource->StandInPixels(),
		std::vector<float>((size_t)Width * Height, 0.0f)};
	// The scene replaces whatever the target held; where nothing stands the sky shows, darker upwards.
	for (int32 Y = 0; Y < Height; ++Y)
	{
		const float Shade = 0.25f + 0.35f * (float)Y / (float)Height;
		const FColor Sky = ToColor(FLinearColor(Shade * 0.8f, Shade * 0.9f, Shade, 1.0f));
		for (int32 X = 0; X < Width; ++X)
			Raster.Pixels[Y * Width + X] = Sky;
	}
	int32 Boxes = 0;
	for (AActor* Actor : World->StandInGetActors())
	{
		if (Actor == Self || Actor->IsHiddenEd())
			continue;
		TArray<UPrimitiveComponent*> Primitives;
		Actor->GetComponents(Primitives);
		for (UPrimitiveComponent* Primitive : Primitives)
		{
			if (!Primitive->IsRegistered())
				continue;
			if (const UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Primitive))
			{
				const UStaticMesh* Mesh = Instanced->GetStaticMesh();
				if (!Mesh || !Mesh->GetBoundingBox().IsValid)
					continue;
				const FLinearColor Color = ColorOfMesh(*Mesh);
				for (int32 Index = 0; Index < Instanced->GetInstanceCount() && Boxes < MaxBoxesPerCapture; ++Index, ++Boxes)
				{
					FTransform Instance;
					Instanced->GetInstanceTransform(Index, Instance, true);
					Raster.DrawBox(Mesh->GetBoundingBox(), Instance, Color, Mesh->IsCompiling());
				}
				continue;
			}
			const FBox Local = Primitive->StandInGetLocalBox();
			if (!Local.IsValid || Boxes >= MaxBoxesPerCapture)
				continue;
			const UStaticMeshComponent* MeshComponent = Cast<UStaticMeshComponent>(Primitive);
			const UStaticMesh* Mesh = MeshComponent ? MeshComponent->GetStaticMesh() : nullptr;
			Raster.DrawBox(
				Local, Primitive->GetComponentTransform(), Mesh ? ColorOfMesh(*Mesh) : ColorOfName(Actor->GetActorLabel()), Mesh && Mesh->IsCompiling());
			++Boxes;
		}
	}
	ApplyCaptureExposure(*this, Raster.Pixels);
}
