#include "Tools/Kit/CorvantisKitTools.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitManifest.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Dom/JsonValue.h"

namespace
{
// "folder" (a list or one text), then the entries of "folders" not in it yet, ignoring case.
TArray<FString> ReadKitFolders(const TSharedPtr<FJsonObject>& Args)
{
	TArray<FString> Folders = GetStringListArg(Args, TEXT("folder"));
	for (const FString& Folder : GetStringListArg(Args, TEXT("folders")))
	{
		if (!Folders.ContainsByPredicate([&Folder](const FString& Known) { return Known.Equals(Folder, ESearchCase::IgnoreCase); }))
		{
			Folders.Add(Folder);
		}
	}
	return Folders;
}

// The folder arguments no kit can be read from: a list past the batch limit (each folder is looked for
// on the game thread) or a folder no name can hold (a wrong argument, not a kit that is missing).
// False with the refusal.
bool CheckKitFolderArgs(const TSharedPtr<FJsonObject>& Args, FCorvantisToolResult& OutFailure)
{
	const FString TooMany = FindOverBatchArg(Args, {TEXT("folder"), TEXT("folders")});
	if (!TooMany.IsEmpty())
	{
		OutFailure = MakeToolError(CorvantisToolCode::TooMany, TooMany);
		return false;
	}
	const FString TooLong = FindTooLongKitFolder(ReadKitFolders(Args));
	if (!TooLong.IsEmpty())
	{
		OutFailure = MakeToolError(CorvantisToolCode::BadArgs, TooLong);
		return false;
	}
	return true;
}

// classify_assets and describe_kit: the kit the arguments name (no fall-back to the active kit),
// its manifest with "details" as asked, and its city layers; false with the tool's failure.
bool DescribeNamedKit(
	const TSharedPtr<FJsonObject>& Args, const TCHAR* NoKitText, FKit& OutKit, TSharedPtr<FJsonObject>& OutResult, FCorvantisToolResult& OutFailure)
{
	if (!ScanOrLoadNamedKit(Args, OutKit, NoKitText, OutFailure))
	{
		return false;
	}
	bool bDetails = false;
	Args->TryGetBoolField(TEXT("details"), bDetails);
	OutResult = BuildKitManifest(OutKit, bDetails);
	OutResult->SetObjectField(TEXT("layers"), DescribeKitLayers(OutKit, FString()));
	return true;
}

double GetReviewTotal(const FKit& Kit)
{
	double Total = 0.0;
	if (Kit.Analysis.IsValid())
	{
		Kit.Analysis->TryGetNumberField(TEXT("review_total"), Total);
	}
	return Total;
}

// The kit the arguments name; false with OutError, empty when they name none.
bool ScanOrLoadNamed(const TSharedPtr<FJsonObject>& Args, FKit& OutKit, FString& OutError)
{
	const TArray<FString> Folders = ReadKitFolders(Args);
	const FString Name = GetStringArg(Args, TEXT("kit"));
	if (Folders.Num() > 0)
	{
		return ScanKitFolders(Folders, Name, OutKit, OutError);
	}
	if (!Name.IsEmpty())
	{
		return LoadKit(Name, OutKit, OutError);
	}
	OutError.Empty();
	return false;
}

bool ResolveKit(const TSharedPtr<FJsonObject>& Args, FKit& OutKit, FString& OutError)
{
	if (ScanOrLoadNamed(Args, OutKit, OutError))
	{
		return true;
	}
	if (!OutError.IsEmpty())
	{
		return false;
	}
	const FCitySetup Setup = LoadCitySetup();
	if (!Setup.Kit.IsEmpty())
	{
		return LoadKit(Setup.Kit, OutKit, OutError);
	}
	OutError = TEXT("Pass folder (e.g. /Game/MyKit), folders or kit; no kit is active in the Corvantis panel.");
	return false;
}
} // namespace

