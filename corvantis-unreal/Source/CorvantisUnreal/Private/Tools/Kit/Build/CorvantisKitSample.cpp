// build_kit_sample and clear_kit_sample: a small sample of a kit in the open level, to check and
// correct where its pieces go. The facade sample is in CorvantisKitSampleFacade.cpp; the room,
// station and nature samples are their builders' sample mode. build_with_kit sits between the two
// tools in the list.
#include "Tools/Kit/Build/CorvantisKitSample.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/Kit/Build/CorvantisForestBuilder.h"
#include "Tools/Kit/Build/CorvantisKitSampleFacade.h"
#include "Tools/Kit/Build/CorvantisRoomBuilder.h"
#include "Tools/Kit/Build/CorvantisScenePicture.h"
#include "Tools/Kit/Build/CorvantisStationBuilder.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "Tools/Kit/CorvantisKitTools.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Misc/Base64.h"
#include "ScopedTransaction.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
EKitSampleVariant GetSampleVariant(const FString& Purpose)
{
	const FKitPurposeRow* Row = FindKitPurposeRow(Purpose);
	return Row ? Row->Sample : EKitSampleVariant::Facade;
}

const TCHAR* GetSampleNext(EKitSampleVariant Variant)
{
	switch (Variant)
	{
		case EKitSampleVariant::Room:
			return TEXT(
				"Look at the picture: is the floor whole, the walls closed with a door, the furniture against the walls and not through them? Tell the user. They can move, delete or add pieces in the sample (Norwenthal/KitSample) and press Learn from the sample, or tell you; then learn_kit_layout { sample: true } learns it.");
		case EKitSampleVariant::Station:
			return TEXT(
				"Look at the picture: does the track run straight with the platforms beside it at the right height, pillars and canopies spaced like the kit's station, stairs at the ends? Tell the user. They can move, delete or add pieces in the sample (Norwenthal/KitSample) and press Learn from the sample, or tell you; then learn_kit_layout { sample: true } learns it.");
		case EKitSampleVariant::Nature:
			return TEXT(
				"Look at the picture: are the trees, bushes and rocks spread like a forest of this kit (not too dense, not a grid, bushes near the trees)? Tell the user. They can move, delete or add pieces in the sample (Norwenthal/KitSample) and press Learn from the sample, or tell you; then learn_kit_layout { sample: true } learns how they spread.");
		default:
			return TEXT(
				"Look at the picture: is every piece where it belongs (balconies under windows, doors inside their holes, lamps at the curb facing the road)? Tell the user what you see and what looks wrong. They can move, delete or add pieces in the sample (Outliner > Norwenthal/KitSample) and press Learn from the sample in the City panel, or tell you; then learn_kit_layout { sample: true } learns it, or set_kit_placement fixes one rule (anchor). Facade facing the wrong way: set_kit_placement { facade_front }.");
	}
}

const TCHAR* GetSamplePictureText(EKitSampleVariant Variant)
{
	switch (Variant)
	{
		case EKitSampleVariant::Room:
			return TEXT("Left: the room from three quarters (the ceiling may hide it: hide the ceiling to look). Right: closer.");
		case EKitSampleVariant::Station:
			return TEXT("Left: the stretch of station from three quarters. Right: the platform close up.");
		default:
			return TEXT("Left: the clearing from above at three quarters. Right: the ground close up.");
	}
}

FBox MeasureSampleBox(UWorld* World)
{
	FBox Box;
	for (AActor* Actor : FindActorsWithTag(World, CorvantisBuildTags::Sample))
	{
		Box += Actor->GetComponentsBoundingBox(/*bNonColliding=*/true, /*bIncludeFromChildActors=*/false);
	}
	return Box;
}

// From the point towards the editor camera, unit length; Fallback without a level viewport.
FVector GetDirectionToCamera(const FVector& From, const FVector& Fallback)
{
	FVector CameraLocation;
	FRotator CameraRotation;
	return GetLevelViewportView(CameraLocation, CameraRotation) ? (CameraLocation - From).GetSafeNormal() : Fallback;
}

