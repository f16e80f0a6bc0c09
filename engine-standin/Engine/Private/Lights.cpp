// The atmosphere lighting actors: their components, and the settings undo puts back.
#include "Components/DirectionalLightComponent.h"
#include "Components/ExponentialHeightFogComponent.h"
#include "Components/SkyAtmosphereComponent.h"
#include "Components/SkyLightComponent.h"
#include "Components/VolumetricCloudComponent.h"
#include "Engine/DirectionalLight.h"
#include "Engine/ExponentialHeightFog.h"
#include "Engine/PostProcessVolume.h"
#include "Engine/SkyLight.h"
#include "UObject/Class.h"

#define STANDIN_LIGHT_CLASS(Type, ShortName, Super)                                                                                                            \
	UClass* Type::StaticClass()                                                                                                                                \
	{                                                                                                                                                          \
		static UClass Class(TEXT(ShortName), TEXT("/Script/Engine"), Super::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new Type(); }, {}); \
		return &Class;                                                                                                                                         \
	}

UClass* ALight::StaticClass()
{
	// Abstract in the engine: it cannot be made on its own.
	static UClass Class(TEXT("Light"), TEXT("/Script/Engine"), AActor::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return nullptr; }, {});
	return &Class;
}
UClass* ULightComponent::StaticClass()
{
	static UClass Class(
		TEXT("LightComponent"), TEXT("/Script/Engine"), USceneComponent::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return nullptr; }, {});
	return &Class;
}
STANDIN_LIGHT_CLASS(UDirectionalLightComponent, "DirectionalLightComponent", ULightComponent)
STANDIN_LIGHT_CLASS(ADirectionalLight, "DirectionalLight", ALight)
STANDIN_LIGHT_CLASS(USkyLightComponent, "SkyLightComponent", USceneComponent)
STANDIN_LIGHT_CLASS(ASkyLight, "SkyLight", AActor)
STANDIN_LIGHT_CLASS(USkyAtmosphereComponent, "SkyAtmosphereComponent", USceneComponent)
STANDIN_LIGHT_CLASS(ASkyAtmosphere, "SkyAtmosphere", AActor)
STANDIN_LIGHT_CLASS(UExponentialHeightFogComponent, "ExponentialHeightFogComponent", USceneComponent)
STANDIN_LIGHT_CLASS(AExponentialHeightFog, "ExponentialHeightFog", AActor)
STANDIN_LIGHT_CLASS(UVolumetricCloudComponent, "VolumetricCloudComponent", USceneComponent)
STANDIN_LIGHT_CLASS(AVolumetricCloud, "VolumetricCloud", AActor)
STANDIN_LIGHT_CLASS(APostProcessVolume, "PostProcessVolume", AActor)

namespace
{
struct FLightState
{
	float Intensity = 0.0f;
	bool bUseTemperature = false;
	float Temperature = 0.0f;
	bool bAtmosphereSunLight = false;
};
struct FSkyLightState
{
	float Intensity = 0.0f;
	bool bRealTimeCapture = false;
};
struct FFogState
{
	float FogDensity = 0.0f;
	bool bEnableVolumetricFog = false;
};
struct FPostProcessState
{
	bool bUnbound = false;
	bool bOverrideExposureBias = false;
	float ExposureBias = 0.0f;
};

template <typename TState>
const TState* Read(const std::shared_ptr<const void>& Extra)
{
	return static_cast<const TState*>(Extra.get());
}
} // namespace

ADirectionalLight::ADirectionalLight()
{
	LightComponent = StandInAddComponent<UDirectionalLightComponent>(TEXT("LightComponent0"));
	LightComponent->SetMobility(EComponentMobility::Stationary);
}

