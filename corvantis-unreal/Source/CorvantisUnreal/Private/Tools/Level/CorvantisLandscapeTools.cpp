// Creating a Landscape and giving a Landscape its material.
#include "Tools/Level/CorvantisLandscapeTools.h"

#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Landscape.h"
#include "LandscapeInfo.h"
#include "Materials/MaterialInterface.h"
#include "ScopedTransaction.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Level/CorvantisHeightSources.h"
#include "Tools/Level/CorvantisTerrainResolve.h"
#include "UObject/UnrealType.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
constexpr int32 MaxQuadsPerSide = 8160;

struct FLayoutCandidate
{
	int32 QuadsPerSection;
	int32 Sections;
};
constexpr FLayoutCandidate LayoutCandidates[] = {{63, 1}, {63, 2}, {127, 1}, {127, 2}, {255, 1}, {255, 2}};

bool HasArg(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key)
{
	return Args.IsValid() && Args->HasField(Key);
}

// The explicit layout of "components", "components_x", "components_y" and the section settings.
bool ReadExplicitLayout(const TSharedPtr<FJsonObject>& Args, FLandscapeLayout& OutLayout, FString& OutError)
{
	const int32 Components = GetIntArg(Args, TEXT("components"), 8);
	OutLayout.ComponentsX = GetIntArg(Args, TEXT("components_x"), Components);
	OutLayout.ComponentsY = GetIntArg(Args, TEXT("components_y"), Components);
	OutLayout.QuadsPerSection = GetIntArg(Args, TEXT("quads_per_section"), 63);
	OutLayout.SectionsPerComponent = GetIntArg(Args, TEXT("sections_per_component"), 1);
	if (OutLayout.ComponentsX < 1 || OutLayout.ComponentsX > 32 || OutLayout.ComponentsY < 1 || OutLayout.ComponentsY > 32)
	{
		OutError = TEXT("components must be between 1 and 32 per side.");
		return false;
	}
	const int32 Q = OutLayout.QuadsPerSection;
	if (Q != 7 && Q != 15 && Q != 31 && Q != 63 && Q != 127 && Q != 255)
	{
		OutError = TEXT("quads_per_section must be 7, 15, 31, 63, 127 or 255.");
		return false;
	}
	if (OutLayout.SectionsPerComponent != 1 && OutLayout.SectionsPerComponent != 2)
	{
		OutError = TEXT("sections_per_component must be 1 or 2.");
		return false;
	}
	return true;
}

// The layout nearest to the wanted size: the fewest components per side (8, then 16, then 32) that
// the candidates reach. False with the code and message when the size cannot be built.
bool ChooseLayoutFromSize(double SizeXM, double SizeYM, double QuadSizeCm, FLandscapeLayout& OutLayout, FString& OutCode, FString& OutError)
{
	if (!(SizeXM > 0.0) || !(SizeYM > 0.0))
	{
		OutCode = CorvantisToolCode::BadArgs;
		OutError = TEXT("size_m must be above 0 (metres per side).");
		return false;
	}
	// Compared as doubles: a size of 1e300 (or infinity) must not reach an integer conversion.
	const double WantedX = FMath::Max(1.0, std::floor(SizeXM * 100.0 / QuadSizeCm + 0.5));
	const double WantedY = FMath::Max(1.0, std::floor(SizeYM * 100.0 / QuadSizeCm + 0.5));
	if (!(WantedX <= MaxQuadsPerSide) || !(WantedY <= MaxQuadsPerSide))
	{
		OutCode = CorvantisToolCode::TooLarge;
		OutError = FString::Printf(TEXT("At most %d quads per side (%.0f m at quad_size_cm %.0f). Use a smaller size_m or a larger quad_size_cm."),
			MaxQuadsPerSide,
			MaxQuadsPerSide * QuadSizeCm / 100.0,
			QuadSizeCm);
		return false;
	}
	for (const int32 Limit : {8, 16, 32})
	{
		for (const FLayoutCandidate& Candidate : LayoutCandidates)
		{
			const double PerComponent = Candidate.QuadsPerSection * Candidate.Sections;
			const int32 CountX = FMath::Max(1, (int32)std::floor(WantedX / PerComponent + 0.5));
			const int32 CountY = FMath::Max(1, (int32)std::floor(WantedY / PerComponent + 0.5));
			if (CountX <= Limit && CountY <= Limit)
			{
				OutLayout = FLandscapeLayout{Candidate.QuadsPerSection, Candidate.Sections, CountX, CountY};
				return true;
			}
		}
	}
	// Unreachable below the quad limit (255 x 2 x 32 quads is more than it); kept as a refusal.
	OutCode = CorvantisToolCode::TooLarge;
	OutError = FString::Printf(TEXT("At most %d quads per side (%.0f m at quad_size_cm %.0f). Use a smaller size_m or a larger quad_size_cm."),
		MaxQuadsPerSide,
		MaxQuadsPerSide * QuadSizeCm / 100.0,
		QuadSizeCm);
	return false;
}
} // namespace

