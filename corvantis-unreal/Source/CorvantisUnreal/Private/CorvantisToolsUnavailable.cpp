// Tools whose handlers are not part of this build yet. Each answers a clear "not available"
// failure; a handler moves out of this file into its own when it is built.
#include "CorvantisToolHandlers.h"

#include "CorvantisToolResult.h"

TSharedPtr<FJsonObject> HandlePingEditor()
{
	return MakeUnavailableResult(TEXT("ping_editor"));
}

TSharedPtr<FJsonObject> HandleGetSelection()
{
	return MakeUnavailableResult(TEXT("get_selection"));
}

TSharedPtr<FJsonObject> HandleGetVisibleActors()
{
	return MakeUnavailableResult(TEXT("get_visible_actors"));
}

TSharedPtr<FJsonObject> HandleGetLevelSummary()
{
	return MakeUnavailableResult(TEXT("get_level_summary"));
}

TSharedPtr<FJsonObject> HandleGetActorTransform(const FString&)
{
	return MakeUnavailableResult(TEXT("get_actor_transform"));
}

TSharedPtr<FJsonObject> HandleTranslateActor(const FString&, double, double, double)
{
	return MakeUnavailableResult(TEXT("translate_actor"));
}

TSharedPtr<FJsonObject> HandleDuplicateActor(const FString&, bool)
{
	return MakeUnavailableResult(TEXT("duplicate_actor"));
}

TSharedPtr<FJsonObject> HandleFocusActor(const FString&)
{
	return MakeUnavailableResult(TEXT("focus_actor"));
}

TSharedPtr<FJsonObject> HandleSetActorVisibility(const FString&, bool)
{
	return MakeUnavailableResult(TEXT("set_actor_visibility"));
}

TSharedPtr<FJsonObject> HandleCreateCamera(const FString&, double)
{
	return MakeUnavailableResult(TEXT("create_camera"));
}

TSharedPtr<FJsonObject> HandleListAssets(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("list_assets"));
}

TSharedPtr<FJsonObject> HandleDescribeAsset(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("describe_asset"));
}

TSharedPtr<FJsonObject> HandleFindActors(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("find_actors"));
}

TSharedPtr<FJsonObject> HandleGetGroundHeights(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("get_ground_heights"));
}

TSharedPtr<FJsonObject> HandleSpawnActors(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("spawn_actors"));
}

TSharedPtr<FJsonObject> HandleSetTransforms(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("set_transforms"));
}

TSharedPtr<FJsonObject> HandleDeleteActors(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("delete_actors"));
}

TSharedPtr<FJsonObject> HandleDescribeDistrict(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("describe_district"));
}

TSharedPtr<FJsonObject> HandleBuildDistrict(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("build_district"));
}

TSharedPtr<FJsonObject> HandleCreateLandscape(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("create_landscape"));
}

TSharedPtr<FJsonObject> HandleSetLandscapeMaterial(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("set_landscape_material"));
}

TSharedPtr<FJsonObject> HandleAddFoliage(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("add_foliage"));
}

TSharedPtr<FJsonObject> HandleListPcgGraphs(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("list_pcg_graphs"));
}

TSharedPtr<FJsonObject> HandleDescribePcgGraph(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("describe_pcg_graph"));
}

TSharedPtr<FJsonObject> HandleBuildPcgCity(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("build_pcg_city"));
}

TSharedPtr<FJsonObject> HandleClassifyAssets(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("classify_assets"));
}

TSharedPtr<FJsonObject> HandleDescribeKit(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("describe_kit"));
}

TSharedPtr<FJsonObject> HandleSetKitRoles(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("set_kit_roles"));
}

TSharedPtr<FJsonObject> HandleMakeBuildingGrammar(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("make_building_grammar"));
}

TSharedPtr<FJsonObject> HandleLearnKitLayout(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("learn_kit_layout"));
}

TSharedPtr<FJsonObject> HandleGetKitPlacement(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("get_kit_placement"));
}

TSharedPtr<FJsonObject> HandleSetKitPlacement(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("set_kit_placement"));
}

TSharedPtr<FJsonObject> HandleBuildKitSample(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("build_kit_sample"));
}

TSharedPtr<FJsonObject> HandleClearKitSample()
{
	return MakeUnavailableResult(TEXT("clear_kit_sample"));
}

TSharedPtr<FJsonObject> HandleBuildWithKit(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("build_with_kit"));
}

TSharedPtr<FJsonObject> HandleListPcgVolumes(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("list_pcg_volumes"));
}

TSharedPtr<FJsonObject> HandleAnalyzeKit(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("analyze_kit"));
}

TSharedPtr<FJsonObject> HandleKitContactSheet(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("kit_contact_sheet"));
}

TSharedPtr<FJsonObject> HandleGetCitySetup(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("get_city_setup"));
}

TSharedPtr<FJsonObject> HandleListRoadSplines(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("list_road_splines"));
}

TSharedPtr<FJsonObject> HandleAddRoadSpline(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("add_road_spline"));
}

TSharedPtr<FJsonObject> HandlePcgJobStatus(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("pcg_job_status"));
}

TSharedPtr<FJsonObject> HandleSetPcgParams(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("set_pcg_params"));
}

TSharedPtr<FJsonObject> HandleRegeneratePcg(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("regenerate_pcg"));
}

TSharedPtr<FJsonObject> HandleSetupLighting(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("setup_lighting"));
}

TSharedPtr<FJsonObject> HandleExecutePython(const TSharedPtr<FJsonObject>&)
{
	return MakeUnavailableResult(TEXT("execute_python"));
}
