#include "City/CorvantisCityBuildInputs.h"

#include "Tools/City/CorvantisBuildingGrammar.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitManifest.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Level/CorvantisRoadKinds.h"

FCityBuildSetup ReadCityBuildSetup(UWorld* World)
{
	const FCitySetup Setup = LoadCitySetup();
	const TArray<int32> Counts = CountRoadSplinesByKind(World);
	FCityBuildSetup Out;
	Out.Kit = Setup.Kit;
	Out.Style = Setup.Style;
	Out.SizeM = Setup.SizeM;
	Out.Avenues = Counts.IsValidIndex(0) ? Counts[0] : 0;
	Out.Streets = Counts.IsValidIndex(1) ? Counts[1] : 0;
	Out.Areas = Counts.IsValidIndex(2) ? Counts[2] : 0;
	return Out;
}

TSharedPtr<FKit> LoadCityBuildKit(const TArray<FString>& Folders, const FString& KitName, FString& OutMessage)
{
	TSharedPtr<FKit> Kit = MakeShared<FKit>();
	const bool bLoaded = Folders.Num() > 0 ? ScanKitFolders(Folders, KitName, *Kit, OutMessage) : LoadKit(KitName, *Kit, OutMessage);
	return bLoaded ? Kit : nullptr;
}

bool KitFillsACityLayer(const FKit& Kit)
{
	const TSharedPtr<FJsonObject> Layers = DescribeKitLayers(Kit, TEXT("city"));
	for (const auto& Layer : Layers->Values)
	{
		const TSharedPtr<FJsonObject>* Entry = nullptr;
		FString Uses;
		if (Layer.Value.IsValid() && Layer.Value->TryGetObject(Entry) && (*Entry)->TryGetStringField(TEXT("uses"), Uses) &&
			Uses.Equals(TEXT("kit"), ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

bool KitWantsBuildingGrammar(const FKit& Kit)
{
	return Kit.Kind.Equals(TEXT("modular"), ESearchCase::IgnoreCase) || Kit.Kind.Equals(TEXT("mixed"), ESearchCase::IgnoreCase);
}

bool BuildCityKitGrammar(const FKit& Kit, FString& OutPath, TSharedPtr<FJsonObject>& OutInfo, FString& OutMessage)
{
	OutInfo = MakeShared<FJsonObject>();
	if (BuildBuildingGrammar(Kit, Kit.Name, OutPath, OutInfo, OutMessage))
	{
		return true;
	}
	OutPath.Reset();
	OutInfo.Reset();
	return false;
}

FKitMeasures MeasureCityKit(const FKit& Kit)
{
	return MeasureFacadeSet(Kit);
}

void CompleteCityLayerReport(
	const FKit& Kit, bool bFit, const TSharedPtr<FJsonObject>& Grammar, const FString& GrammarError, const TSharedPtr<FJsonObject>& Report)
{
	Report->SetStringField(TEXT("kit"), Kit.Kind);
	Report->SetStringField(TEXT("buildings_scale"), bFit ? TEXT("fit") : TEXT("real"));
	Report->SetStringField(TEXT("placement"), DescribePlacementStatus(Kit));
	if (Grammar.IsValid())
	{
		Report->SetObjectField(TEXT("grammar"), Grammar);
	}
	if (!GrammarError.IsEmpty())
	{
		const bool bHasBuildings = Kit.FindMeshesByRole(TEXT("building"), FString()).Num() > 0;
		Report->SetStringField(TEXT("grammar_error"),
			GrammarError +
				(bHasBuildings ? TEXT(" The kit's whole buildings are placed instead; the other layers use the kit.")
							   : TEXT(" The buildings use Epic's facades; the other layers use the kit.")));
	}
}