FCorvantisToolResult HandleCreateLandscape(const TSharedPtr<FJsonObject>& Arguments)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const double QuadSizeCm = GetNumberArg(Arguments, TEXT("quad_size_cm"), 100.0);
	if (!(QuadSizeCm >= 10.0 && QuadSizeCm <= 1000.0))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("quad_size_cm must be between 10 and 1000 (default 100 = 1 m per quad)."));
	}
	double X = 0.0, Y = 0.0, Z = 0.0;
	FString Error;
	if (!ReadFiniteNumberArg(Arguments, TEXT("x"), 0.0, X, Error) || !ReadFiniteNumberArg(Arguments, TEXT("y"), 0.0, Y, Error) ||
		!ReadFiniteNumberArg(Arguments, TEXT("z"), 0.0, Z, Error))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, Error);
	}
	// A finite centre past the world's bounds makes a landscape no level holds, and bounds no JSON prints.
	if (!IsInsideWorld(FVector(X, Y, Z)))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, OutsideWorldError(TEXT("x, y and z"), TEXT("the landscape")));
	}
	const FString Folder = GetStringArg(Arguments, TEXT("folder"));
	if (!FitsInAName(Folder))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TooLongForANameError(TEXT("folder")));
	}
	FHeightSpec Spec;
	if (!ParseHeightSpec(Arguments, Spec, Error))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, Error);
	}
	const bool bNoise = Spec.Mode.Equals(TEXT("noise"), ESearchCase::CaseSensitive);
	const bool bHeightmap = Spec.Mode.Equals(TEXT("heightmap"), ESearchCase::CaseSensitive);
	FHeightmapSamples FileSamples;
	int32 FileWidth = 0, FileHeight = 0;
	FString ResolvedPath;
	if (bHeightmap && !LoadHeightmapFile(Spec.Path, FileSamples, FileWidth, FileHeight, ResolvedPath, Error))
	{
		return MakeToolError(CorvantisToolCode::BadHeightmap, Error);
	}

	FLandscapeLayout Layout;
	if (HasArg(Arguments, TEXT("components")) || HasArg(Arguments, TEXT("components_x")) || HasArg(Arguments, TEXT("components_y")))
	{
		if (!ReadExplicitLayout(Arguments, Layout, Error))
		{
			return MakeToolError(CorvantisToolCode::BadArgs, Error);
		}
	}
	else
	{
		const double DefaultSize = bHeightmap ? (FMath::Max(FileWidth, FileHeight) - 1) * QuadSizeCm / 100.0 : 504.0;
		const double SizeM = GetNumberArg(Arguments, TEXT("size_m"), DefaultSize);
		FString Code;
		if (!ChooseLayoutFromSize(
				GetNumberArg(Arguments, TEXT("size_x_m"), SizeM), GetNumberArg(Arguments, TEXT("size_y_m"), SizeM), QuadSizeCm, Layout, Code, Error))
		{
			return MakeToolError(Code, Error);
		}
	}

	TArray<uint16> Samples;
	double ZScale = 100.0;
	if (bNoise)
	{
		ZScale = FMath::Max(100.0, std::ceil(Spec.AmplitudeCm * 128.0 / 32000.0));
		MakeNoiseHeights(Layout, QuadSizeCm, Spec, ZScale, Samples);
	}
	else if (bHeightmap)
	{
		ZScale = Spec.HeightRangeCm / 512.0;
		ResampleHeights(FileSamples, FileWidth, FileHeight, Layout.VerticesX(), Layout.VerticesY(), Samples);
		FileSamples.Bytes.Empty();
	}
	else
	{
		Samples.SetNum(Layout.VerticesX() * Layout.VerticesY());
		for (uint16& Sample : Samples)
		{
			Sample = 32768;
		}
	}
	uint16 Lowest = 65535, Highest = 0;
	for (const uint16 Sample : Samples)
	{
		Lowest = FMath::Min(Lowest, Sample);
		Highest = FMath::Max(Highest, Sample);
	}

	const FString MaterialArg = GetStringArg(Arguments, TEXT("material"));
	UMaterialInterface* Material = nullptr;
	FString MaterialPath;
	if (!MaterialArg.IsEmpty())
	{
		Material = ResolveAssetByPathOrName<UMaterialInterface>(MaterialArg, TEXT("material"), MaterialPath, Error);
		if (!Material)
		{
			return MakeToolError(CorvantisToolCode::NotFound, Error);
		}
	}

	const double SizeXCm = (double)Layout.QuadsX() * QuadSizeCm;
	const double SizeYCm = (double)Layout.QuadsY() * QuadSizeCm;
	const double X0 = X - SizeXCm / 2.0;
	const double Y0 = Y - SizeYCm / 2.0;
	const double ActorZ = Z - ((double)Lowest - 32768.0) * ZScale / 128.0;
	const double ReliefCm = ((double)Highest - (double)Lowest) * ZScale / 128.0;

	FScopedTransaction Transaction(LOCTEXT("CreateLandscape", "Corvantis Create Landscape"));
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	ALandscape* Landscape = World->SpawnActor<ALandscape>(FVector(X0, Y0, ActorZ), FRotator(0.0, 0.0, 0.0), Params);
	if (!Landscape)
	{
		// Nothing was made before the spawn, so dropping the record leaves the level as it was.
		Transaction.Cancel();
		return MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("Could not spawn a Landscape actor."));
	}
	Landscape->SetActorScale3D(FVector(QuadSizeCm, QuadSizeCm, ZScale));

	bool bMaterialApplied = false;
	if (Material)
	{
		if (FObjectPropertyBase* Property = FindLandscapeMaterialProperty())
		{
			Property->SetObjectPropertyValue_InContainer(Landscape, Material);
			bMaterialApplied = true;
		}
	}

	TMap<FGuid, TArray<uint16>> HeightData;
	HeightData.Add(FGuid(), MoveTemp(Samples));
	// The engine looks up the default layer list with an asserting find, so it must be there, empty.
	TMap<FGuid, TArray<FLandscapeImportLayerInfo>> NoLayers;
	NoLayers.Add(FGuid(), {});
	Landscape->Import(FGuid::NewGuid(),
		0,
		0,
		Layout.QuadsX(),
		Layout.QuadsY(),
		Layout.SectionsPerComponent,
		Layout.QuadsPerSection,
		HeightData,
		nullptr,
		NoLayers,
		ELandscapeImportAlphamapType::Additive);
	HeightData.Empty();
	if (ULandscapeInfo* Info = Landscape->GetLandscapeInfo())
	{
		Info->UpdateLayerInfoMap(Landscape);
	}

	const FString LabelArg = GetStringArg(Arguments, TEXT("label"));
	Landscape->SetActorLabel(LabelArg.IsEmpty() ? FString(TEXT("Landscape")) : LabelArg, /*bMarkDirty=*/true);
	if (!Folder.IsEmpty())
	{
		Landscape->SetFolderPath(FName(*Folder));
	}
	Landscape->PostEditChange();
	GEditor->SelectNone(false, true);
	GEditor->SelectActor(Landscape, true, false, /*bSelectEvenIfHidden=*/true);
	GEditor->RedrawLevelEditingViewports();

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("label"), Landscape->GetActorLabel());
	Result->SetObjectField(TEXT("landscape"), LandscapeToJson(World, Landscape));
	Result->SetObjectField(TEXT("bounds"), BoundsToJson(FBox(FVector(X0, Y0, Z), FVector(X0 + SizeXCm, Y0 + SizeYCm, Z + ReliefCm))));
	Result->SetNumberField(TEXT("size_x_m"), SizeXCm / 100.0);
	Result->SetNumberField(TEXT("size_y_m"), SizeYCm / 100.0);
	TSharedPtr<FJsonObject> Resolution = MakeShared<FJsonObject>();
	Resolution->SetNumberField(TEXT("components_x"), Layout.ComponentsX);
	Resolution->SetNumberField(TEXT("components_y"), Layout.ComponentsY);
	Resolution->SetNumberField(TEXT("quads_per_section"), Layout.QuadsPerSection);
	Resolution->SetNumberField(TEXT("sections_per_component"), Layout.SectionsPerComponent);
	Resolution->SetNumberField(TEXT("vertices_x"), Layout.VerticesX());
	Resolution->SetNumberField(TEXT("vertices_y"), Layout.VerticesY());
	Resolution->SetNumberField(TEXT("quad_size_cm"), QuadSizeCm);
	Result->SetObjectField(TEXT("resolution"), Resolution);
	TSharedPtr<FJsonObject> Height = MakeShared<FJsonObject>();
	Height->SetStringField(TEXT("mode"), Spec.Mode);
	Height->SetNumberField(TEXT("z_scale"), ZScale);
	Height->SetNumberField(TEXT("relief_cm"), ReliefCm);
	if (bNoise)
	{
		Height->SetNumberField(TEXT("amplitude_cm"), Spec.AmplitudeCm);
		Height->SetNumberField(TEXT("frequency"), Spec.Frequency);
		Height->SetNumberField(TEXT("octaves"), Spec.Octaves);
		Height->SetNumberField(TEXT("seed"), Spec.Seed);
	}
	else if (bHeightmap)
	{
		Height->SetStringField(TEXT("path"), ResolvedPath);
		Height->SetNumberField(TEXT("file_width"), FileWidth);
		Height->SetNumberField(TEXT("file_height"), FileHeight);
	}
	Result->SetObjectField(TEXT("height"), Height);
	Result->SetStringField(TEXT("material"), bMaterialApplied ? Material->GetPathName() : FString());
	Result->SetBoolField(TEXT("material_applied"), bMaterialApplied);
	if (Material && !bMaterialApplied)
	{
		return FCorvantisToolResult::Partial(Result, {}, TEXT("The landscape was created but its material could not be set; call set_landscape_material."));
	}
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleSetLandscapeMaterial(const TSharedPtr<FJsonObject>& Arguments)
{
	FCorvantisToolResult Refusal;
	UWorld* World = RequireEditorWorld(Refusal);
	if (!World)
	{
		return Refusal;
	}
	const FString MaterialArg = GetStringArg(Arguments, TEXT("material"));
	FString MaterialPath, Error;
	UMaterialInterface* Material = ResolveAssetByPathOrName<UMaterialInterface>(MaterialArg, TEXT("material"), MaterialPath, Error);
	if (!Material)
	{
		return MakeToolError(MaterialArg.IsEmpty() ? CorvantisToolCode::BadArgs : CorvantisToolCode::NotFound, Error);
	}
	FString Code, Message;
	ALandscapeProxy* Proxy = ResolveLandscape(World, GetStringArg(Arguments, TEXT("landscape")), Code, Message);
	if (!Proxy)
	{
		return MakeToolError(Code, Message);
	}
	// A streaming proxy stands for its whole Landscape.
	ALandscapeProxy* Target = Proxy->GetLandscapeActor() ? static_cast<ALandscapeProxy*>(Proxy->GetLandscapeActor()) : Proxy;
	UMaterialInterface* Previous = Target->GetLandscapeMaterial();
	const FString PreviousPath = Previous ? Previous->GetPathName() : FString();

	FScopedTransaction Transaction(LOCTEXT("SetLandscapeMaterial", "Corvantis Set Landscape Material"));
	FObjectPropertyBase* Property = FindLandscapeMaterialProperty();
	if (!Property)
	{
		Transaction.Cancel();
		return MakeToolError(CorvantisToolCode::Unsupported, TEXT("This engine version has no LandscapeMaterial property to set; use execute_python."));
	}
	Target->Modify();
	Target->PreEditChange(Property);
	Property->SetObjectPropertyValue_InContainer(Target, Material);
	FPropertyChangedEvent Event(Property, EPropertyChangeType::ValueSet);
	Target->PostEditChangeProperty(Event);
	GEditor->RedrawLevelEditingViewports();

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("label"), Target->GetActorLabel());
	Result->SetObjectField(TEXT("landscape"), LandscapeToJson(World, Target));
	Result->SetStringField(TEXT("material"), Material->GetPathName());
	Result->SetStringField(TEXT("previous_material"), PreviousPath);
	return MarkToolOk(Result);
}

#undef LOCTEXT_NAMESPACE