// The room, station and nature samples: the builder in sample mode, inside one undo step that also
// removes the previous sample, but only once the builder has succeeded; a refusal cancels the step
// with the level untouched.
TSharedPtr<FJsonObject> BuildBuilderSample(TSharedPtr<FJsonObject>& OutResult, UWorld* World, const FKit& Kit, const FKitSampleOptions& Options,
	EKitSampleVariant Variant, FSamplePicture& OutPicture, FString& OutError)
{
	const TArray<AActor*> Earlier = FindActorsWithTag(World, CorvantisBuildTags::Sample);
	FVector View(-1.0, 0.0, 0.0);
	FVector NatureCentre = Options.bHasCenter ? Options.Center : FVector::ZeroVector;
	bool bViewFromBox = true;
	if (Variant == EKitSampleVariant::Nature)
	{
		FVector CameraLocation;
		FRotator CameraRotation;
		if (!Options.bHasCenter && GetLevelViewportView(CameraLocation, CameraRotation))
		{
			const FVector Ahead = CameraLocation + FlattenToGround(CameraRotation.Vector()) * 2500.0;
			NatureCentre = FVector(Ahead.X, Ahead.Y, TraceRoadGroundZ(World, Ahead.X, Ahead.Y, 0.0, Earlier));
		}
		View = GetDirectionToCamera(NatureCentre, View);
		bViewFromBox = false;
	}

	const FText Title = Variant == EKitSampleVariant::Room
		? LOCTEXT("KitSampleRoom", "Corvantis: kit sample")
		: (Variant == EKitSampleVariant::Station ? LOCTEXT("KitSampleStation", "Corvantis: kit sample") : LOCTEXT("KitSampleNature", "Corvantis: kit sample"));
	FScopedTransaction Transaction(Title);
	FCorvantisToolResult Built;
	if (Variant == EKitSampleVariant::Room)
	{
		FRoomBuildOptions Room;
		Room.RoomM = 6.0;
		Room.bReplace = false;
		Room.bSample = true;
		Room.bHasCenter = Options.bHasCenter;
		Room.Center = Options.Center;
		Room.Seed = 11;
		Built = BuildRooms(Kit, Room);
	}
	else if (Variant == EKitSampleVariant::Station)
	{
		FStationBuildOptions Station;
		Station.LengthM = 40.0;
		Station.bReplace = false;
		Station.bSample = true;
		Station.bHasCenter = Options.bHasCenter;
		Station.Center = Options.Center;
		Built = BuildStation(Kit, Station);
	}
	else
	{
		FForestBuildOptions Forest;
		Forest.Density = 1.0;
		Forest.SizeM = 20.0;
		Forest.bReplace = false;
		Forest.bSample = true;
		Forest.bHasCenter = true;
		Forest.Center = NatureCentre;
		Forest.Seed = 7;
		Built = BuildForest(Kit, Forest);
	}
	if (!Built.IsOk())
	{
		OutError = Built.GetMessage();
		Transaction.Cancel();
		OutResult = MakeShared<FJsonObject>();
		return OutResult;
	}
	OutResult = Built.CopyPayload();
	const int32 Replaced = DestroyActors(World, Earlier);
	NotifyBuildOutput();

	const FBox Box = MeasureSampleBox(World);
	if (bViewFromBox && Box.IsValid)
	{
		View = GetDirectionToCamera(Box.GetCenter(), View);
	}
	OutResult->SetStringField(TEXT("folder"), TEXT("Norwenthal/KitSample"));
	OutResult->SetNumberField(TEXT("replaced"), Replaced);
	OutResult->SetStringField(TEXT("placement"), DescribePlacementStatus(Kit));
	OutPicture.Box = Box;
	OutPicture.View = View;
	OutPicture.Text = GetSamplePictureText(Variant);
	return OutResult;
}

// A number argument clamped to Min..Max before it is rounded to a whole number, halves up; Default
// when it is not a finite number.
int32 ReadClampedCount(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key, int32 Min, int32 Max, int32 Default)
{
	double Value = 0.0;
	if (!Args->TryGetNumberField(Key, Value) || FMath::IsNaN(Value))
	{
		return Default;
	}
	return (int32)std::floor(FMath::Clamp(Value, (double)Min, (double)Max) + 0.5);
}

bool ReadFiniteNumber(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key, double& OutValue)
{
	return Args->TryGetNumberField(Key, OutValue) && FMath::IsFinite(OutValue);
}
} // namespace

void AddSamplePicture(const TSharedPtr<FJsonObject>& Result, UWorld* World, const FBox& Box, const FVector& ViewDirection, const TCHAR* PictureText)
{
	TArray64<uint8> Jpeg;
	if (!CaptureScenePicture(World, Box, ViewDirection, Jpeg))
	{
		return;
	}
	Result->SetStringField(TEXT("image_mime"), TEXT("image/jpeg"));
	Result->SetStringField(TEXT("image_base64"), FBase64::Encode(Jpeg.GetData(), (uint32)Jpeg.Num()));
	Result->SetStringField(TEXT("picture"), PictureText);
}

int32 ClearKitSample()
{
	UWorld* World = GetEditorWorld();
	const TArray<AActor*> Sample = FindActorsWithTag(World, CorvantisBuildTags::Sample);
	if (Sample.Num() == 0)
	{
		return 0;
	}
	FScopedTransaction Transaction(LOCTEXT("ClearKitSample", "Corvantis: remove the kit sample"));
	const int32 Removed = DestroyActors(World, Sample);
	NotifyBuildOutput();
	return Removed;
}

