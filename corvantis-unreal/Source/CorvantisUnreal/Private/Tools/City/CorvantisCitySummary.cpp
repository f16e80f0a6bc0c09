#include "Tools/City/CorvantisCitySummary.h"

#include "City/CorvantisCityVolumes.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitManifest.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/SplineComponent.h"
#include "Engine/World.h"
#include "EngineUtils.h"

namespace
{
// Lists stay readable in a level full of splines; the counts stay exact.
constexpr int32 MaxListedRoads = 200;
constexpr int32 MaxListedUnmarked = 30;

FCorvantisPcgVolumeReader& PcgVolumeReader()
{
	static FCorvantisPcgVolumeReader Reader;
	return Reader;
}

// The set-up's purpose when the kit offers it (as the kit writes it), else the kit's first, else "city".
FString ChooseKitPurpose(const FCitySetup& Setup, const FKit& Kit)
{
	const TArray<FString> Purposes = GetKitPurposes(Kit);
	for (const FString& Purpose : Purposes)
	{
		if (Purpose.Equals(Setup.Purpose, ESearchCase::IgnoreCase))
		{
			return Purpose;
		}
	}
	return Purposes.Num() > 0 ? Purposes[0] : FString(GetDefaultKitPurpose().Word);
}

struct FRoadLayout
{
	int32 Counts[RoadKindCount] = {};
	TArray<TSharedPtr<FJsonValue>> Roads;
	TArray<TSharedPtr<FJsonValue>> Unmarked;
	TArray<TSharedPtr<FJsonValue>> Cities;

	int32 Count(ERoadKind Kind) const { return Counts[(int32)Kind - 1]; }
};

void ReadLevel(UWorld* World, FRoadLayout& Layout)
{
	if (!World)
	{
		return;
	}
	const FCorvantisPcgVolumeReader& ReadVolume = PcgVolumeReader();
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		AActor* Actor = *It;
		TSharedPtr<FJsonObject> City;
		if (ReadVolume && ReadVolume(Actor, City))
		{
			if (City.IsValid())
			{
				Layout.Cities.Add(MakeShared<FJsonValueObject>(City));
			}
			continue;
		}
		const USplineComponent* Spline = Actor->FindComponentByClass<USplineComponent>();
		if (!Spline)
		{
			continue;
		}
		const ERoadKind Kind = GetActorRoadKind(Actor);
		if (Kind == ERoadKind::None)
		{
			if (Layout.Unmarked.Num() < MaxListedUnmarked)
			{
				Layout.Unmarked.Add(MakeShared<FJsonValueObject>(DescribeRoadSpline(Actor, Spline, Kind)));
			}
			continue;
		}
		++Layout.Counts[(int32)Kind - 1];
		if (Layout.Roads.Num() < MaxListedRoads)
		{
			Layout.Roads.Add(MakeShared<FJsonValueObject>(DescribeRoadSpline(Actor, Spline, Kind)));
		}
	}
}

TSharedPtr<FJsonObject> RoadLayoutToJson(const FRoadLayout& Layout)
{
	TSharedPtr<FJsonObject> Roads = MakeShared<FJsonObject>();
	Roads->SetNumberField(TEXT("avenues"), Layout.Count(ERoadKind::Avenue));
	Roads->SetNumberField(TEXT("streets"), Layout.Count(ERoadKind::Street));
	Roads->SetBoolField(TEXT("area"), Layout.Count(ERoadKind::Area) > 0);
	Roads->SetNumberField(TEXT("tracks"), Layout.Count(ERoadKind::Track));
	Roads->SetNumberField(TEXT("trails"), Layout.Count(ERoadKind::Trail));
	Roads->SetNumberField(TEXT("streams"), Layout.Count(ERoadKind::Stream));
	Roads->SetNumberField(TEXT("corridors"), Layout.Count(ERoadKind::Corridor));
	Roads->SetArrayField(TEXT("roads"), Layout.Roads);
	Roads->SetArrayField(TEXT("unmarked_splines"), Layout.Unmarked);
	return Roads;
}

FString DescribeBuildUses(const FCitySetup& Setup, const FRoadLayout& Layout)
{
	const FString KitPhrase = Setup.Kit.IsEmpty() ? FString(TEXT("Epic's pieces (no active kit)")) : FString::Printf(TEXT("the kit %s"), *Setup.Kit);
	const int32 Avenues = Layout.Count(ERoadKind::Avenue);
	const int32 Streets = Layout.Count(ERoadKind::Street);
	const FString RoadPhrase = Avenues == 0 && Streets == 0 ? FString(TEXT("the graph's own roads (no marked splines)"))
															: FString::Printf(TEXT("the user's road layout (%d avenues, %d streets%s)"),
																  Avenues,
																  Streets,
																  Layout.Count(ERoadKind::Area) > 0 ? TEXT(", their outline") : TEXT(""));
	return KitPhrase + TEXT(" and ") + RoadPhrase + TEXT(". use_setup: false ignores the setup.");
}
} // namespace