bool ScanOrLoadNamedKit(const TSharedPtr<FJsonObject>& Args, FKit& OutKit, const FString& NoKitText, FCorvantisToolResult& OutFailure)
{
	if (IsDiscoveringAssets())
	{
		OutFailure = MakeToolError(CorvantisToolCode::Scanning, StillScanningMessage);
		return false;
	}
	if (!CheckKitFolderArgs(Args, OutFailure))
	{
		return false;
	}
	FString Error;
	if (ScanOrLoadNamed(Args, OutKit, Error))
	{
		return true;
	}
	OutFailure = MakeToolError(CorvantisToolCode::NotFound, Error.IsEmpty() ? NoKitText : Error);
	return false;
}

bool ResolveKitArgs(const TSharedPtr<FJsonObject>& Args, FKit& OutKit, FCorvantisToolResult& OutFailure)
{
	if (IsDiscoveringAssets())
	{
		OutFailure = MakeToolError(CorvantisToolCode::Scanning, StillScanningMessage);
		return false;
	}
	if (!CheckKitFolderArgs(Args, OutFailure))
	{
		return false;
	}
	FString Error;
	if (ResolveKit(Args, OutKit, Error))
	{
		return true;
	}
	OutFailure = MakeToolError(CorvantisToolCode::NotFound, Error);
	return false;
}

