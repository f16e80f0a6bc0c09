#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Tools/CorvantisToolResult.h"

struct FKit;
struct FKitMesh;

// The facade pieces the storey rules are made from, each list in kit order.
struct FFacadePieceSets
{
	TArray<const FKitMesh*> WindowPieces;
	TArray<const FKitMesh*> Corners;
	TArray<const FKitMesh*> FirstFiller;
	TArray<const FKitMesh*> ShopFronts;
	TArray<const FKitMesh*> Doors;
	TArray<const FKitMesh*> MainWalls;
	// Ground, upper and top: piece name in lower case -> uses in the kit's examples.
	TMap<FString, int32> TierWeights[3];
};

// The grammar text of a list of pieces under a symbol prefix ("Win1", "{Win1, Win2}", weighted
// "{Win1:9, Win2:5}" when the map has uses), at most three pieces; their module descriptions are
// appended to Modules.
FString MakeSymbolList(
	const TArray<const FKitMesh*>& Pieces, const FString& Prefix, bool bScalable, const TMap<FString, int32>* Weights, TArray<TSharedPtr<FJsonValue>>& Modules);
// The texts as one random choice; a single symbol stays as it is.
FString MergeSymbolChoices(const TArray<FString>& Texts);
// The rule text of the storey tier (0 ground, 1 upper, 2 top), its modules appended to Modules.
FString BuildStoreyRuleText(const FFacadePieceSets& Sets, int32 Tier, TArray<TSharedPtr<FJsonValue>>& Modules);

// Writes the rule assets and the definition of a building grammar made from the kit's facade pieces
// into /Game/Norwenthal/Grammar/<name>, and fills Result with what was made. False with OutMessage.
bool BuildBuildingGrammar(const FKit& Kit, const FString& WantedName, FString& SgdPath, const TSharedPtr<FJsonObject>& Result, FString& OutMessage);

FCorvantisToolResult HandleMakeBuildingGrammar(const TSharedPtr<FJsonObject>& Args);
