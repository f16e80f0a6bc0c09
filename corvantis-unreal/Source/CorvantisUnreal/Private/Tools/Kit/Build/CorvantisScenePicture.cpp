#include "Tools/Kit/Build/CorvantisScenePicture.h"

#include "AssetCompilingManager.h"
#include "Components/SceneCaptureComponent2D.h"
#include "Components/StaticMeshComponent.h"
#include "ContentStreaming.h"
#include "Engine/SceneCapture2D.h"
#include "Engine/StaticMesh.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Materials/MaterialInterface.h"
#include "Modules/ModuleManager.h"
#include "HAL/PlatformTime.h"
#include "RenderingThread.h"
#include "ShaderCompiler.h"
#include "TextureResource.h"

#include <cmath>

namespace
{
constexpr int32 ViewWidth = 640;
constexpr int32 ViewHeight = 480;
// The wait for compiling and streaming before a capture: at most this long, in at most this many
// rounds of one frame's streaming each.
constexpr double SettleSeconds = 20.0;
constexpr int32 SettleRounds = 600;
constexpr float SettleFrameSeconds = 1.0f / 30.0f;

// How long the capture's meshes and textures are wanted resident: past the wait and the capture.
constexpr float ResidentSeconds = 30.0f;

// The streaming wait asks for what is wanted, and with no view at the scene nothing is: the meshes in
// the box and their materials' textures are made resident first, so that the wait brings them in.
void MakeSceneResident(UWorld* World, const FBox& Box)
{
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		const FBox Bounds = It->GetComponentsBoundingBox(true);
		const bool bApart = Bounds.Min.X > Box.Max.X || Box.Min.X > Bounds.Max.X || Bounds.Min.Y > Box.Max.Y || Box.Min.Y > Bounds.Max.Y ||
			Bounds.Min.Z > Box.Max.Z || Box.Min.Z > Bounds.Max.Z;
		if (!Bounds.IsValid || bApart)
		{
			continue;
		}
		TArray<UStaticMeshComponent*> Components;
		It->GetComponents(Components);
		for (UStaticMeshComponent* Component : Components)
		{
			if (UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr)
			{
				Mesh->SetForceMipLevelsToBeResident(ResidentSeconds);
			}
			for (int32 Slot = 0; Component && Slot < Component->GetNumMaterials(); ++Slot)
			{
				if (UMaterialInterface* Material = Component->GetMaterial(Slot))
				{
					Material->SetForceMipLevelsToBeResident(true, true, ResidentSeconds);
				}
			}
		}
	}
}

bool IsSceneSettled()
{
	return FAssetCompilingManager::Get().GetNumRemainingAssets() == 0 && (!GShaderCompilingManager || !GShaderCompilingManager->IsCompiling()) &&
		IStreamingManager::Get().GetNumWantingResources() == 0;
}
} // namespace

bool WaitForSceneToSettle()
{
	// What the editor's frames would do between the spawn and the capture, done here since the tool
	// call holds the game thread: finish compiling, and stream textures one frame at a time.
	const double Deadline = FPlatformTime::Seconds() + SettleSeconds;
	for (int32 Round = 0; Round < SettleRounds && !IsSceneSettled() && FPlatformTime::Seconds() < Deadline; ++Round)
	{
		FAssetCompilingManager::Get().FinishAllCompilation();
		if (GShaderCompilingManager)
		{
			GShaderCompilingManager->FinishAllCompilation();
		}
		FAssetCompilingManager::Get().ProcessAsyncTasks();
		IStreamingManager::Get().Tick(SettleFrameSeconds);
		FlushRenderingCommands();
	}
	return IsSceneSettled();
}

