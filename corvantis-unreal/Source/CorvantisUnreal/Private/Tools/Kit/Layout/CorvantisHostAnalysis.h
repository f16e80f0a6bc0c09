#pragma once

#include "Tools/Kit/Layout/CorvantisKitExamples.h"
#include "Tools/Kit/Layout/CorvantisTouchSearch.h"

// How much an example must show before it becomes a rule: the examples of a kit need repeats, what
// the user teaches counts from one sighting.
struct FLayoutThresholds
{
	bool bTaught = false;
	// Host instances needed before a host's sets are considered.
	int32 HostMinimum = 3;
	// Times a set must be seen; also the sightings a learned role needs.
	int32 SetMinimum = 2;
	// Share of the host's instances that must carry a set.
	double ShareMinimum = 0.04;
};
FLayoutThresholds GetLayoutThresholds(bool bTaught);

// What the analysis of hosts and companions found in one learning run.
struct FHostAnalysis
{
	// Host objects: {"host", "name", "tier", "seen", "sets"}.
	TArray<TSharedPtr<FJsonValue>> Hosts;
	// Ground, upper, top: mesh name -> facade pieces counted on that storey.
	TMap<FString, int32> StoreyUsage[3];
	TSharedPtr<FJsonObject> Tiers;
	// Mesh path -> "facade_module:insert", "prop:facade" or "prop:attached".
	TSharedPtr<FJsonObject> Roles;
	// Pieces set aside by hand that the examples use.
	TArray<TSharedPtr<FJsonValue>> Suggestions;
	// "+X", "-X", "+Y", "-Y" -> attached companions seen on that side of a facade piece.
	TMap<FString, int32> FacadeVotes;
	// The rule lines (best first, at most 30), then one line per storey.
	TArray<FString> Explain;
	int32 RuleCount = 0;
};

// Finds the hosts among the observed pieces, the companions that touch them, how often each
// combination comes with each host on each storey, and makes the frequent ones rule sets (at most
// 6 a host, 8 pieces a set, 300 a run).
FHostAnalysis AnalyzeHostsAndCompanions(const TArray<FLayoutObservation>& Observations, const TArray<FExampleSource>& Sources, const FKit& Kit,
	const FLayoutThresholds& Thresholds, double StoreyCm);

// "mesh|x|y|z|pitch|yaw|roll" with each number in steps of 5 (cm or degrees, halves up, angles in
// (-180, 180]), so companions a few centimetres apart share a key.
FString MakeTransformKey(const FString& MeshPath, const FTransform& Relative);
// "ground", "upper", "top", and "any" for every other tier.
FString TierName(int32 Tier);
