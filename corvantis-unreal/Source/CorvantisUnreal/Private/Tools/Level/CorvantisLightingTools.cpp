// Outdoor lighting in one call: the atmosphere lighting actors, found again or spawned once.
#include "Tools/Level/CorvantisLightingTools.h"

#include "Components/DirectionalLightComponent.h"
#include "Components/ExponentialHeightFogComponent.h"
#include "Components/SkyAtmosphereComponent.h"
#include "Components/SkyLightComponent.h"
#include "Components/VolumetricCloudComponent.h"
#include "Editor.h"
#include "Engine/DirectionalLight.h"
#include "Engine/ExponentialHeightFog.h"
#include "Engine/PostProcessVolume.h"
#include "Engine/SkyLight.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "ScopedTransaction.h"
#include "Tools/CorvantisToolArgs.h"

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
// The class name a record gives, also for an actor of a subclass.
template <typename T>
const TCHAR* LightClassName();
template <>
const TCHAR* LightClassName<ADirectionalLight>()
{
	return TEXT("DirectionalLight");
}
template <>
const TCHAR* LightClassName<ASkyAtmosphere>()
{
	return TEXT("SkyAtmosphere");
}
template <>
const TCHAR* LightClassName<ASkyLight>()
{
	return TEXT("SkyLight");
}
template <>
const TCHAR* LightClassName<AExponentialHeightFog>()
{
	return TEXT("ExponentialHeightFog");
}
template <>
const TCHAR* LightClassName<AVolumetricCloud>()
{
	return TEXT("VolumetricCloud");
}
template <>
const TCHAR* LightClassName<APostProcessVolume>()
{
	return TEXT("PostProcessVolume");
}

void AddRecord(TArray<TSharedPtr<FJsonValue>>& Actors, const AActor* Actor, const TCHAR* ClassName, bool bCreated)
{
	TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
	Record->SetStringField(TEXT("label"), Actor->GetActorLabel());
	Record->SetStringField(TEXT("class"), ClassName);
	Record->SetBoolField(TEXT("created"), bCreated);
	Actors.Add(MakeShared<FJsonValueObject>(Record));
}

// A member the Json module can read as a finite number, else Default. The tool refuses none of its
// arguments, and a number beyond the double range would turn the sun's rotation into NaN.
double NumberOr(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key, double Default)
{
	double Value = Default;
	return Args->TryGetNumberField(Key, Value) && FMath::IsFinite(Value) ? Value : Default;
}
bool BoolOr(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key, bool Default)
{
	bool Value = Default;
	return Args->TryGetBoolField(Key, Value) ? Value : Default;
}
} // namespace

FLightingPreset GetLightingPreset(const FString& TimeOfDay)
{
	if (TimeOfDay.Equals(TEXT("morning"), ESearchCase::IgnoreCase))
	{
		return FLightingPreset{-18.0, 7.0, 5200.0, 1.0};
	}
	if (TimeOfDay.Equals(TEXT("sunset"), ESearchCase::IgnoreCase))
	{
		return FLightingPreset{-5.0, 4.0, 3400.0, 0.8};
	}
	if (TimeOfDay.Equals(TEXT("night"), ESearchCase::IgnoreCase))
	{
		return FLightingPreset{-40.0, 0.15, 9500.0, 0.25};
	}
	return FLightingPreset{-55.0, 10.0, 6200.0, 1.0};
}

