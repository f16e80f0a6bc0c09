// Reading a district request and counting what it makes, shared by the preview and the build.
#include "Tools/City/CorvantisDistrictPlan.h"

#include "Dom/JsonValue.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Level/CorvantisActorIndex.h"

#include <cmath>

namespace
{
const TCHAR* const DefaultDistrictMesh = TEXT("/Engine/BasicShapes/Cube.Cube");
// The longest of the sub-folders the district's actors go to under its folder.
const TCHAR* const LongestDistrictSubFolder = TEXT("/Buildings");

// The refusal for the first material path too long to be a name once completed; empty when all fit.
FString FindTooLongDistrictMaterial(const TSharedPtr<FJsonObject>& Arguments)
{
	for (const TCHAR* Key : {TEXT("material_building"), TEXT("material_road"), TEXT("material_prop")})
	{
		const FString Given = GetStringArg(Arguments, Key);
		if (!Given.IsEmpty() && !FitsInAName(NormalizeAssetPath(Given)))
		{
			return TooLongAsAPathError(Key, Given);
		}
	}
	return FString();
}

// Floors are clamped while still a number, so that 1e300 means the tallest building rather than
// whatever the cast to int32 makes of it.
int32 ReadDistrictFloors(const TSharedPtr<FJsonObject>& Arguments, const TCHAR* Key, double Default)
{
	const double Value = GetNumberArg(Arguments, Key, Default);
	return FMath::IsNaN(Value) ? (int32)Default : (int32)FMath::Clamp(Value, 1.0, 80.0);
}

bool ReadDistrictBlocks(const TSharedPtr<FJsonObject>& Arguments, const TCHAR* Key, int32& OutBlocks)
{
	const double Value = GetNumberArg(Arguments, Key, 0.0);
	if (!(Value >= 1.0 && Value <= 40.0))
	{
		return false;
	}
	OutBlocks = (int32)Value;
	return true;
}

TArray<FDistrictProp> ReadDistrictProps(const TSharedPtr<FJsonObject>& Arguments)
{
	TArray<FDistrictProp> Props;
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	if (!Arguments->TryGetArrayField(TEXT("props"), Entries) || !Entries)
	{
		return Props;
	}
	for (const TSharedPtr<FJsonValue>& Entry : *Entries)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (!Entry.IsValid() || !Entry->TryGetObject(Object) || !Object)
		{
			continue;
		}
		FDistrictProp Prop;
		Prop.Asset = GetStringArg(*Object, TEXT("asset"));
		if (Prop.Asset.IsEmpty())
		{
			continue;
		}
		Prop.SpacingCm = FMath::Clamp(GetNumberArg(*Object, TEXT("spacing_cm"), 800.0), 50.0, 100000.0);
		Prop.ScaleMin = GetNumberArg(*Object, TEXT("scale_min"), 0.8);
		if (!(Prop.ScaleMin > 0.0))
		{
			Prop.ScaleMin = 0.8;
		}
		Prop.ScaleMax = GetNumberArg(*Object, TEXT("scale_max"), 1.2);
		// A scale at or below zero turns a prop inside out, and one past float's range makes its
		// instances and height infinite, which no later listing can write out.
		Prop.ScaleMin = FMath::Clamp(Prop.ScaleMin, 0.01, 100.0);
		Prop.ScaleMax = FMath::Clamp(Prop.ScaleMax, 0.01, 100.0);
		if (Prop.ScaleMax < Prop.ScaleMin)
		{
			Swap(Prop.ScaleMin, Prop.ScaleMax);
		}
		Props.Add(Prop);
	}
	return Props;
}
} // namespace

