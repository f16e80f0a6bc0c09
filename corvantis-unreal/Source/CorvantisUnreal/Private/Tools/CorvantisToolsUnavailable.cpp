// Tools whose handlers are not part of this build yet. Each answers a clear "not available"
// failure; a handler moves out of this file into its own when it is built.
#include "Tools/CorvantisToolHandlers.h"

#include "Tools/CorvantisToolResult.h"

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
