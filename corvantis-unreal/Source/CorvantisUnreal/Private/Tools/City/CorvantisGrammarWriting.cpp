#include "Tools/City/CorvantisGrammarWriting.h"

#include "Engine/DataAsset.h"
#include "FileHelpers.h"
#include "Tools/City/CorvantisGrammarFields.h"
#include "Tools/City/CorvantisGraphAssets.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
UClass* LoadGrammarClass(const TCHAR* Path)
{
	return LoadClass<UDataAsset>(nullptr, Path, nullptr, LOAD_NoWarn | LOAD_Quiet);
}

TSharedPtr<FJsonObject> MakeSlotRecord(const FString& Symbol, double SizeCm, const FString& RulePath)
{
	TSharedPtr<FJsonObject> Slot = MakeShared<FJsonObject>();
	Slot->SetStringField(TEXT("symbol"), Symbol);
	Slot->SetNumberField(TEXT("size"), SizeCm);
	Slot->SetBoolField(TEXT("scalable"), false);
	Slot->SetBoolField(TEXT("mirror"), false);
	Slot->SetObjectField(TEXT("offset"), MakeSizeJson(0.0, 0.0, 0.0));
	Slot->SetBoolField(TEXT("is corner"), false);
	TSharedPtr<FJsonObject> Rule = MakeShared<FJsonObject>();
	Rule->SetStringField(TEXT("refPath"), RulePath);
	TArray<TSharedPtr<FJsonValue>> Rules;
	Rules.Add(MakeShared<FJsonValueObject>(Rule));
	Slot->SetArrayField(TEXT("shape Grammar Rules"), Rules);
	return Slot;
}
} // namespace

bool WriteGrammarRule(FGrammarWriteContext& Context, const FString& AssetName, const FString& RuleText, const TArray<TSharedPtr<FJsonValue>>& Modules,
	const FString& StoreySymbol, double StoreySizeCm)
{
	// Without the class an asset of the name is never taken: it could be anything.
	UClass* RuleClass = LoadGrammarClass(CorvantisGrammarPaths::RuleClass);
	UObject* Asset = RuleClass ? LoadAssetOrNumberedCopyInFolder(Context.Folder, AssetName, RuleClass) : nullptr;
	if (!Asset)
	{
		Asset = MakeDataAssetOfClass(Context.Folder, AssetName, CorvantisGrammarPaths::RuleClass, Context.Message);
		if (!Asset)
		{
			return false;
		}
	}
	TSharedPtr<FJsonObject> Fields = MakeShared<FJsonObject>();
	Fields->SetObjectField(TEXT("rule"), MakeRuleRecord(RuleText, Modules));
	if (WriteFieldsByName(Asset, Fields).Num() > 0)
	{
		Context.Message = FString::Printf(TEXT("Could not write the rule %s: this engine version's %s did not take the field rule (it has: %s)."),
			*AssetName,
			*Asset->GetClass()->GetName(),
			*ListBlueprintFields(Asset));
		return false;
	}
	Context.PackagesToSave.AddUnique(Asset->GetPackage());
	Context.Slots.Add(MakeShared<FJsonValueObject>(MakeSlotRecord(StoreySymbol, StoreySizeCm, Asset->GetPathName())));
	return true;
}

