#pragma once

#include "City/CorvantisCityKit.h"
#include "CorvantisKit.h"

class UObject;

// The words of a name: letters only, split at case changes, lower case; Text is the whole name in lower case.
struct FNameWords
{
	TArray<FString> Tokens;
	FString Text;

	// True when a token is one of the words (or its plural in "s" or "es"), or when a word of six
	// characters or more occurs anywhere in Text, so run-together names ("streetlight") still match.
	bool TokensContainWord(const TArray<FString>& Words) const;
};

// One layer of a city or of another purpose, with the roles whose meshes fill it.
struct FKitLayer
{
	FString Name;
	TArray<FString> Roles;
	FString MissingRole;
};

// The token equals the word, or the word followed by "s" or "es", ignoring case.
bool IsWordOrPlural(const FString& Token, const FString& Word);

// Names are matched in lower case whatever their language: FString::ToLower folds ASCII letters only,
// so "Ático" would stay apart from "ático".
FString LowerCaseName(const FString& Name);

// The 53 known role texts in the order they are listed to users. Built once, read-only afterwards.
const TArray<FString>& GetKnownRoles();

// Reads a role typed by a user or stored in a profile; false when it is not a known role.
bool NormalizeRoleName(const FString& RoleText, FString& OutCategory, FString& OutPart);

FNameWords SplitNameWords(const FString& Name);

// The part of a road piece from its words and size; empty for curves, corners and raised pieces.
FString ClassifyRoadPieceWord(const FNameWords& Words, const FVector& Size);

// Per layer, how many of the kit's pieces hold one of its roles, with up to three of them as examples
// or the role it misses; a purpose's layers are its row's (DescribeKitLayers).
TSharedPtr<FJsonObject> DescribeLayers(const FKit& Kit, const TArray<FKitLayer>& Layers);

// The purpose ids of the kit's analysis, in the analysis' order.
TArray<FString> GetKitPurposes(const FKit& Kit);

// The value at quantile Q of the numbers (index (n - 1) * Q rounded half up); 0 for no numbers.
double RoundedQuantileOf(const TArray<double>& Numbers, double Q);

TSharedPtr<FJsonObject> MakeSizeJson(double X, double Y, double Z);
