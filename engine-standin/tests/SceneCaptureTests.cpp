// The stand-in's render targets and 2D scene captures: a pinhole camera that draws the world's boxes
// with a depth test, meshes that draw grey while they compile and dark until their textures are in,
// and transient captures whose spawn an open transaction records.
#include "AssetCompilingManager.h"
#include "Components/SceneCaptureComponent2D.h"
#include "ContentStreaming.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SceneCapture2D.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "RenderingThread.h"
#include "StandIn/EditorTransactions.h"
#include "TextureResource.h"
#include "UObject/Class.h"

#include <gtest/gtest.h>

#include <type_traits>

// The engine makes a render target's resource only through the render target.
static_assert(!std::is_constructible_v<FTextureRenderTargetResource, int32, int32>);

namespace
{
constexpr int32 Width = 64;
constexpr int32 Height = 48;

UStaticMesh* MakeCube(const TCHAR* Name, double Side)
{
	UStaticMesh* Mesh = Cast<UStaticMesh>(UStaticMesh::StaticClass()->CreateInstance());
	Mesh->StandInSetName(Name);
	const FVector Half(Side * 0.5, Side * 0.5, Side * 0.5);
	Mesh->StandInSetBounds(FBoxSphereBounds(FVector::ZeroVector, Half, Half.Size()));
	return Mesh;
}

AStaticMeshActor* Place(UWorld& World, UStaticMesh* Mesh, const FVector& Location)
{
	AStaticMeshActor* Actor = World.SpawnActor<AStaticMeshActor>(Location, FRotator::ZeroRotator);
	Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
	return Actor;
}

// One capture from Location along Rotation into a small target, exposed by hand at the scene's own
// exposure (or left to the automatic one); the pixels read back.
TArray<FColor> Capture(UWorld& World, const FVector& Location, const FRotator& Rotation, float Fov = 90.0f, bool bManualExposure = true)
{
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
	Target->ClearColor = FLinearColor::Black;
	Target->InitAutoFormat(Width, Height);
	Target->UpdateResourceImmediate(true);
	FActorSpawnParameters Params;
	Params.ObjectFlags = RF_Transient;
	ASceneCapture2D* Camera = World.SpawnActor<ASceneCapture2D>(Location, Rotation, Params);
	USceneCaptureComponent2D* Component = Camera->GetCaptureComponent2D();
	Component->FOVAngle = Fov;
	Component->TextureTarget = Target;
	Component->PostProcessSettings.bOverride_AutoExposureMethod = bManualExposure;
	Component->PostProcessSettings.AutoExposureMethod = AEM_Manual;
	Component->CaptureScene();
	FlushRenderingCommands();
	TArray<FColor> Pixels;
	EXPECT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
	EXPECT_TRUE(Camera->Destroy());
	Target->ReleaseResource();
	EXPECT_EQ(Target->GameThread_GetRenderTargetResource(), nullptr);
	return Pixels;
}

FColor At(const TArray<FColor>& Pixels, int32 X, int32 Y)
{
	return Pixels[Y * Width + X];
}

// The sky darkens upwards and is grey-blue: blue at least as strong as red, and never saturated.
bool IsSky(const FColor& C)
{
	return C.B >= C.R && C.B >= C.G && C.B < 160 && std::abs((int)C.R - (int)C.B) < 40;
}
} // namespace

TEST(StandInRenderTarget, ClearsToItsColourAndReadsNothingBeforeItHasASize)
{
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
	EXPECT_EQ(Target->GameThread_GetRenderTargetResource(), nullptr);
	Target->ClearColor = FLinearColor(1.0f, 0.5f, 0.0f, 1.0f);
	Target->InitAutoFormat(4, 3);
	Target->UpdateResourceImmediate(true);
	TArray<FColor> Pixels;
	ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
	ASSERT_EQ(Pixels.Num(), 12);
	for (const FColor& Pixel : Pixels)
		EXPECT_EQ(Pixel, FColor(255, 128, 0, 255));
	Target->ReleaseResource();
}

