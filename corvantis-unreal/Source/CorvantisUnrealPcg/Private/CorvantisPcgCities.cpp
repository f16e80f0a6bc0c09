#include "CorvantisPcgCities.h"

#include "City/CorvantisCityVolumes.h"
#include "PCGComponent.h"
#include "PCGGraph.h"
#include "PCGVolume.h"

bool ReadPcgCityVolume(const AActor* Actor, TSharedPtr<FJsonObject>& OutCity)
{
	const APCGVolume* Volume = Cast<APCGVolume>(Actor);
	if (!Volume)
	{
		return false;
	}
	const bool bCity = Volume->Tags.Contains(GetPcgCityTag()) || Volume->GetActorLabel().StartsWith(TEXT("PCG_City_"), ESearchCase::IgnoreCase);
	const UPCGComponent* Component = Volume->FindComponentByClass<UPCGComponent>();
	if (!bCity || !Component)
	{
		return true;
	}
	const UPCGGraph* Graph = Component->GetGraph();
	const FBox Box = Volume->GetComponentsBoundingBox(true);
	const double WidthCm = Box.IsValid ? Box.Max.X - Box.Min.X : 0.0;
	OutCity = MakeShared<FJsonObject>();
	OutCity->SetStringField(TEXT("label"), Volume->GetActorLabel());
	OutCity->SetStringField(TEXT("graph"), Graph ? Graph->GetPathName() : FString());
	OutCity->SetBoolField(TEXT("generating"), Component->IsGenerating());
	OutCity->SetNumberField(TEXT("size_m"), FMath::FloorToDouble(WidthCm / 100.0 + 0.5));
	return true;
}
