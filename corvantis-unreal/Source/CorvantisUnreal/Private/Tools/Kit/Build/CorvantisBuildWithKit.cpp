// build_with_kit: what a kit is for besides a city (a forest, a station, rooms, dressing). The tool
// only settles the purpose; its row's builder reads its options and does all level work.
#include "Tools/Kit/Build/CorvantisBuildWithKit.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitTools.h"

namespace
{
bool HasPurpose(const TArray<FString>& Purposes, const FString& Purpose)
{
	for (const FString& One : Purposes)
	{
		if (One.Equals(Purpose, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

FString ResolvePurpose(const TSharedPtr<FJsonObject>& Args, const FCitySetup& Setup, const TArray<FString>& Purposes)
{
	const FString Given = GetStringArg(Args, TEXT("purpose"));
	if (!Given.IsEmpty())
	{
		return Given;
	}
	if (HasPurpose(Purposes, Setup.Purpose))
	{
		return Setup.Purpose;
	}
	return Purposes.Num() > 0 ? Purposes[0] : FString();
}

// The purposes build_with_kit builds, in the order its purpose argument lists them.
TArray<const FKitPurposeRow*> GetBuiltPurposes()
{
	TArray<const FKitPurposeRow*> Built;
	for (const FKitPurposeRow& Row : GetKitPurposeRows())
	{
		if (!Row.Build)
		{
			continue;
		}
		int32 At = Built.Num();
		while (At > 0 && Built[At - 1]->ToolOrder > Row.ToolOrder)
		{
			--At;
		}
		Built.Insert(&Row, At);
	}
	return Built;
}

// "a, b, c or d"
FString ListBuiltPurposes()
{
	const TArray<const FKitPurposeRow*> Built = GetBuiltPurposes();
	FString Text;
	for (int32 Position = 0; Position < Built.Num(); ++Position)
	{
		Text += Position == 0 ? TEXT("") : Position + 1 == Built.Num() ? TEXT(" or ") : TEXT(", ");
		Text += Built[Position]->Word;
	}
	return Text;
}
} // namespace

FCorvantisToolResult HandleBuildWithKit(const TSharedPtr<FJsonObject>& InArgs)
{
	const TSharedPtr<FJsonObject> Args = InArgs.IsValid() ? InArgs : MakeShared<FJsonObject>();
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ResolveKitArgs(Args, Kit, Failure))
	{
		return Failure;
	}
	const FCitySetup Setup = LoadCitySetup();
	const TArray<FString> Purposes = GetKitPurposes(Kit);
	const FString Purpose = ResolvePurpose(Args, Setup, Purposes);

	const FKitPurposeRow* Row = FindKitPurposeRow(Purpose);
	if (Row && !Row->Build)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("A city is built with build_pcg_city."));
	}
	if (!Row)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, FString::Printf(TEXT("Unknown purpose %s: %s."), *Purpose, *ListBuiltPurposes()));
	}
	if (Row->Missing && !HasPurpose(Purposes, Row->Word))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, Row->Missing);
	}

	const FCorvantisToolResult Built = Row->Build({.Args = Args, .Kit = Kit, .Setup = Setup, .bReplace = GetBoolArg(Args, TEXT("replace"), true)});
	if (!Built.IsOk())
	{
		return Built;
	}
	const TSharedRef<FJsonObject> Result = Built.CopyPayload();
	Result->SetStringField(TEXT("purpose"), Purpose);
	Result->SetStringField(TEXT("kit"), Kit.Name);
	Result->SetStringField(TEXT("next"), Row->Next);
	return MarkToolOk(Result);
}

void RegisterBuildWithKitTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Build;
	TArray<FString> Words;
	for (const FKitPurposeRow* Row : GetBuiltPurposes())
	{
		Words.Add(Row->Word);
	}
	Build.Add(TEXT("purpose"), EnumProp(TEXT("What to build: nature (a forest). Empty: the one chosen in the City panel, else the kit's best."), Words));
	Build.Add(TEXT("kit"), StringProp(TEXT("A saved kit profile name. Empty: the active kit.")));
	Build.Add(TEXT("density"),
		EnumProp(TEXT("How dense, against the kit's own examples: less, kit (as they are) or more. Default: the panel's."),
			{TEXT("less"), TEXT("kit"), TEXT("more")}));
	Build.Add(TEXT("size_m"), NumberProp(TEXT("Without a drawn zone: a square this big in front of the camera, metres. Default the panel's size, else 100.")));
	Build.Add(TEXT("x"), NumberProp(TEXT("The square's centre, cm (with y), instead of in front of the camera.")));
	Build.Add(TEXT("y"), NumberProp(TEXT("The square's centre, cm.")));
	Build.Add(TEXT("replace"), BoolProp(TEXT("Replace what was built before (the kit's plants inside the zone, or the station). Default true.")));
	Build.Add(TEXT("length_m"), NumberProp(TEXT("A station without a drawn track: a straight one this long in front of the camera, metres. Default 120.")));
	Build.Add(TEXT("room_m"), NumberProp(TEXT("Rooms without a drawn room: one this wide (0.6 as deep) in front of the camera, metres. Default 10.")));
	Build.Add(TEXT("folder"), StringProp(TEXT("Or the kit's folder.")));
	Build.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Build.Add(TEXT("density_scale"), NumberProp(TEXT("nature: multiplies every species' density, 0.05 to 5, instead of the density word.")));
	Registry.Add({
		.Name = TEXT("build_with_kit"),
		.Description = TEXT(
			"Build what a kit is for besides a city. nature: a forest of the kit's trees, bushes, rocks and grass over the zone the user drew (a closed line marked as the zone), or a square in front of the camera, the drawn trails and streams kept clear, spread the way the kit's examples spread them (learn_kit_layout) or by defaults by kind; as foliage. station: along each drawn track (a line marked as a track), or a straight one in front of the camera, the track pieces end to end and what the kit's examples repeat along their tracks (platforms, edges, pillars, canopies every so often, stairs at the ends), or defaults by kind; on the actor Norwenthal_Station. interior: inside each drawn room (a closed line marked as the zone), or one in front of the camera, the floor tiled on its module, walls on every edge with doors and windows as often as the examples have them, the ceiling at the walls' height, furniture against the walls or in the middle; on the actor Norwenthal_Rooms. dressing: the kit's props next to what already stands in the drawn zone (or a square in front of the camera), near the pieces the kit's examples put them near (a barrel by a wall, a bench by a platform); on the actor Norwenthal_Dressing. One undo step."),
		.Properties = Build,
		.bLongRunning = true,
		.Handler = &HandleBuildWithKit,
	});
}