FDistrictPlan ReadDistrictPlan(const TSharedPtr<FJsonObject>& Arguments)
{
	FDistrictPlan Plan;
	if (!Arguments.IsValid())
	{
		Plan.Error = TEXT("arguments are required");
		return Plan;
	}
	if (!Arguments->HasTypedField<EJson::Number>(TEXT("blocks_x")) || !Arguments->HasTypedField<EJson::Number>(TEXT("blocks_y")))
	{
		Plan.Error = TEXT("blocks_x and blocks_y are required");
		return Plan;
	}
	if (!ReadDistrictBlocks(Arguments, TEXT("blocks_x"), Plan.BlocksX) || !ReadDistrictBlocks(Arguments, TEXT("blocks_y"), Plan.BlocksY))
	{
		Plan.Error = TEXT("blocks_x and blocks_y must be between 1 and 40");
		return Plan;
	}
	Plan.LotCm = FMath::Clamp(GetNumberArg(Arguments, TEXT("lot_cm"), 4000.0), 200.0, 50000.0);
	Plan.StreetCm = FMath::Clamp(GetNumberArg(Arguments, TEXT("street_cm"), 1200.0), 100.0, 20000.0);
	Plan.SidewalkCm = FMath::Clamp(GetNumberArg(Arguments, TEXT("sidewalk_cm"), 200.0), 0.0, 0.45 * Plan.StreetCm);
	Plan.X = GetNumberArg(Arguments, TEXT("x"), 0.0);
	Plan.Y = GetNumberArg(Arguments, TEXT("y"), 0.0);
	// Clamped while still a number: a seed past the int32 range would otherwise truncate to anything.
	Plan.Seed = SaturatingTruncToInt32(GetNumberArg(Arguments, TEXT("seed"), 1.0));
	const FString Folder = GetStringArg(Arguments, TEXT("folder"));
	if (!Folder.IsEmpty())
	{
		Plan.Folder = Folder;
	}
	Plan.bGround = GetBoolArg(Arguments, TEXT("ground"), true);
	Plan.bReplace = GetBoolArg(Arguments, TEXT("replace"), false);
	Plan.bLights = GetBoolArg(Arguments, TEXT("lights"), true);
	Plan.LightHeightCm = FMath::Clamp(GetNumberArg(Arguments, TEXT("light_height_cm"), 800.0), 100.0, 50000.0);
	Plan.FloorCm = FMath::Clamp(GetNumberArg(Arguments, TEXT("floor_cm"), 300.0), 50.0, 2000.0);
	Plan.FloorsMin = ReadDistrictFloors(Arguments, TEXT("floors_min"), 2.0);
	Plan.FloorsMax = FMath::Max(Plan.FloorsMin, ReadDistrictFloors(Arguments, TEXT("floors_max"), 6.0));
	const FString Building = GetStringArg(Arguments, TEXT("building"));
	if (!Building.IsEmpty())
	{
		Plan.Buildings.Add(Building);
	}
	Plan.Buildings.Append(GetStringArrayArg(Arguments, TEXT("buildings")));
	if (Plan.Buildings.Num() == 0)
	{
		Plan.Buildings.Add(DefaultDistrictMesh);
	}
	Plan.Road = GetStringArg(Arguments, TEXT("road"));
	if (Plan.Road.IsEmpty())
	{
		Plan.Road = DefaultDistrictMesh;
	}
	Plan.MaterialBuilding = GetStringArg(Arguments, TEXT("material_building"));
	Plan.MaterialRoad = GetStringArg(Arguments, TEXT("material_road"));
	Plan.MaterialProp = GetStringArg(Arguments, TEXT("material_prop"));
	Plan.Props = ReadDistrictProps(Arguments);
	// The folder and its sub-folders become Outliner paths and the materials object paths, and the
	// engine stops on names that long.
	if (!FitsInAName(Plan.Folder + LongestDistrictSubFolder))
	{
		Plan.Error = TooLongForError(TEXT("folder"),
			MaxNameChars - FString(LongestDistrictSubFolder).Len(),
			FString::Printf(TEXT(": the district's sub-folders (%s the longest) go under it"), LongestDistrictSubFolder));
	}
	else if (const FString TooLong = FindTooLongDistrictMaterial(Arguments); !TooLong.IsEmpty())
	{
		Plan.Error = TooLong;
	}
	else if (!IsInsideWorld(FVector(Plan.X, Plan.Y, 0.0)) || !IsInsideWorld(FVector(Plan.X + Plan.ExtentX(), Plan.Y + Plan.ExtentY(), 0.0)))
	{
		Plan.Error = OutsideWorldError(TEXT("x and y"), TEXT("the district"));
	}
	return Plan;
}

int32 CountDistrictPropsPerEdge(double EdgeCm, double SpacingCm)
{
	const double Spacing = FMath::Max(SpacingCm, 50.0);
	if (!(EdgeCm > Spacing))
	{
		return 0;
	}
	return (int32)std::floor((float)(EdgeCm - 1.0) / (float)Spacing);
}

FString DistrictActorLimitError(int32 Actors, int32 Limit)
{
	return FString::Printf(TEXT("This district needs %d actors and the limit is %d per call. Use fewer blocks."), Actors, Limit);
}

FDistrictCounts CheckDistrictLimits(const FDistrictPlan& Plan)
{
	FDistrictCounts Counts;
	const int32 MaxBatch = GetMaxBatchItems();
	const int32 MaxInstances = GetMaxInstances();
	Counts.Roads = Plan.BlocksX + Plan.BlocksY + 2;
	Counts.Buildings = Plan.BlocksX * Plan.BlocksY;
	const int32 AllLights = Plan.bLights ? (Plan.BlocksX + 1) * (Plan.BlocksY + 1) : 0;
	const int32 Props = Plan.Props.Num();
	const int32 BuildingAssets = FMath::Max(1, Plan.Buildings.Num());
	for (const FDistrictProp& Prop : Plan.Props)
	{
		Counts.PropInstances += (int64)Counts.Buildings * 4 * CountDistrictPropsPerEdge(Plan.LotCm, Prop.SpacingCm);
	}
	const int64 All = (int64)Props + Counts.Roads + AllLights + Counts.Buildings;
	Counts.bBuildingsAsInstances = All > MaxBatch;
	const bool bKeepLights = !Counts.bBuildingsAsInstances || (int64)AllLights + Counts.Roads + Props + BuildingAssets <= MaxBatch;
	Counts.bLightsOmitted = AllLights > 0 && !bKeepLights;
	Counts.Lights = bKeepLights ? AllLights : 0;
	const int64 Actors = (int64)Counts.Lights + (Counts.bBuildingsAsInstances ? BuildingAssets : Counts.Buildings) + Counts.Roads + Props;
	Counts.Actors = (int32)FMath::Min<int64>(Actors, 2147483647);
	Counts.ExtentXCm = Plan.ExtentX();
	Counts.ExtentYCm = Plan.ExtentY();
	if (Actors > MaxBatch)
	{
		Counts.Error = DistrictActorLimitError(Counts.Roads + Props + BuildingAssets, MaxBatch);
		return Counts;
	}
	const int64 Instances = (Counts.bBuildingsAsInstances ? Counts.Buildings : 0) + Counts.PropInstances;
	if (Instances > MaxInstances)
	{
		Counts.Error =
			FString::Printf(TEXT("This district needs %lld instances and the limit is %d. Increase spacing_cm or use fewer blocks."), Instances, MaxInstances);
	}
	return Counts;
}