template <typename T>
T* FindOrSpawnLightActor(UWorld* World, const FString& Label, const FString& Folder, TArray<TSharedPtr<FJsonValue>>& Actors)
{
	for (TActorIterator<T> It(World); It; ++It)
	{
		T* Found = *It;
		Found->Modify();
		AddRecord(Actors, Found, LightClassName<T>(), false);
		return Found;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	T* Spawned = World->SpawnActor<T>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
	if (!Spawned)
	{
		return nullptr;
	}
	Spawned->SetActorLabel(Label);
	if (!Folder.IsEmpty())
	{
		Spawned->SetFolderPath(FName(Folder));
	}
	AddRecord(Actors, Spawned, LightClassName<T>(), true);
	return Spawned;
}

template ADirectionalLight* FindOrSpawnLightActor<ADirectionalLight>(UWorld*, const FString&, const FString&, TArray<TSharedPtr<FJsonValue>>&);
template ASkyAtmosphere* FindOrSpawnLightActor<ASkyAtmosphere>(UWorld*, const FString&, const FString&, TArray<TSharedPtr<FJsonValue>>&);
template ASkyLight* FindOrSpawnLightActor<ASkyLight>(UWorld*, const FString&, const FString&, TArray<TSharedPtr<FJsonValue>>&);
template AExponentialHeightFog* FindOrSpawnLightActor<AExponentialHeightFog>(UWorld*, const FString&, const FString&, TArray<TSharedPtr<FJsonValue>>&);
template AVolumetricCloud* FindOrSpawnLightActor<AVolumetricCloud>(UWorld*, const FString&, const FString&, TArray<TSharedPtr<FJsonValue>>&);
template APostProcessVolume* FindOrSpawnLightActor<APostProcessVolume>(UWorld*, const FString&, const FString&, TArray<TSharedPtr<FJsonValue>>&);

FCorvantisToolResult HandleSetupLighting(const TSharedPtr<FJsonObject>& Arguments)
{
	const TSharedPtr<FJsonObject> Args = Arguments.IsValid() ? Arguments : MakeShared<FJsonObject>();
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}

	const FString TimeOfDay = GetStringArg(Args, TEXT("time_of_day"));
	const FLightingPreset Preset = GetLightingPreset(TimeOfDay);
	double Pitch = NumberOr(Args, TEXT("sun_pitch"), Preset.SunPitch);
	if (Pitch > 0.0)
	{
		Pitch = -Pitch;
	}
	Pitch = FMath::Clamp(Pitch, -90.0, 0.0);
	const double Yaw = NumberOr(Args, TEXT("sun_yaw"), 35.0);
	const double Lux = FMath::Clamp(NumberOr(Args, TEXT("sun_intensity"), Preset.SunIntensityLux), 0.0, 150.0);
	const double Kelvin = FMath::Clamp(NumberOr(Args, TEXT("sun_temperature"), Preset.SunTemperatureK), 1700.0, 12000.0);
	const double Sky = FMath::Clamp(NumberOr(Args, TEXT("sky_intensity"), Preset.SkyIntensity), 0.0, 10.0);
	const bool bFog = BoolOr(Args, TEXT("fog"), true);
	const double FogDensity = FMath::Clamp(NumberOr(Args, TEXT("fog_density"), 0.02), 0.0, 1.0);
	const bool bVolumetricFog = BoolOr(Args, TEXT("volumetric_fog"), true);
	const bool bClouds = BoolOr(Args, TEXT("clouds"), true);
	const bool bPostProcess = BoolOr(Args, TEXT("post_process"), false);
	const double ExposureBias = NumberOr(Args, TEXT("exposure_bias"), 0.0);
	FString Folder = GetStringArg(Args, TEXT("folder"));
	if (Folder.IsEmpty())
	{
		Folder = TEXT("Lighting");
	}
	if (!FitsInAName(Folder))
	{
		// The folder becomes a name, and the engine stops on an over-long one.
		return MakeToolError(CorvantisToolCode::BadArgs, TooLongForANameError(TEXT("folder")));
	}

	FScopedTransaction Transaction(LOCTEXT("SetupLighting", "Corvantis Setup Lighting"));
	TArray<TSharedPtr<FJsonValue>> Actors;

	ADirectionalLight* Sun = FindOrSpawnLightActor<ADirectionalLight>(World, TEXT("Sun"), Folder, Actors);
	if (!Sun)
	{
		Transaction.Cancel();
		return MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("Could not create the sun (DirectionalLight)."));
	}
	Sun->SetActorRotation(FRotator(Pitch, Yaw, 0.0));
	if (UDirectionalLightComponent* SunLight = Cast<UDirectionalLightComponent>(Sun->GetLightComponent()))
	{
		SunLight->Modify();
		SunLight->SetMobility(EComponentMobility::Movable);
		SunLight->SetIntensity((float)Lux);
		SunLight->SetUseTemperature(true);
		SunLight->SetTemperature((float)Kelvin);
		SunLight->SetAtmosphereSunLight(true);
	}
	Sun->PostEditChange();

	if (ASkyAtmosphere* Atmosphere = FindOrSpawnLightActor<ASkyAtmosphere>(World, TEXT("SkyAtmosphere"), Folder, Actors))
	{
		Atmosphere->PostEditChange();
	}

	if (ASkyLight* SkyLight = FindOrSpawnLightActor<ASkyLight>(World, TEXT("SkyLight"), Folder, Actors))
	{
		if (USkyLightComponent* Component = SkyLight->GetLightComponent())
		{
			Component->Modify();
			Component->SetMobility(EComponentMobility::Movable);
			Component->SetRealTimeCapture(true);
			Component->SetIntensity((float)Sky);
			Component->RecaptureSky();
		}
		SkyLight->PostEditChange();
	}

	if (bFog)
	{
		if (AExponentialHeightFog* Fog = FindOrSpawnLightActor<AExponentialHeightFog>(World, TEXT("HeightFog"), Folder, Actors))
		{
			if (UExponentialHeightFogComponent* Component = Fog->GetComponent())
			{
				Component->Modify();
				Component->SetFogDensity((float)FogDensity);
				Component->SetVolumetricFog(bVolumetricFog);
			}
			Fog->PostEditChange();
		}
	}

	if (bClouds)
	{
		if (AVolumetricCloud* Clouds = FindOrSpawnLightActor<AVolumetricCloud>(World, TEXT("VolumetricCloud"), Folder, Actors))
		{
			Clouds->PostEditChange();
		}
	}

	if (bPostProcess)
	{
		if (APostProcessVolume* Volume = FindOrSpawnLightActor<APostProcessVolume>(World, TEXT("PostProcess"), Folder, Actors))
		{
			Volume->bUnbound = true;
			Volume->Settings.bOverride_AutoExposureBias = true;
			Volume->Settings.AutoExposureBias = (float)FMath::Clamp(ExposureBias, -15.0, 15.0);
			Volume->PostEditChange();
		}
	}

	if (GEditor)
	{
		GEditor->RedrawLevelEditingViewports();
	}
	TSharedPtr<FJsonObject> Payload = MakeShared<FJsonObject>();
	Payload->SetStringField(TEXT("time_of_day"), TimeOfDay.IsEmpty() ? FString(TEXT("noon")) : TimeOfDay.ToLower());
	TSharedPtr<FJsonObject> SunJson = MakeShared<FJsonObject>();
	SunJson->SetNumberField(TEXT("pitch"), Pitch);
	SunJson->SetNumberField(TEXT("yaw"), Yaw);
	SunJson->SetNumberField(TEXT("intensity_lux"), Lux);
	SunJson->SetNumberField(TEXT("temperature_k"), Kelvin);
	Payload->SetObjectField(TEXT("sun"), SunJson);
	Payload->SetNumberField(TEXT("fog_density"), bFog ? FogDensity : 0.0);
	Payload->SetArrayField(TEXT("actors"), Actors);
	return MarkToolOk(Payload);
}

#undef LOCTEXT_NAMESPACE