bool SpawnCaptureActor(UWorld* World, const FVector& Location, const FRotator& Rotation, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	if (!World)
	{
		return false;
	}
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
	Target->SetFlags(RF_Transient);
	Target->ClearColor = FLinearColor::Black;
	Target->InitAutoFormat(ViewWidth, ViewHeight);
	Target->UpdateResourceImmediate(true);

	// Transient, and spawned by callers once their undo step is closed: a spawn inside an open
	// transaction records the level, the capture with it.
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	Params.ObjectFlags = RF_Transient;
	ASceneCapture2D* Capture = World->SpawnActor<ASceneCapture2D>(Location, Rotation, Params);
	if (!Capture)
	{
		Target->ReleaseResource();
		return false;
	}
	USceneCaptureComponent2D* Component = Capture->GetCaptureComponent2D();
	Component->bCaptureEveryFrame = false;
	Component->bCaptureOnMovement = false;
	Component->CaptureSource = SCS_FinalColorLDR;
	Component->FOVAngle = 55.0f;
	Component->TextureTarget = Target;
	// Automatic exposure adapts over frames, and a one-shot capture has none behind it: its picture
	// would come out too dark or too bright. The exposure is set: the scene's own, no camera settings.
	FPostProcessSettings& Post = Component->PostProcessSettings;
	Post.bOverride_AutoExposureMethod = true;
	Post.AutoExposureMethod = AEM_Manual;
	Post.bOverride_AutoExposureApplyPhysicalCameraExposure = true;
	Post.AutoExposureApplyPhysicalCameraExposure = false;
	Post.bOverride_AutoExposureBias = true;
	Post.AutoExposureBias = 0.0f;
	Component->PostProcessBlendWeight = 1.0f;
	Component->CaptureScene();
	FlushRenderingCommands();
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	const bool bRead = Resource && Resource->ReadPixels(OutPixels);
	Capture->Destroy(/*bNetForce=*/false, /*bShouldModifyLevel=*/false);
	Target->ReleaseResource();
	return bRead && OutPixels.Num() == ViewWidth * ViewHeight;
}

bool CaptureScenePicture(UWorld* World, const FBox& Box, const FVector& ViewDirection, TArray64<uint8>& OutJpeg)
{
	OutJpeg.Reset();
	if (!Box.IsValid)
	{
		return false;
	}
	// Taken anyway when the wait runs out: a late picture is still better than none.
	MakeSceneResident(World, Box);
	WaitForSceneToSettle();
	const FVector Centre = Box.GetCenter();
	const double Distance = FMath::Max(Box.GetExtent().Size(), 300.0);
	const double Yaw = FMath::RadiansToDegrees(std::atan2(ViewDirection.Y, ViewDirection.X));

	const FVector WideCamera = Centre + FRotator(18.0, Yaw + 35.0, 0.0).Vector() * (1.6 * Distance);
	const FVector CloseTarget(Centre.X, Centre.Y, Box.Min.Z + 250.0);
	const FVector CloseCamera = CloseTarget + FRotator(8.0, Yaw - 30.0, 0.0).Vector() * (0.75 * Distance);
	TArray<FColor> Wide, Close;
	if (!SpawnCaptureActor(World, WideCamera, (Centre - WideCamera).Rotation(), Wide) ||
		!SpawnCaptureActor(World, CloseCamera, (CloseTarget - CloseCamera).Rotation(), Close))
	{
		return false;
	}

	constexpr int32 Width = ViewWidth * 2;
	TArray<FColor> Picture;
	Picture.SetNumUninitialized(Width * ViewHeight);
	for (int32 Row = 0; Row < ViewHeight; ++Row)
	{
		for (int32 Column = 0; Column < ViewWidth; ++Column)
		{
			FColor Left = Wide[Row * ViewWidth + Column];
			FColor Right = Close[Row * ViewWidth + Column];
			Left.A = 255;
			Right.A = 255;
			Picture[Row * Width + Column] = Left;
			Picture[Row * Width + ViewWidth + Column] = Right;
		}
	}
	IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::JPEG);
	if (!Wrapper.IsValid() || !Wrapper->SetRaw(Picture.GetData(), (int64)Picture.Num() * sizeof(FColor), Width, ViewHeight, ERGBFormat::BGRA, 8))
	{
		return false;
	}
	OutJpeg = Wrapper->GetCompressed(85);
	return OutJpeg.Num() > 0;
}