TEST(StandInSceneCapture, ABoxAheadFillsTheMiddleWithItsColourAndNothingBehindTheCameraShows)
{
	UWorld World;
	UStaticMesh* Cube = MakeCube(TEXT("SM_Cube"), 100.0);

	// Nothing in the world: sky everywhere, darker at the top than at the bottom.
	const TArray<FColor> Empty = Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	ASSERT_EQ(Empty.Num(), Width * Height);
	EXPECT_TRUE(IsSky(At(Empty, Width / 2, Height / 2)));
	EXPECT_LT(At(Empty, 0, 0).B, At(Empty, 0, Height - 1).B);

	// A cube behind the camera and one at its side, outside the 90 degrees it sees, stay out of the picture.
	Place(World, Cube, FVector(-500, 0, 0));
	Place(World, Cube, FVector(0, 1000, 0));
	const TArray<FColor> Behind = Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	EXPECT_EQ(Behind, Empty);

	// A cube 500 cm ahead: 100 cm at 500 cm with 90 degrees across 64 pixels is about 6 pixels wide.
	Place(World, Cube, FVector(500, 0, 0));
	const TArray<FColor> Ahead = Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	const FColor Middle = At(Ahead, Width / 2, Height / 2);
	EXPECT_FALSE(IsSky(Middle));
	EXPECT_TRUE(IsSky(At(Ahead, Width / 2 + 8, Height / 2)));
	EXPECT_TRUE(IsSky(At(Ahead, Width / 2, Height / 2 - 8)));
	EXPECT_EQ(At(Ahead, Width / 2 + 2, Height / 2), Middle);

	// Turned towards +Y, the camera sees the cube at its side instead.
	const TArray<FColor> Turned = Capture(World, FVector::ZeroVector, FRotator(0, 90, 0));
	EXPECT_FALSE(IsSky(At(Turned, Width / 2, Height / 2)));
}

TEST(StandInSceneCapture, TheNearerBoxHidesTheFartherOneAndBoxesThroughTheCameraAreCut)
{
	UWorld World;
	UStaticMesh* Small = MakeCube(TEXT("SM_Small"), 100.0);
	UStaticMesh* Big = MakeCube(TEXT("SM_Big"), 1000.0);
	Place(World, Big, FVector(2000, 0, 0));
	const TArray<FColor> FarOnly = Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	const FColor FarColour = At(FarOnly, Width / 2, Height / 2);
	EXPECT_FALSE(IsSky(FarColour));

	// Spawned after the far box, the near one still wins where both cover the pixel.
	Place(World, Small, FVector(500, 0, 0));
	const TArray<FColor> Both = Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	EXPECT_NE(At(Both, Width / 2, Height / 2), FarColour);
	EXPECT_EQ(At(Both, Width / 2 + 5, Height / 2), FarColour);

	// The camera inside a box: the faces in front of it fill the picture, cut at the near plane.
	UWorld Inside;
	Place(Inside, Big, FVector::ZeroVector);
	const TArray<FColor> Walls = Capture(Inside, FVector::ZeroVector, FRotator(0, 30, 0));
	for (const FColor& Pixel : Walls)
		ASSERT_FALSE(IsSky(Pixel));
}

TEST(StandInSceneCapture, ACaptureSpawnedInsideATransactionRecordsTheLevelAndAHiddenActorIsNotDrawn)
{
	UWorld World;
	UE::StandIn::ResetTransactions();
	AStaticMeshActor* Hidden = Place(World, MakeCube(TEXT("SM_Hidden"), 100.0), FVector(500, 0, 0));
	Hidden->SetIsTemporarilyHiddenInEditor(true);
	// Outside a transaction a capture leaves nothing to undo.
	const TArray<FColor> Pixels = Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	EXPECT_EQ(UE::StandIn::GetUndoCount(), 0);
	EXPECT_TRUE(IsSky(At(Pixels, Width / 2, Height / 2)));
	EXPECT_EQ(World.StandInGetActors().Num(), 2); // the world settings and the hidden cube

	// Inside one, transient as it is, its spawn records the level: the step's redo puts the capture
	// back into the level it had left.
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("capture")));
	Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	UE::StandIn::EndTransaction();
	ASSERT_EQ(UE::StandIn::GetUndoCount(), 1);
	ASSERT_EQ(UE::StandIn::GetNewestUndoActors().Num(), 1);
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(World.StandInGetActors().Num(), 2);
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	ASSERT_EQ(World.StandInGetActors().Num(), 3);
	EXPECT_NE(Cast<ASceneCapture2D>(World.StandInGetActors().Last()), nullptr);
	UE::StandIn::ResetTransactions();
}

