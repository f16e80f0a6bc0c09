// build_with_kit: what a kit is for besides a city (a forest, a station, rooms, dressing). The tool
// only settles the purpose and the options; the builders do all level work.
#include "Tools/Kit/Build/CorvantisBuildWithKit.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/Kit/Build/CorvantisBuilderSupport.h"
#include "Tools/Kit/Build/CorvantisDressingBuilder.h"
#include "Tools/Kit/Build/CorvantisForestBuilder.h"
#include "Tools/Kit/Build/CorvantisRoomBuilder.h"
#include "Tools/Kit/Build/CorvantisStationBuilder.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitTools.h"
#include "Tools/Level/CorvantisRoadKinds.h"

#include <cmath>

namespace
{
bool IsPurpose(const FString& Purpose, const TCHAR* Word)
{
	return Purpose.Equals(Word, ESearchCase::IgnoreCase);
}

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

bool ReadArgNumber(const TSharedPtr<FJsonObject>& Args, const TCHAR* Key, double& OutValue)
{
	return Args->TryGetNumberField(Key, OutValue);
}

// The density word for nature or dressing; blank takes the set-up's density.
double ReadDensityWord(const TSharedPtr<FJsonObject>& Args, const FCitySetup& Setup, bool bNature)
{
	const FString Word = GetStringArgCopy(Args, TEXT("density"));
	if (Word.IsEmpty())
	{
		return Setup.Density;
	}
	if (IsPurpose(Word, TEXT("less")))
	{
		return 0.5;
	}
	if (IsPurpose(Word, TEXT("more")))
	{
		return bNature ? 1.8 : 2.0;
	}
	if (IsPurpose(Word, TEXT("kit")) || !bNature)
	{
		return 1.0;
	}
	// Text that is no number reads as 0, which the clamp lifts to the least density.
	const double Value = FCString::Atod(*Word);
	return FMath::IsNaN(Value) ? 0.0 : Value;
}

// x and y, both present as finite numbers, with the ground height there. Earlier builder output is
// no ground: a rebuild at the same spot stands where the first one stood.
bool ReadCentre(const TSharedPtr<FJsonObject>& Args, FVector& OutCentre)
{
	double X = 0.0, Y = 0.0;
	if (!ReadArgNumber(Args, TEXT("x"), X) || !ReadArgNumber(Args, TEXT("y"), Y) || !FMath::IsFinite(X) || !FMath::IsFinite(Y))
	{
		OutCentre = FVector::ZeroVector;
		return false;
	}
	UWorld* World = GetEditorWorld();
	TArray<AActor*> Ignored;
	for (const FName& Tag : {CorvantisBuildTags::Station, CorvantisBuildTags::Rooms, CorvantisBuildTags::DressingProps, CorvantisBuildTags::Sample})
	{
		Ignored.Append(FindActorsWithTag(World, Tag));
	}
	OutCentre = FVector(X, Y, TraceRoadGroundZ(World, X, Y, 0.0, Ignored));
	return true;
}

// The seed clamped to the int32 range before it is rounded, halves up.
int32 ReadSeed(const TSharedPtr<FJsonObject>& Args, int32 Default)
{
	double Seed = 0.0;
	if (!ReadArgNumber(Args, TEXT("seed"), Seed) || FMath::IsNaN(Seed))
	{
		return Default;
	}
	const double Rounded = std::floor(FMath::Clamp(Seed, (double)INT32_MIN, (double)INT32_MAX) + 0.5);
	return (int32)FMath::Min(Rounded, (double)INT32_MAX);
}

const TCHAR* NextText(const FString& Purpose)
{
	if (IsPurpose(Purpose, TEXT("station")))
	{
		return TEXT(
			"Done in one undo step, on the actor Norwenthal_Station (Outliner Norwenthal/Station). Tell the user what came out by layer and where it came from (from: learned from the kit's examples, taught, or defaults by kind). Building again replaces it. Pieces at a wrong side or height: build_kit_sample shows a stretch to fix and learn from.");
	}
	if (IsPurpose(Purpose, TEXT("interior")))
	{
		return TEXT(
			"Done in one undo step, on the actor Norwenthal_Rooms (Outliner Norwenthal/Rooms). Tell the user what came out by layer, how many doors and windows, and where it came from (from). Building again replaces it.");
	}
	if (IsPurpose(Purpose, TEXT("dressing")))
	{
		return TEXT(
			"Done in one undo step, on the actor Norwenthal_Dressing (Outliner Norwenthal/Dressing). Tell the user how many props went next to how many pieces, and where it came from (from: learned, taught or defaults). Dressing again replaces it.");
	}
	return TEXT(
		"Done in one undo step, as foliage: the user paints or erases it with the Foliage tool. Tell them how much of each came out (kit_instances_by_layer) and where; building again replaces the kit's plants inside the zone.");
}

// Runs the builder of the purpose.
FCorvantisToolResult RunBuilder(const FString& Purpose, const TSharedPtr<FJsonObject>& Args, const FKit& Kit, const FCitySetup& Setup)
{
	const bool bReplace = GetBoolArg(Args, TEXT("replace"), true);
	if (IsPurpose(Purpose, TEXT("station")))
	{
		FStationBuildOptions Options;
		Options.LengthM = Setup.SizeM > 0.0 && Setup.SizeM <= 2000.0 ? Setup.SizeM : 0.0;
		ReadArgNumber(Args, TEXT("length_m"), Options.LengthM);
		Options.bReplace = bReplace;
		Options.bHasCenter = ReadCentre(Args, Options.Center);
		return BuildStation(Kit, Options);
	}
	else if (IsPurpose(Purpose, TEXT("interior")))
	{
		FRoomBuildOptions Options;
		Options.RoomM = Setup.SizeM > 0.0 && Setup.SizeM <= 60.0 ? Setup.SizeM : 0.0;
		ReadArgNumber(Args, TEXT("room_m"), Options.RoomM);
		Options.bReplace = bReplace;
		Options.bHasCenter = ReadCentre(Args, Options.Center);
		Options.Seed = 11;
		return BuildRooms(Kit, Options);
	}
	else if (IsPurpose(Purpose, TEXT("dressing")))
	{
		FDressingBuildOptions Options;
		Options.Density = FMath::Clamp(ReadDensityWord(Args, Setup, false), 0.1, 5.0);
		Options.SizeM = Setup.SizeM;
		ReadArgNumber(Args, TEXT("size_m"), Options.SizeM);
		Options.bReplace = bReplace;
		Options.Seed = 13;
		return BuildDressing(Kit, Options);
	}
	else
	{
		FForestBuildOptions Options;
		double Density = ReadDensityWord(Args, Setup, true);
		ReadArgNumber(Args, TEXT("density_scale"), Density);
		Options.Density = FMath::Clamp(FMath::IsNaN(Density) ? 0.0 : Density, 0.05, 5.0);
		Options.SizeM = Setup.SizeM;
		ReadArgNumber(Args, TEXT("size_m"), Options.SizeM);
		Options.bReplace = bReplace;
		Options.bHasCenter = ReadCentre(Args, Options.Center);
		Options.Seed = ReadSeed(Args, 7);
		return BuildForest(Kit, Options);
	}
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

	if (IsPurpose(Purpose, TEXT("city")))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("A city is built with build_pcg_city."));
	}
	struct FKitNeed
	{
		const TCHAR* Purpose;
		const TCHAR* Missing;
	};
	static const FKitNeed Needs[] = {
		{TEXT("station"), TEXT("This kit has no track pieces (manifest.purposes has no station).")},
		{TEXT("interior"), TEXT("This kit has no room pieces (manifest.purposes has no interior).")},
		{TEXT("dressing"), nullptr},
		{TEXT("nature"), TEXT("This kit has no trees, bushes, rocks or grass (manifest.purposes has no nature).")},
	};
	const FKitNeed* Need = nullptr;
	for (const FKitNeed& One : Needs)
	{
		if (IsPurpose(Purpose, One.Purpose))
		{
			Need = &One;
		}
	}
	if (!Need)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, FString::Printf(TEXT("Unknown purpose %s: nature, station, interior or dressing."), *Purpose));
	}
	// Dressing runs for any kit: its builder says when there is nothing to dress with.
	if (Need->Missing && !HasPurpose(Purposes, Need->Purpose))
	{
		return MakeToolError(CorvantisToolCode::BadArgs, Need->Missing);
	}

	const FCorvantisToolResult Built = RunBuilder(Purpose, Args, Kit, Setup);
	if (!Built.IsOk())
	{
		return Built;
	}
	const TSharedRef<FJsonObject> Result = Built.CopyPayload();
	Result->SetStringField(TEXT("purpose"), Purpose);
	Result->SetStringField(TEXT("kit"), Kit.Name);
	Result->SetStringField(TEXT("next"), NextText(Purpose));
	return MarkToolOk(Result);
}

void RegisterBuildWithKitTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Build;
	Build.Add(TEXT("purpose"),
		EnumProp(TEXT("What to build: nature (a forest). Empty: the one chosen in the City panel, else the kit's best."),
			{TEXT("nature"), TEXT("station"), TEXT("interior"), TEXT("dressing")}));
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