TSharedPtr<FJsonObject> BuildKitSample(TSharedPtr<FJsonObject>& OutResult, const FKit& Kit, const FKitSampleOptions& Options, FString& OutError)
{
	OutError.Empty();
	UWorld* World = GetEditorWorld();
	if (!World)
	{
		OutError = MakeNoEditorResult().GetMessage();
		OutResult = MakeShared<FJsonObject>();
		return OutResult;
	}
	const EKitSampleVariant Variant = GetSampleVariant(Options.Purpose);
	FSamplePicture Picture;
	if (Variant == EKitSampleVariant::Facade)
	{
		BuildFacadeSample(OutResult, World, Kit, Options, Picture, OutError);
	}
	else
	{
		BuildBuilderSample(OutResult, World, Kit, Options, Variant, Picture, OutError);
	}
	if (!OutError.IsEmpty())
	{
		return OutResult;
	}
	// The picture comes after the sample's undo step has closed, so that neither the captures nor the
	// frames pumped while the new meshes compile and stream belong to it.
	if (Options.bPicture && Picture.Text)
	{
		AddSamplePicture(OutResult, World, Picture.Box, Picture.View, Picture.Text);
	}
	OutResult->SetStringField(TEXT("next"), GetSampleNext(Variant));
	return OutResult;
}

FCorvantisToolResult HandleBuildKitSample(const TSharedPtr<FJsonObject>& InArgs)
{
	const TSharedPtr<FJsonObject> Args = InArgs.IsValid() ? InArgs : MakeShared<FJsonObject>();
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ResolveKitArgs(Args, Kit, Failure))
	{
		return Failure;
	}
	FKitSampleOptions Options;
	Options.Floors = ReadClampedCount(Args, TEXT("floors"), 1, 12, Options.Floors);
	Options.Modules = ReadClampedCount(Args, TEXT("modules"), 1, 16, Options.Modules);
	double X = 0.0, Y = 0.0, Z = 0.0;
	if (ReadFiniteNumber(Args, TEXT("x"), X) && ReadFiniteNumber(Args, TEXT("y"), Y))
	{
		Options.bHasCenter = true;
		Options.Center = FVector(X, Y, ReadFiniteNumber(Args, TEXT("z"), Z) ? Z : 0.0);
	}
	Options.bPicture = GetBoolArg(Args, TEXT("picture"), true);

	TSharedPtr<FJsonObject> Result;
	FString Error;
	BuildKitSample(Result, Kit, Options, Error);
	if (!Error.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::Failed, Error);
	}
	Result->SetStringField(TEXT("kit"), Kit.Name);
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleClearKitSample(const TSharedPtr<FJsonObject>& Args)
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("removed"), ClearKitSample());
	return MarkToolOk(Result);
}

void RegisterBuildKitSampleTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Sample;
	Sample.Add(TEXT("kit"), StringProp(TEXT("A saved kit profile name. Empty: the active kit.")));
	Sample.Add(TEXT("folder"), StringProp(TEXT("Or the kit's folder.")));
	Sample.Add(TEXT("floors"), NumberProp(TEXT("Storeys of the sample facade, 1 to 12. Default 4.")));
	Sample.Add(TEXT("modules"), NumberProp(TEXT("Modules along it, 1 to 16. Default 5.")));
	Sample.Add(TEXT("x"), NumberProp(TEXT("Where, cm. Default: in front of the editor's camera.")));
	Sample.Add(TEXT("y"), NumberProp(TEXT("Where, cm.")));
	Sample.Add(TEXT("z"), NumberProp(TEXT("Where, cm.")));
	Sample.Add(TEXT("picture"), BoolProp(TEXT("Return a picture of it. Default true.")));
	Sample.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Registry.Add({
		.Name = TEXT("build_kit_sample"),
		.Description = TEXT(
			"A small sample of the kit in the open level (Outliner folder Norwenthal/KitSample): one facade with ground, upper and top floors and roof trim (the pieces the grammar picks), a sidewalk with a corner, every placement rule on them and the street furniture, as plain actors the user can move, delete or add to. Returns a picture of it (two views) to check where each piece went. Replaces the previous sample. Then learn_kit_layout { sample: true } learns from it as the user left it."),
		.Properties = Sample,
		.bLongRunning = true,
		.Handler = &HandleBuildKitSample,
	});
}

void RegisterClearKitSampleTools(FCorvantisToolRegistry& Registry)
{
	Registry.Add({
		.Name = TEXT("clear_kit_sample"),
		.Description = TEXT("Removes the kit sample (Norwenthal/KitSample) from the open level, in one undo step."),
		.Hint = ECorvantisToolHint::Destructive,
		.bLongRunning = true,
		.Handler = &HandleClearKitSample,
	});
}

#undef LOCTEXT_NAMESPACE
