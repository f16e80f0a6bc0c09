#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKit.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Level/CorvantisRoadKinds.h"

struct FCitySetup;

// What a kit is for (a city, a station, a forest, rooms, dressing), declared once as a row: the
// tools, the analyzer, the road kinds and the city panel read the rows and spell no purpose word.
// A new purpose is its builder's file plus its row.

// build_with_kit's call as its builder reads it: the arguments, the kit, the set-up holding the
// panel's choices, and whether to replace the earlier build.
struct FKitBuildRequest
{
	TSharedPtr<FJsonObject> Args;
	const FKit& Kit;
	const FCitySetup& Setup;
	bool bReplace = true;
};

// Which sample build_kit_sample makes for the purpose.
enum class EKitSampleVariant : uint8
{
	Facade,
	Room,
	Station,
	Nature,
};

// One count the analyzer's offer weighs: the kit's pieces of these roles, scoring the first step
// whose least count they reach (steps from the highest least count down).
struct FKitOfferCount
{
	TArray<FString> Roles;
	TArray<TPair<int32, double>> Steps;
};

// How the analyzer offers the purpose: the counts' scores add up, Why shows the counts ({0}, {1}...),
// and the pieces of the Serving roles weigh the offer against the other purposes offered.
struct FKitPurposeOffer
{
	TArray<FKitOfferCount> Counts;
	const TCHAR* Why = TEXT("");
	TArray<FString> Serving;
	// Facade pieces set aside only for a tile scale count among the first count and the serving pieces.
	bool bTilePieces = false;
};

// What the city panel asks under the purpose tiles besides the size.
enum class EKitPurposeChoice : uint8
{
	None,
	Style,
	Density,
};

// The city panel's texts of the purpose, English then Spanish.
struct FKitPurposePanel
{
	const TCHAR* Label[2] = {};
	// As the Build button names it.
	const TCHAR* Phrase[2] = {};
	const TCHAR* Icon = TEXT("");
	const TCHAR* Description[2] = {};
	// The closed line drawn for it.
	const TCHAR* Zone[2] = {};
	EKitPurposeChoice Choice = EKitPurposeChoice::None;
	// The density choice's label.
	const TCHAR* ChoiceLabel[2] = {};
	const TCHAR* Hint[2] = {};
	// The line a build leaves in the panel, with the result's numbers named in BuiltCounts as {0}, {1}.
	const TCHAR* Built[2] = {};
	const TCHAR* BuiltCounts[2] = {};
};

struct FKitPurposeRow
{
	// The word of the analysis, the set-up and build_with_kit's purpose argument.
	const TCHAR* Word = TEXT("");
	// Where build_with_kit's purpose list names it; unlisted without a builder.
	int32 ToolOrder = INDEX_NONE;
	// The layers a build of it is counted in.
	TArray<FKitLayer> Layers;
	FKitPurposeOffer Offer;
	// The lines drawn for it.
	TArray<ERoadKind> RoadKinds;
	// build_with_kit's builder, reading the options it takes; null for the city, which build_pcg_city builds.
	FCorvantisToolResult (*Build)(const FKitBuildRequest& Request) = nullptr;
	// build_with_kit's refusal for a kit whose analysis does not offer it; null: it runs for any kit.
	const TCHAR* Missing = nullptr;
	// What build_with_kit's caller does next.
	const TCHAR* Next = TEXT("");
	EKitSampleVariant Sample = EKitSampleVariant::Facade;
	FKitPurposePanel Panel;
};

// Every purpose in the panel's and the analysis' order, the city first. Built once, read-only afterwards.
const TArray<FKitPurposeRow>& GetKitPurposeRows();
// The row of the word, ignoring case; null for any other word.
const FKitPurposeRow* FindKitPurposeRow(const FString& Word);
// The purpose of a kit nothing else names: the city.
const FKitPurposeRow& GetDefaultKitPurpose();
// Whether the word (ignoring case) names the purpose build_pcg_city builds rather than a kit builder.
bool IsCityPurpose(const FString& Word);

const TArray<FKitLayer>& GetCityLayers();
// The layers of a purpose build_with_kit builds (ignoring case); empty for the city and any other word.
const TArray<FKitLayer>& GetPurposeLayers(const FString& Purpose);

// The road kinds a purpose draws, ignoring case; the city's for any other word.
TArray<ERoadKind> RoadKindsForPurpose(const FString& Purpose);
// The same table under the name the panels know it by.
TArray<ERoadKind> GetPurposeLineKinds(const FString& Purpose);
