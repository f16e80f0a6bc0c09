#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

class UPackage;

// The shape grammar classes and the demo definition of the PCG Primitives plug-in's content.
namespace CorvantisGrammarPaths
{
inline const TCHAR* const RuleClass = TEXT("/PCGPrimitives/Grammar/BP/BP_ShapeGrammarRule.BP_ShapeGrammarRule_C");
inline const TCHAR* const DefinitionClass = TEXT("/PCGPrimitives/Grammar/BP/BP_ShapeGrammarDefinition.BP_ShapeGrammarDefinition_C");
inline const TCHAR* const DemoDefinition = TEXT("/PCGPrimitives/Grammar/DataAsset/Bldg_Demo/SGD_Bldg_Demo.SGD_Bldg_Demo");
} // namespace CorvantisGrammarPaths

// What one grammar's writing carries from rule to rule: its content folder, the first failure's
// message, the packages to save at the end and the slots the definition names.
struct FGrammarWriteContext
{
	FString Folder;
	FString Message;
	TArray<UPackage*> PackagesToSave;
	TArray<TSharedPtr<FJsonValue>> Slots;
};

// Writes the rule asset AssetName in the context's folder (reused when one of the rule class is
// there, or its numbered copy beside another class's asset, else made) with the rule text and its modules, and adds its slot for the storey. False with
// the context's message when the class is missing, nothing could be made or the rule was not taken.
bool WriteGrammarRule(FGrammarWriteContext& Context, const FString& AssetName, const FString& RuleText, const TArray<TSharedPtr<FJsonValue>>& Modules,
	const FString& StoreySymbol, double StoreySizeCm);

// Makes or reuses "SGD_" + GrammarName in the context's folder (from the demo definition when the
// content has it), writes the slots and the main grammar (both must be taken), then the settings
// (those not taken are OutNotSet, never a failure), and saves every package of the grammar.
// False with the context's message, a refused save included; OutPath is the definition's object path.
bool WriteGrammarDefinition(
	FGrammarWriteContext& Context, const FString& GrammarName, const FString& MainGrammar, double MinimumSizeCm, FString& OutPath, TArray<FString>& OutNotSet);