TEST(StandInSceneCapture, AMeshStillCompilingDrawsFlatGreyAndItsTexturesComeInOverStreamingTicks)
{
	// Nothing else compiling or streaming.
	FAssetCompilingManager::Get().FinishAllCompilation();
	IStreamingManager::Get().Tick(0.0f, /*bProcessEverything=*/true);
	UWorld World;
	UStaticMesh* Mesh = MakeCube(TEXT("SM_Loaded"), 200.0);
	Place(World, Mesh, FVector(500, 0, 0));
	const TArray<FColor> Ready = Capture(World, FVector::ZeroVector, FRotator::ZeroRotator);
	const FColor Lit = At(Ready, Width / 2, Height / 2);
	ASSERT_FALSE(IsSky(Lit));

	// As a mesh just loaded: compiling, its textures out. Nothing wants them until the mesh is made
	// resident (no view sees it): the streaming ticks leave them out.
	Mesh->StandInSetCompiling(true);
	Mesh->StandInSetStreamingTicksLeft(3);
	EXPECT_EQ(FAssetCompilingManager::Get().GetNumRemainingAssets(), 1);
	EXPECT_EQ(IStreamingManager::Get().GetNumWantingResources(), 0);
	IStreamingManager::Get().Tick(1.0f / 30.0f, /*bProcessEverything=*/true);
	EXPECT_EQ(Mesh->StandInGetStreamingTicksLeft(), 3);
	Mesh->SetForceMipLevelsToBeResident(30.0f);
	EXPECT_EQ(IStreamingManager::Get().GetNumWantingResources(), 1);
	EXPECT_EQ(At(Capture(World, FVector::ZeroVector, FRotator::ZeroRotator), Width / 2, Height / 2), FColor(128, 128, 128, 255));

	// Compiled, it shows its colour, dark until its textures are in.
	FAssetCompilingManager::Get().FinishAllCompilation();
	EXPECT_FALSE(Mesh->IsCompiling());
	for (int32 Tick = 0; Tick < 3; ++Tick)
	{
		SCOPED_TRACE(Tick);
		const FColor Dark = At(Capture(World, FVector::ZeroVector, FRotator::ZeroRotator), Width / 2, Height / 2);
		EXPECT_LT(Dark.R + Dark.G + Dark.B, (Lit.R + Lit.G + Lit.B) / 3);
		EXPECT_EQ(IStreamingManager::Get().GetNumWantingResources(), 1);
		IStreamingManager::Get().Tick(1.0f / 30.0f);
	}
	EXPECT_EQ(IStreamingManager::Get().GetNumWantingResources(), 0);
	EXPECT_EQ(At(Capture(World, FVector::ZeroVector, FRotator::ZeroRotator), Width / 2, Height / 2), Lit);

	// The editor's tick compiles; a compiled mesh needs no finishing.
	Mesh->StandInSetCompiling(true);
	FAssetCompilingManager::Get().ProcessAsyncTasks();
	EXPECT_EQ(FAssetCompilingManager::Get().GetNumRemainingAssets(), 0);
}

// A one-shot capture left to automatic exposure has no frames to adapt over: it comes out at the
// adaptation's starting point, far darker than the scene's own exposure; the manual method gives that
// exposure at once, its bias in stops.
TEST(StandInSceneCapture, AOneShotCaptureIsExposedRightOnlyWithManualExposure)
{
	UWorld World;
	UStaticMesh* Cube = MakeCube(TEXT("SM_Bright"), 200.0);
	Place(World, Cube, FVector(500, 0, 0));
	const FColor Manual = At(Capture(World, FVector::ZeroVector, FRotator::ZeroRotator), Width / 2, Height / 2);
	const FColor Automatic = At(Capture(World, FVector::ZeroVector, FRotator::ZeroRotator, 90.0f, false), Width / 2, Height / 2);
	EXPECT_FALSE(IsSky(Manual));
	EXPECT_LT((Automatic.R + Automatic.G + Automatic.B) * 2, Manual.R + Manual.G + Manual.B);
	EXPECT_NEAR(Automatic.R, Manual.R / 3.0, 1.0);
}
