#pragma once

#include "Components/SceneComponent.h"
#include "Engine/Scene.h"

enum ESceneCaptureSource : int32
{
	SCS_SceneColorHDR,
	SCS_SceneColorHDRNoAlpha,
	SCS_FinalColorLDR,
	SCS_SceneColorSceneDepth,
	SCS_SceneDepth,
	SCS_DeviceDepth,
	SCS_Normal,
	SCS_BaseColor,
	SCS_FinalColorHDR,
	SCS_FinalToneCurveHDR,
};

class ENGINE_API USceneCaptureComponent : public USceneComponent
{
public:
	static UClass* StaticClass();

	ESceneCaptureSource CaptureSource = SCS_SceneColorHDR;
	bool bCaptureEveryFrame = true;
	bool bCaptureOnMovement = true;
	// The capture's own post process, blended in by PostProcessBlendWeight. Its exposure: the
	// automatic methods adapt over frames, and a one-shot capture has none behind it, so it comes out
	// at the adaptation's starting point (the stand-in draws it three times darker); the manual method
	// gives the exposure at once (AutoExposureBias stops from the scene's own).
	FPostProcessSettings PostProcessSettings;
	float PostProcessBlendWeight = 1.0f;
};