FCorvantisToolResult HandleClassifyAssets(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	TSharedPtr<FJsonObject> Result;
	FCorvantisToolResult Failure;
	if (!DescribeNamedKit(Args, TEXT("Pass folder (e.g. /Game/MyKit), folders, or kit."), Kit, Result, Failure))
	{
		return Failure;
	}
	Result->SetStringField(TEXT("next"),
		Kit.Kind.Equals(TEXT("none"), ESearchCase::IgnoreCase)
			? TEXT("Nothing here builds a city: no facade pieces, buildings or trees. set_kit_roles can give meshes a role.")
			: TEXT("Build with it: build_pcg_city with kit (this kit_name) or assets_folder, in one call. A wrong role: set_kit_roles."));
	Result->SetStringField(TEXT("answer"),
		TEXT(
			"Tell the user in plain words: the kit kind, each group with its count and a few example names, which city layers the kit fills and which keep Epic's pieces (and the role missing), the other assets, and what is not recognised."));
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleAnalyzeKit(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ResolveKitArgs(Args, Kit, Failure))
	{
		return Failure;
	}
	TSharedPtr<FJsonObject> Result = BuildKitManifest(Kit, false);
	Result->RemoveField(TEXT("groups"));
	if (Kit.Analysis.IsValid())
	{
		Result->SetObjectField(TEXT("manifest"), Kit.Analysis);
	}
	Result->SetObjectField(TEXT("layers"), DescribeKitLayers(Kit, FString()));
	Result->SetStringField(TEXT("placement_status"), DescribePlacementStatus(Kit));
	FString Next = GetReviewTotal(Kit) > 0.0
		? TEXT(
			  "Some families are doubtful (manifest.review). kit_contact_sheet (no families: one picture of each doubtful family) shows them; decide each from the picture, its size and folder, and set them with set_kit_roles { family: role } in one call (exclude when it is not for a city). What you cannot tell from the picture stays for the user: say so.")
		: TEXT("The kit is understood: build_pcg_city uses it (the active kit, or kit with this kit_name).");
	if (!Kit.Placement.IsValid() || !Kit.Placement->HasField(TEXT("learned")))
	{
		Next = TEXT("First learn_kit_layout (once per kit): it learns where each piece goes from the kit's own Blueprints and maps. ") + Next;
	}
	Result->SetStringField(TEXT("next"), Next);
	Result->SetStringField(TEXT("answer"),
		TEXT(
			"Tell the user in plain words how the kit was understood: the facade set (storey height and module, its walls, windows, doors, and what is missing), roads and sidewalks, buildings (whole and stackable), props and trees, what was set aside and why (manifest.excluded), and what still needs their eye."));
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleDescribeKit(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	TSharedPtr<FJsonObject> Result;
	FCorvantisToolResult Failure;
	if (!DescribeNamedKit(Args, TEXT("Pass kit (a profile name from classify_assets) or folder."), Kit, Result, Failure))
	{
		return Failure;
	}
	TArray<TSharedPtr<FJsonValue>> Available;
	for (const FString& Role : GetKnownRoles())
	{
		Available.Add(MakeShared<FJsonValueString>(Role));
	}
	Result->SetArrayField(TEXT("roles_available"), Available);
	TSharedPtr<FJsonObject> ByHand = MakeShared<FJsonObject>();
	for (const auto& Pair : Kit.HandRoles)
	{
		ByHand->SetStringField(GetMeshBaseName(Pair.Key), Pair.Value);
	}
	Result->SetObjectField(TEXT("roles_set_by_hand_list"), ByHand);
	return MarkToolOk(Result);
}

FCorvantisToolResult HandleSetKitRoles(const TSharedPtr<FJsonObject>& Args)
{
	bool bReset = false;
	Args->TryGetBoolField(TEXT("reset"), bReset);
	const TSharedPtr<FJsonObject>* RolesField = nullptr;
	TSharedPtr<FJsonObject> Roles;
	if (Args->TryGetObjectField(TEXT("roles"), RolesField) && RolesField->IsValid())
	{
		Roles = *RolesField;
	}
	else if (!bReset)
	{
		return MakeToolError(
			CorvantisToolCode::BadArgs, TEXT("roles is required: { mesh name: role }, e.g. { \"SM_ACUnit\": \"prop:rooftop\" }; or reset true."));
	}

	const FString TooMany = FindOverBatchArg(Args, {TEXT("roles")});
	if (!TooMany.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, TooMany);
	}

	FString KitName = GetStringArg(Args, TEXT("kit"));
	const FString Folder = GetStringArg(Args, TEXT("folder"));
	if (KitName.IsEmpty() && !Folder.IsEmpty())
	{
		KitName = MakeKitNameFromFolders({Folder});
	}
	if (KitName.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::NotFound, TEXT("kit is required (kit_name from classify_assets)."));
	}

	if (IsDiscoveringAssets())
	{
		return MakeToolError(CorvantisToolCode::Scanning, StillScanningMessage);
	}
	FKit Kit;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	FString Error;
	if (!SetKitRoles(KitName, Roles, bReset, Kit, Rejected, Error))
	{
		return MakeToolError(CorvantisToolCode::NotFound, Error);
	}
	TSharedPtr<FJsonObject> Result = BuildKitManifest(Kit, false);
	Result->SetObjectField(TEXT("layers"), DescribeKitLayers(Kit, FString()));
	Result->SetNumberField(TEXT("set"), Roles.IsValid() ? Roles->Values.Num() - Rejected.Num() : 0);
	Result->SetBoolField(TEXT("reset"), bReset);
	SetCappedListField(*Result, TEXT("rejected"), Rejected);
	Result->SetStringField(TEXT("next"), TEXT("Saved in the kit profile: every build_pcg_city with this kit uses it. Rebuild the city to see it."));
	return MarkToolOk(Result);
}

void RegisterKitScanTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Classify;
	Classify.Add(TEXT("folder"), StringProp(TEXT("Content folder with the models, e.g. /Game/MyKit or MyKit (searched recursively).")));
	Classify.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit, e.g. [\"/Game/RoadKit\", \"/Game/Buildings\"].")));
	Classify.Add(TEXT("kit"), StringProp(TEXT("Kit profile name. Default: made from the folder names.")));
	Classify.Add(TEXT("details"), BoolProp(TEXT("Also list each mesh (path, role, size), up to 80. Default false: the summary is enough to answer.")));
	Registry.Add({
		.Name = TEXT("classify_assets"),
		.Description = TEXT(
			"Read one or more folders of models (any library) for a city, and save them as a kit profile (Norwenthal/Kits in the project folder). Returns the kit kind, kit_name, each group of static meshes by role (facade_module wall/window/door/corner/roof, building, road_piece lane/sidewalk/curb/marking/divider, prop street/rooftop, ground, tree, unknown) with counts, example names and sizes, which city layers (buildings, roads, sidewalks, rooftops, ground, street_props, trees) the kit fills or leaves to Epic's pieces, and the other assets by class. Answer the user in plain words from it."),
		.Properties = Classify,
		.bLongRunning = true,
		.Handler = &HandleClassifyAssets,
	});

	FToolProperties Analyze;
	Analyze.Add(TEXT("folder"), StringProp(TEXT("The kit's folder, e.g. /Game/MyKit. Empty: the kit active in the Corvantis panel.")));
	Analyze.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Analyze.Add(TEXT("kit"), StringProp(TEXT("A saved kit profile name, instead of folder.")));
	Registry.Add({
		.Name = TEXT("analyze_kit"),
		.Description = TEXT(
			"Read only: how a kit is understood as a whole, the way an artist reads it before using it. Its pieces grouped in families (variants of one piece), the one coherent facade set (pieces sharing a storey height and a grid module, the rest set aside), roads and sidewalks, whole and stackable buildings, street, rooftop and facade props, trees, what is set aside and why (stairs, railings, interiors, decals, a station's bridge), and the doubtful families to review (manifest.review). Use it before building with a kit."),
		.Properties = Analyze,
		.Hint = ECorvantisToolHint::ReadOnly,
		.bLongRunning = true,
		.Handler = &HandleAnalyzeKit,
	});
}

void RegisterKitProfileTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Describe;
	Describe.Add(TEXT("kit"), StringProp(TEXT("Kit profile name (kit_name from classify_assets).")));
	Describe.Add(TEXT("folder"), StringProp(TEXT("Or the folder, for its profile.")));
	Describe.Add(TEXT("details"), BoolProp(TEXT("Also list each mesh with its role, up to 80.")));
	Describe.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Registry.Add({
		.Name = TEXT("describe_kit"),
		.Description = TEXT(
			"A saved kit profile, read only: the roles of its meshes (the ones set by hand too), by city layer the pieces it has or the role it lacks, and the roles set_kit_roles accepts."),
		.Properties = Describe,
		.bLongRunning = true,
		.Handler = &HandleDescribeKit,
	});

	FToolProperties Roles;
	Roles.Add(TEXT("kit"), StringProp(TEXT("Kit profile name (kit_name from classify_assets).")));
	Roles.Add(TEXT("folder"), StringProp(TEXT("Or the kit's folder.")));
	Roles.Add(TEXT("roles"),
		MapProp(TEXT(
			"{ mesh name, path or family (from analyze_kit): role }, e.g. { \"SM_ACUnit\": \"prop:rooftop\", \"Meshes/ExteriorTrim01/wall\": \"exclude\" }. Roles: facade:wall|window|door|shopfront|corner|roof|separator, building, building:base|middle|top, road:lane|sidewalk|curb|marking|divider, prop:street|rooftop|facade|attached|dressing, prop, facade:insert, ground, tree, structure:track|platform|edge|pillar|canopy|stair|bridge|floor|wall (a station's), nature:bush|rock|grass|cover|debris, interior:floor|wall|door|window|ceiling|furniture (a room's), decal, exclude, ignore; auto = back to what its name, folder and shape say.")));
	Roles.Add(TEXT("reset"), BoolProp(TEXT("Clear every role set by hand in this kit first.")));
	Registry.Add({
		.Name = TEXT("set_kit_roles"),
		.Description = TEXT(
			"Give meshes of a kit the role they really have, when a name misleads (an AC unit read as a wall, a pavement not seen as a sidewalk). Only to fix a wrong role: never to leave out pieces the user did not ask to leave out (ignore is the user's call). Saved in the kit profile: every later build_pcg_city with the kit uses it. Returns the new groups and layers, and any rejected mesh or role."),
		.Properties = Roles,
		.bLongRunning = true,
		.Handler = &HandleSetKitRoles,
	});
}