std::shared_ptr<const void> ALight::StandInCaptureExtra() const
{
	if (!LightComponent)
		return nullptr;
	const UDirectionalLightComponent* Sun = Cast<UDirectionalLightComponent>(LightComponent);
	return std::make_shared<FLightState>(
		FLightState{LightComponent->Intensity, LightComponent->bUseTemperature, LightComponent->Temperature, Sun && Sun->bAtmosphereSunLight});
}
void ALight::StandInApplyExtra(const std::shared_ptr<const void>& Extra)
{
	const FLightState* State = Read<FLightState>(Extra);
	if (!State || !LightComponent)
		return;
	LightComponent->Intensity = State->Intensity;
	LightComponent->bUseTemperature = State->bUseTemperature;
	LightComponent->Temperature = State->Temperature;
	if (UDirectionalLightComponent* Sun = Cast<UDirectionalLightComponent>(LightComponent))
		Sun->bAtmosphereSunLight = State->bAtmosphereSunLight;
}
FString ALight::StandInDescribeExtra() const
{
	const auto Extra = StandInCaptureExtra();
	const FLightState* S = Read<FLightState>(Extra);
	return S ? FString::Printf(TEXT(" light=%.9g/%d/%.9g/%d"), S->Intensity, S->bUseTemperature ? 1 : 0, S->Temperature, S->bAtmosphereSunLight ? 1 : 0)
			 : FString();
}

ASkyLight::ASkyLight()
{
	LightComponent = StandInAddComponent<USkyLightComponent>(TEXT("SkyLightComponent0"));
	LightComponent->SetMobility(EComponentMobility::Stationary);
}
std::shared_ptr<const void> ASkyLight::StandInCaptureExtra() const
{
	return std::make_shared<FSkyLightState>(FSkyLightState{LightComponent->Intensity, LightComponent->bRealTimeCapture});
}
void ASkyLight::StandInApplyExtra(const std::shared_ptr<const void>& Extra)
{
	if (const FSkyLightState* State = Read<FSkyLightState>(Extra))
	{
		LightComponent->Intensity = State->Intensity;
		LightComponent->bRealTimeCapture = State->bRealTimeCapture;
	}
}
FString ASkyLight::StandInDescribeExtra() const
{
	return FString::Printf(TEXT(" sky=%.9g/%d"), LightComponent->Intensity, LightComponent->bRealTimeCapture ? 1 : 0);
}

ASkyAtmosphere::ASkyAtmosphere()
{
	Component = StandInAddComponent<USkyAtmosphereComponent>(TEXT("SkyAtmosphereComponent"));
}

AExponentialHeightFog::AExponentialHeightFog()
{
	Component = StandInAddComponent<UExponentialHeightFogComponent>(TEXT("HeightFogComponent0"));
}
std::shared_ptr<const void> AExponentialHeightFog::StandInCaptureExtra() const
{
	return std::make_shared<FFogState>(FFogState{Component->FogDensity, Component->bEnableVolumetricFog});
}
void AExponentialHeightFog::StandInApplyExtra(const std::shared_ptr<const void>& Extra)
{
	if (const FFogState* State = Read<FFogState>(Extra))
	{
		Component->FogDensity = State->FogDensity;
		Component->bEnableVolumetricFog = State->bEnableVolumetricFog;
	}
}
FString AExponentialHeightFog::StandInDescribeExtra() const
{
	return FString::Printf(TEXT(" fog=%.9g/%d"), Component->FogDensity, Component->bEnableVolumetricFog ? 1 : 0);
}

AVolumetricCloud::AVolumetricCloud()
{
	Component = StandInAddComponent<UVolumetricCloudComponent>(TEXT("VolumetricCloudComponent"));
}

APostProcessVolume::APostProcessVolume()
{
	StandInAddComponent<USceneComponent>(TEXT("BrushComponent0"));
}
std::shared_ptr<const void> APostProcessVolume::StandInCaptureExtra() const
{
	return std::make_shared<FPostProcessState>(FPostProcessState{bUnbound != 0, Settings.bOverride_AutoExposureBias != 0, Settings.AutoExposureBias});
}
void APostProcessVolume::StandInApplyExtra(const std::shared_ptr<const void>& Extra)
{
	if (const FPostProcessState* State = Read<FPostProcessState>(Extra))
	{
		bUnbound = State->bUnbound;
		Settings.bOverride_AutoExposureBias = State->bOverrideExposureBias;
		Settings.AutoExposureBias = State->ExposureBias;
	}
}
FString APostProcessVolume::StandInDescribeExtra() const
{
	return FString::Printf(TEXT(" post=%d/%d/%.9g"), bUnbound ? 1 : 0, Settings.bOverride_AutoExposureBias ? 1 : 0, Settings.AutoExposureBias);
}
