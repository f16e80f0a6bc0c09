#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

// The handlers the dispatcher calls, one per tool. Each returns a tool result object and never
// throws; all run on the game thread. The tools of the first ten take the values the dispatcher
// reads for them, the others the call's whole arguments object.
TSharedPtr<FJsonObject> HandlePingEditor();
TSharedPtr<FJsonObject> HandleGetSelection();
TSharedPtr<FJsonObject> HandleGetVisibleActors();
TSharedPtr<FJsonObject> HandleGetLevelSummary();
TSharedPtr<FJsonObject> HandleGetActorTransform(const FString& Actor);
TSharedPtr<FJsonObject> HandleTranslateActor(const FString& Actor, double Dx, double Dy, double Dz);
TSharedPtr<FJsonObject> HandleDuplicateActor(const FString& Actor, bool bAllowDuplicate);
TSharedPtr<FJsonObject> HandleFocusActor(const FString& Actor);
TSharedPtr<FJsonObject> HandleSetActorVisibility(const FString& Actor, bool bVisible);
TSharedPtr<FJsonObject> HandleCreateCamera(const FString& Name, double EyeZ);

TSharedPtr<FJsonObject> HandleListAssets(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleDescribeAsset(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleFindActors(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleGetGroundHeights(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleSpawnActors(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleSetTransforms(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleDeleteActors(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleDescribeDistrict(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleBuildDistrict(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleCreateLandscape(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleSetLandscapeMaterial(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleAddFoliage(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleListPcgGraphs(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleDescribePcgGraph(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleBuildPcgCity(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleClassifyAssets(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleDescribeKit(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleSetKitRoles(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleMakeBuildingGrammar(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleLearnKitLayout(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleGetKitPlacement(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleSetKitPlacement(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleBuildKitSample(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleClearKitSample();
TSharedPtr<FJsonObject> HandleBuildWithKit(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleListPcgVolumes(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleAnalyzeKit(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleKitContactSheet(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleGetCitySetup(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleListRoadSplines(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleAddRoadSpline(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandlePcgJobStatus(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleSetPcgParams(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleRegeneratePcg(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleSetupLighting(const TSharedPtr<FJsonObject>& Arguments);
TSharedPtr<FJsonObject> HandleExecutePython(const TSharedPtr<FJsonObject>& Arguments);