TSharedPtr<FJsonObject> BuildKitPart(const FKit& Kit, const FString& Purpose, bool bSpanishWarning)
{
	TSharedPtr<FJsonObject> KitObject = BuildKitManifest(Kit, false, bSpanishWarning);
	const TSharedPtr<FJsonValue> Purposes = Kit.Analysis.IsValid() ? Kit.Analysis->TryGetField(TEXT("purposes")) : nullptr;
	if (Purposes.IsValid())
	{
		KitObject->SetField(TEXT("purposes"), Purposes);
	}
	KitObject->SetStringField(TEXT("purpose"), Purpose);
	KitObject->SetObjectField(TEXT("layers"), DescribeKitLayers(Kit, Purpose));
	const TSharedPtr<FJsonValue> Review = Kit.Analysis.IsValid() ? Kit.Analysis->TryGetField(TEXT("review")) : nullptr;
	if (Review.IsValid())
	{
		KitObject->SetField(TEXT("review"), Review);
	}
	KitObject->SetStringField(TEXT("placement_status"), DescribePlacementStatus(Kit));
	return KitObject;
}

void SetPcgVolumeReader(FCorvantisPcgVolumeReader Reader)
{
	PcgVolumeReader() = MoveTemp(Reader);
}

void ClearPcgVolumeReader()
{
	PcgVolumeReader() = nullptr;
}

bool IsPcgVolumeActor(const AActor* Actor)
{
	const FCorvantisPcgVolumeReader& ReadVolume = PcgVolumeReader();
	TSharedPtr<FJsonObject> City;
	return Actor && ReadVolume && ReadVolume(Actor, City);
}

FName GetPcgCityTag()
{
	return CorvantisRoadTags::PcgCity;
}

TSharedPtr<FJsonObject> BuildCitySummary(bool bWithKit, bool bSpanishWarning)
{
	const FCitySetup Setup = LoadCitySetup();
	TSharedPtr<FJsonObject> Summary = MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> SetupObject = MakeShared<FJsonObject>();
	SetupObject->SetStringField(TEXT("kit"), Setup.Kit);
	SetupObject->SetStringField(TEXT("style"), Setup.Style.IsEmpty() ? FString(TEXT("circular")) : Setup.Style);
	if (Setup.SizeM > 0.0)
	{
		SetupObject->SetNumberField(TEXT("size_m"), Setup.SizeM);
	}
	else
	{
		SetupObject->SetStringField(TEXT("size_m"), TEXT("auto"));
	}
	Summary->SetObjectField(TEXT("setup"), SetupObject);

	if (bWithKit && !Setup.Kit.IsEmpty())
	{
		FKit Kit;
		FString Error;
		if (LoadKit(Setup.Kit, Kit, Error))
		{
			const FString Purpose = ChooseKitPurpose(Setup, Kit);
			SetupObject->SetStringField(TEXT("purpose"), Purpose);
			Summary->SetObjectField(TEXT("kit"), BuildKitPart(Kit, Purpose, bSpanishWarning));
		}
		else
		{
			Summary->SetStringField(TEXT("kit_error"), Error);
		}
	}

	FRoadLayout Layout;
	ReadLevel(GetEditorWorld(), Layout);
	Summary->SetObjectField(TEXT("road_layout"), RoadLayoutToJson(Layout));
	Summary->SetArrayField(TEXT("cities"), Layout.Cities);
	Summary->SetStringField(TEXT("build_pcg_city_uses"), DescribeBuildUses(Setup, Layout));
	return Summary;
}

FCorvantisToolResult HandleGetCitySetup(const TSharedPtr<FJsonObject>& Args)
{
	FCorvantisToolResult Refusal;
	if (!RequireEditorWorld(Refusal))
	{
		return Refusal;
	}
	TSharedPtr<FJsonObject> Summary = BuildCitySummary(GetBoolArg(Args, TEXT("kit"), true));
	Summary->SetStringField(TEXT("next"),
		TEXT(
			"build_pcg_city takes this setup by itself: do not repeat the kit or road_splines. Missing kit or roads: the user prepares them in Window > Corvantis > City (or right-click a folder or a spline > Corvantis)."));
	return MarkToolOk(Summary);
}

void RegisterCitySetupTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Setup;
	Setup.Add(TEXT("kit"), BoolProp(TEXT("Include the active kit's layers (classifies its folders again). Default true.")));
	Registry.Add({
		.Name = TEXT("get_city_setup"),
		.Description = TEXT(
			"Read only, call it first for any city: what the user prepared in Unreal (Window > Corvantis > City, or right-click a folder or a spline > Corvantis): the active kit with the city layers it fills or the role it lacks, their road layout (avenues, streets, outline), style and size, and the cities in the level with their state. build_pcg_city uses this setup by itself: do not repeat it in the call."),
		.Properties = Setup,
		.Hint = ECorvantisToolHint::ReadOnly,
		.Handler = &HandleGetCitySetup,
	});
}
