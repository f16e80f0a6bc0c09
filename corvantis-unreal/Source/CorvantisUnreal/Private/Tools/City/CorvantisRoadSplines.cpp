#include "City/CorvantisRoadSplines.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/SplineComponent.h"
#include "Engine/World.h"
#include "EngineUtils.h"

namespace
{
// A tag name from the caller, or none when it is blank or too long to be a name: the engine stops
// the editor on a name of 1,024 characters, and no actor can carry such a tag anyway.
FName ReadTagName(const FString& Text)
{
	return Text.IsEmpty() || !FitsInAName(Text) ? FName() : FName(*Text);
}
} // namespace

FRoadSplineTags GetDefaultRoadSplineTags()
{
	FRoadSplineTags Tags;
	Tags.Avenues = {CorvantisRoadTags::Avenue, CorvantisRoadTags::Road};
	Tags.Streets = CorvantisRoadTags::Street;
	Tags.Area = CorvantisRoadTags::CityArea;
	return Tags;
}

bool ParseRoadSplinesArg(const TSharedPtr<FJsonObject>& Args, FRoadSplineTags& OutTags)
{
	OutTags = GetDefaultRoadSplineTags();
	const TSharedPtr<FJsonValue> Value = Args.IsValid() ? Args->TryGetField(TEXT("road_splines")) : nullptr;
	if (!Value.IsValid())
	{
		return false;
	}
	if (Value->Type == EJson::Object)
	{
		const TSharedPtr<FJsonObject> Names = Value->AsObject();
		TArray<FName> Avenues;
		for (const FString& Name : GetStringListArg(Names, TEXT("avenues")))
		{
			const FName Tag = ReadTagName(Name);
			if (!Tag.IsNone())
			{
				Avenues.Add(Tag);
			}
		}
		if (Avenues.Num() > 0)
		{
			OutTags.Avenues = Avenues;
		}
		const FName Streets = ReadTagName(GetStringArgCopy(Names, TEXT("streets")));
		OutTags.Streets = Streets.IsNone() ? OutTags.Streets : Streets;
		const FName Area = ReadTagName(GetStringArgCopy(Names, TEXT("area")));
		OutTags.Area = Area.IsNone() ? OutTags.Area : Area;
		return true;
	}
	// Only a JSON boolean says yes or no: the engine would read any text as a boolean ("on" as true).
	return Value->Type == EJson::Boolean && Value->AsBool();
}

FString FindOverBatchRoadSplineTags(const TSharedPtr<FJsonObject>& Args)
{
	const TSharedPtr<FJsonValue> Value = Args.IsValid() ? Args->TryGetField(TEXT("road_splines")) : nullptr;
	if (!Value.IsValid() || Value->Type != EJson::Object)
	{
		return FString();
	}
	const FString TooMany = FindOverBatchArg(Value->AsObject(), {TEXT("avenues")});
	return TooMany.IsEmpty() ? TooMany : TEXT("road_splines.") + TooMany;
}

TArray<FTaggedRoadSpline> CollectTaggedRoadSplines(UWorld* World, const FRoadSplineTags& Tags)
{
	TArray<FTaggedRoadSpline> Found;
	if (!World)
	{
		return Found;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		AActor* Actor = *It;
		USplineComponent* Spline = GetActorSplineComponent(Actor);
		if (!Spline)
		{
			continue;
		}
		auto AddIfTagged = [&Found, Actor, Spline](const FName& Tag, const TCHAR* Kind)
		{
			if (!Tag.IsNone() && Actor->Tags.Contains(Tag))
			{
				Found.Add({Actor, Spline, Kind, Tag});
			}
		};
		for (const FName& Tag : Tags.Avenues)
		{
			AddIfTagged(Tag, TEXT("avenue"));
		}
		AddIfTagged(Tags.Streets, TEXT("street"));
		AddIfTagged(Tags.Area, TEXT("area"));
	}
	return Found;
}

TSharedPtr<FJsonObject> DescribeTaggedRoadSpline(const AActor* Actor, const USplineComponent* Spline, const FString& Kind, const FName& Tag)
{
	TSharedPtr<FJsonObject> Road = DescribeRoadSpline(Actor, Spline, ParseRoadKind(Kind));
	if (!Tag.IsNone())
	{
		Road->SetStringField(TEXT("tag"), Tag.ToString());
	}
	return Road;
}