bool WriteGrammarDefinition(
	FGrammarWriteContext& Context, const FString& GrammarName, const FString& MainGrammar, double MinimumSizeCm, FString& OutPath, TArray<FString>& OutNotSet)
{
	const FString AssetName = TEXT("SGD_") + GrammarName;
	UObject* Demo = StaticLoadObject(UObject::StaticClass(), nullptr, CorvantisGrammarPaths::DemoDefinition, nullptr, LOAD_NoWarn | LOAD_Quiet);
	UObject* Definition = Demo ? DuplicateOrReuseAsset(Demo, Context.Folder, AssetName) : nullptr;
	const bool bFromDemo = Definition != nullptr;
	if (!Definition && !Demo)
	{
		// An asset of the name but of another class is left alone: the new one gets a name of its own.
		if (UClass* DefinitionClass = LoadGrammarClass(CorvantisGrammarPaths::DefinitionClass))
		{
			Definition = LoadAssetOrNumberedCopyInFolder(Context.Folder, AssetName, DefinitionClass);
		}
	}
	if (!Definition)
	{
		Definition = MakeDataAssetOfClass(Context.Folder, AssetName, CorvantisGrammarPaths::DefinitionClass, Context.Message);
		if (!Definition)
		{
			if (Context.Message.IsEmpty())
			{
				Context.Message = FString::Printf(TEXT("Could not create SGD_%s in %s."), *GrammarName, *Context.Folder);
			}
			return false;
		}
	}

	TSharedPtr<FJsonObject> First = MakeShared<FJsonObject>();
	First->SetArrayField(TEXT("Slots"), Context.Slots);
	First->SetStringField(TEXT("main Grammar"), MainGrammar);
	const TArray<FString> FirstNotWritten = WriteFieldsByName(Definition, First);
	if (FirstNotWritten.Num() > 0)
	{
		Context.Message = FString::Printf(TEXT("Could not write %s of the Shape Grammar Definition: this engine version's %s has: %s."),
			*FString::Join(FirstNotWritten, TEXT(", ")),
			*Definition->GetClass()->GetName(),
			*ListBlueprintFields(Definition));
		return false;
	}

	TSharedPtr<FJsonObject> Second = MakeShared<FJsonObject>();
	Second->SetBoolField(TEXT("use Grammar"), true);
	Second->SetBoolField(TEXT("Use Main Grammar"), true);
	Second->SetStringField(TEXT("Description"), FString::Printf(TEXT("Building made by Norwenthal from the %s kit."), *GrammarName));
	Second->SetNumberField(TEXT("Minimum Size"), MinimumSizeCm);
	if (!bFromDemo)
	{
		// A definition of our own has none of the demo's settings: a vertical building along a spline.
		Second->SetStringField(TEXT("rule Grammar"), FString());
		Second->SetStringField(TEXT("orientation"), TEXT("vertical"));
		Second->SetStringField(TEXT("Spawn on"), TEXT("Spline"));
		Second->SetBoolField(TEXT("Center base"), false);
		Second->SetBoolField(TEXT("Centered Spline"), false);
		Second->SetBoolField(TEXT("Reverse Spline"), false);
	}
	OutNotSet = WriteFieldsByName(Definition, Second);
	// The two names are one setting spelled by different versions: one of them taken is enough.
	const bool bUseGrammar = OutNotSet.Contains(TEXT("use Grammar"));
	if (bUseGrammar != OutNotSet.Contains(TEXT("Use Main Grammar")))
	{
		OutNotSet.Remove(TEXT("use Grammar"));
		OutNotSet.Remove(TEXT("Use Main Grammar"));
	}

	Context.PackagesToSave.AddUnique(Definition->GetPackage());
	if (!UEditorLoadingAndSavingUtils::SavePackages(Context.PackagesToSave, false))
	{
		// A saved package is clean again: the dirty ones are those the editor refused.
		TArray<FString> NotSaved;
		for (const UPackage* Package : Context.PackagesToSave)
		{
			if (Package && Package->IsDirty())
			{
				NotSaved.Add(Package->GetName());
			}
		}
		if (NotSaved.Num() == 0)
		{
			for (const UPackage* Package : Context.PackagesToSave)
			{
				NotSaved.Add(Package->GetName());
			}
		}
		Context.Message = FString::Printf(TEXT("Could not save %s: the grammar's assets are in the project unsaved."), *FString::Join(NotSaved, TEXT(", ")));
		return false;
	}
	OutPath = Definition->GetPathName();
	return true;
}
