// Blueprint data asset classes declared from data: loading by class path, Blueprint member names,
// values of their own per instance and whole copies on duplication, and refused declarations.
#include "PluginTestSupport.h"

#include "AssetToolsModule.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/DataAsset.h"
#include "Engine/StaticMesh.h"
#include "Misc/PackageName.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/BlueprintDataClasses.h"
#include "StandInFixture.h"
#include "ToolsetLibrary.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <string>

using TestSupport::Utf8;

namespace
{
const TCHAR* RuleClassPath = TEXT("/PCGPrimitives/Grammar/BP/BP_ShapeGrammarRule.BP_ShapeGrammarRule_C");
const TCHAR* DefinitionClassPath = TEXT("/PCGPrimitives/Grammar/BP/BP_ShapeGrammarDefinition.BP_ShapeGrammarDefinition_C");
const TCHAR* DemoPath = TEXT("/PCGPrimitives/Grammar/DataAsset/Bldg_Demo/SGD_Bldg_Demo.SGD_Bldg_Demo");

// Compares whole objects as one string: two objects of a class hold equal values when their
// property texts match, so a single comparison covers the nested records too.
std::string Read(UObject* Object)
{
	return Utf8(UToolsetLibrary::GetObjectProperties(Object));
}
} // namespace

class BlueprintDataClasses : public FPluginTest
{
protected:
	void SetUp() override
	{
		// The settings text turns the plugin's automatic server start off, so the tests run
		// against the editor state alone.
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		// A fixture that does not load ends the set-up here with the loader's reason; the test
		// bodies rely on its classes and do not check for them again.
		ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_GRAMMAR_FIXTURE), Error)) << Utf8(Error);
	}

	// Looks a property up by the name shown in the editor, because the internal name has a
	// generated suffix that a test cannot spell out. Gives null when no property matches; several
	// callers dereference the result at once, so a renamed fixture field stops them there.
	static const FProperty* Shown(const UClass* Class, const TCHAR* DisplayName)
	{
		for (TFieldIterator<FProperty> It(Class); It; ++It)
		{
			if (It->GetMetaData(TEXT("DisplayName")) == DisplayName)
				return *It;
		}
		return nullptr;
	}
};

TEST_F(BlueprintDataClasses, DeclaredClassesLoadByPathWithShownNamesAndSuffixedInternalNames)
{
	UClass* Rule = LoadClass<UDataAsset>(nullptr, RuleClassPath, nullptr, LOAD_Quiet);
	UClass* Definition = LoadClass<UDataAsset>(nullptr, DefinitionClassPath, nullptr, LOAD_Quiet);
	ASSERT_TRUE(Rule && Definition);
	EXPECT_NE(Cast<UBlueprintGeneratedClass>(static_cast<const UClass*>(Definition)), nullptr);
	EXPECT_EQ(Definition->GetSuperClass(), UDataAsset::StaticClass());
	EXPECT_EQ(Utf8(Definition->GetName()), "BP_ShapeGrammarDefinition_C");
	// The Blueprint asset itself is content at the package's path.
	EXPECT_NE(UE::StandIn::FindAsset(TEXT("/PCGPrimitives/Grammar/BP/BP_ShapeGrammarRule.BP_ShapeGrammarRule")), nullptr);

	for (const TCHAR* Name : {TEXT("Use Main Grammar"), TEXT("Spawn on"), TEXT("main Grammar")})
	{
		const FProperty* P = Shown(Definition, Name);
		ASSERT_NE(P, nullptr) << Utf8(FString(Name));
		const std::string Internal = Utf8(P->GetName());
		// Spaces are dropped from the shown name to get the start of the internal one: "Spawn on"
		// gives "Spawnon".
		const std::string Base = Utf8(FString(Name).Replace(TEXT(" "), TEXT("")));
		EXPECT_EQ(Internal.rfind(Base + "_", 0), 0u) << Internal;
		// The length is the base, an underscore, a one-digit index with its underscore, and 32
		// characters of suffix: for "Spawnon" that is 7 + 1 + 2 + 32 = 42. A field with a
		// two-digit index would be one longer, so the names listed here need an index below 10.
		EXPECT_EQ(Internal.size(), Base.size() + 1 + 2 + 32) << Internal;
	}
	// The same declaration names its members the same way every time.
	EXPECT_EQ(UE::StandIn::MakeBlueprintMemberName(DefinitionClassPath, TEXT("Spawn on"), 7), Shown(Definition, TEXT("Spawn on"))->GetName());
	// Same field name and index but another class path gives another name, so the path takes part
	// in making the suffix.
	EXPECT_NE(UE::StandIn::MakeBlueprintMemberName(RuleClassPath, TEXT("Spawn on"), 7), Shown(Definition, TEXT("Spawn on"))->GetName());
}

TEST_F(BlueprintDataClasses, EachInstanceHoldsItsOwnValuesAndADuplicateCopiesThemWhole)
{
	UObject* Demo = StaticLoadObject(UDataAsset::StaticClass(), nullptr, DemoPath, nullptr, LOAD_Quiet);
	ASSERT_NE(Demo, nullptr);
	const std::string DemoValues = Read(Demo);
	// The closing brackets are part of the check: they end the reference, its rule list, the slot
	// record and the slot list, so this rule is the last entry of the last slot.
	EXPECT_NE(DemoValues.find(R"(Floor.SGR_Bldg_Demo_Floor"}]}])"), std::string::npos) << DemoValues;
	EXPECT_NE(DemoValues.find(R"(":"Points")"), std::string::npos) << DemoValues;
	// Loading the asset and reading its properties must not mark its package as changed.
	EXPECT_FALSE(Demo->GetPackage()->IsDirty());

	UClass* Definition = Demo->GetClass();
	// An instance made straight from the class, without an asset behind it. The test owns it and
	// deletes it at the end.
	UObject* Fresh = Definition->CreateInstance();
	const std::string FreshValues = Read(Fresh);
	EXPECT_NE(FreshValues.find(R"(:[],)"), std::string::npos) << FreshValues;
	EXPECT_NE(FreshValues, DemoValues);

	IAssetTools& Tools = FAssetToolsModule::GetModule().Get();
	UObject* Copy = Tools.DuplicateAsset(TEXT("SGD_Copy"), TEXT("/Game/Norwenthal/Grammar/Copy"), Demo);
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Copy->GetClass(), Definition);
	EXPECT_EQ(Read(Copy), DemoValues);
	// The copy's slot list and records are its own.
	const FString Slot = FString::Printf(TEXT("{\"%s\": [{\"symbol\": \"L9\"}, {\"symbol\": \"L8\"}]}"), *Shown(Definition, TEXT("Slots"))->GetName());
	// The JSON is keyed by the internal name of Slots, and it replaces the list with two records,
	// L9 and L8. If the duplicate shared array storage with its source, the demo's text would
	// change as well.
	ASSERT_TRUE(UToolsetLibrary::SetObjectProperties(Copy, Slot, EBypassContainerCheck::Bypass));
	EXPECT_EQ(Read(Demo), DemoValues);
	EXPECT_NE(Read(Copy).find(R"("L8")"), std::string::npos);
	EXPECT_EQ(Read(Fresh), FreshValues);

	// References held in nested records are what the asset refers to.
	TArray<const UObject*> Referenced;
	Demo->StandInGetReferencedObjects(Referenced);
	// The one reference sits in a rule list inside a slot record inside the slot list, so the
	// collector has to go down through arrays and structures to find it.
	ASSERT_EQ(Referenced.Num(), 1);
	EXPECT_EQ(Utf8(Referenced[0]->GetName()), "SGR_Bldg_Demo_Floor");
	delete Fresh;
}

TEST_F(BlueprintDataClasses, UnsoundDeclarationsAreRefusedWithTheReason)
{
	// Entry is one asset declaration as JSON and Error the exact message expected for it. The last
	// two entries declare assets rather than classes: one of a class that does not exist, one with
	// a value its field cannot take.
	struct FCase
	{
		const char* Entry;
		const char* Error;
	} Cases[] = {
		{R"({"path": "/Game/T/BP_A", "class": "BlueprintDataClass", "fields": [{"name": "a", "type": "text"}]})", "field a has an unknown type text"},
		{R"({"path": "/Game/T/BP_B", "class": "BlueprintDataClass", "fields": [{"name": "b", "type": "struct", "struct": "S_Later"}]})",
			"field b names a structure not declared before it"},
		{R"({"path": "/Game/T/BP_C", "class": "BlueprintDataClass", "fields": [{"name": "c", "type": "object", "class": "/Game/T/BP_Gone.BP_Gone_C"}]})",
			"field c refers to a class /Game/T/BP_Gone.BP_Gone_C that is not loaded"},
		{R"({"path": "/Game/T/BP_D", "class": "BlueprintDataClass", "fields": [{"name": "d", "type": "enum"}]})",
			"d of /Game/T/BP_D.BP_D_C is an enumeration without entries"},
		{R"({"path": "/Game/T/BP_E", "class": "BlueprintDataClass", "fields": [{"name": "e", "type": "int"}, {"name": "f", "internal": "e_1", "type": "int"},)"
		 R"({"name": "g", "internal": "e_1", "type": "int"}]})",
			"/Game/T/BP_E.BP_E_C declares a field without a name or twice: e_1"},
		{R"({"path": "/Game/T/BP_F", "class": "BlueprintDataClass", "parent": "/Game/T/BP_None.BP_None_C"})",
			"/Game/T/BP_F.BP_F_C needs a data asset class to derive from"},
		{R"({"path": "/Game/T/SGD_G", "class": "/Game/T/BP_Gone.BP_Gone_C"})",
			"asset class /Game/T/BP_Gone.BP_Gone_C is not a data asset class declared before it"},
		{R"({"path": "/Game/T/SGD_H", "class": "/PCGPrimitives/Grammar/BP/BP_ShapeGrammarDefinition.BP_ShapeGrammarDefinition_C", "properties": {"Spawn on": "Sky"}})",
			"the properties of /Game/T/SGD_H.SGD_H do not fit its class"},
	};
	for (const FCase& Case : Cases)
	{
		FString Error;
		// Each entry is wrapped as the sole asset of a fixture of its own, so a refusal comes from
		// that entry and not from its neighbours.
		EXPECT_FALSE(UE::StandIn::LoadFixture(FString((std::string(R"({"assets": [)") + Case.Entry + "]}").c_str()), Error)) << Case.Entry;
		EXPECT_EQ(Utf8(Error), Case.Error);
	}
	// A parent of this kind passes its fields on; the child's own come after them.
	FString Error;
	// The order in the list matters: the child names its parent's class and the asset names the
	// child's class, and both must be declared by then.
	ASSERT_TRUE(
		UE::StandIn::LoadFixture(TEXT(R"({"assets": [{"path": "/Game/T/BP_Base", "class": "BlueprintDataClass", "fields": [{"name": "base", "type": "int"}]},
		{"path": "/Game/T/BP_Child", "class": "BlueprintDataClass", "parent": "/Game/T/BP_Base.BP_Base_C", "fields": [{"name": "own", "type": "string"}]},
		{"path": "/Game/T/DA_Child", "class": "/Game/T/BP_Child.BP_Child_C", "properties": {"base": 4, "own": "x"}}]})"),
			Error))
		<< Utf8(Error);
	const std::string Values = Read(UE::StandIn::FindAsset(TEXT("/Game/T/DA_Child.DA_Child")));
	// The index goes on from the parent's fields, base being 0 and own 1, while the property text
	// lists the child's own field first. Hence the text opens with own_1_ and ends with the
	// parent's value 4.
	EXPECT_NE(Values.find(R"({"own_1_)"), std::string::npos) << Values;
	EXPECT_NE(Values.find(R"(":"x","base_0_)"), std::string::npos) << Values;
	EXPECT_NE(Values.find(R"(":4})"), std::string::npos) << Values;
}

namespace
{
// The member whose internal name begins with the Blueprint name Base ("modulesInfos" for
// "modulesInfos_3_<suffix>"), or null.
TSharedPtr<FJsonValue> Member(const TSharedPtr<FJsonObject>& Object, const FString& Base)
{
	// The underscore added to Base keeps a longer name from matching: "rule" finds "rule_0_..."
	// but not "rules_0_...". The first match wins.
	for (const auto& Pair : Object->Values)
	{
		if (Pair.Key.StartsWith(Base + TEXT("_")))
			return Pair.Value;
	}
	return nullptr;
}

// Parses the property text so that nested records can be walked. Callers use the result without a
// null check, so the object has to exist and its text has to parse.
TSharedPtr<FJsonObject> ReadJson(UObject* Object)
{
	TSharedPtr<FJsonObject> Json;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(UToolsetLibrary::GetObjectProperties(Object)), Json);
	return Json;
}
} // namespace

TEST_F(BlueprintDataClasses, TheRoadGrammarsRulesNameTheMeshesOfTheirModules)
{
	UObject* Roads =
		StaticLoadObject(UDataAsset::StaticClass(), nullptr, TEXT("/PCGPrimitives/Grammar/DataAsset/Roads/SGD_Roads.SGD_Roads"), nullptr, LOAD_Quiet);
	ASSERT_NE(Roads, nullptr);
	TArray<std::string> Meshes;
	// Each list is held while it is walked: the parsed objects own their members.
	const TArray<TSharedPtr<FJsonValue>> Slots = Member(ReadJson(Roads), TEXT("Slots"))->AsArray();
	for (const TSharedPtr<FJsonValue>& Slot : Slots)
	{
		const TArray<TSharedPtr<FJsonValue>> Rules = Member(Slot->AsObject(), TEXT("shapeGrammarRules"))->AsArray();
		for (const TSharedPtr<FJsonValue>& Rule : Rules)
		{
			// A rule is held as an object reference, written as a record with a refPath; loading
			// that path gives the rule asset, whose own text is parsed in turn.
			UObject* RuleAsset = StaticLoadObject(UDataAsset::StaticClass(), nullptr, *Rule->AsObject()->GetStringField(TEXT("refPath")), nullptr, LOAD_Quiet);
			ASSERT_NE(RuleAsset, nullptr);
			const TSharedPtr<FJsonObject> Record = Member(ReadJson(RuleAsset), TEXT("rule"))->AsObject();
			const TArray<TSharedPtr<FJsonValue>> Modules = Member(Record, TEXT("modulesInfos"))->AsArray();
			for (const TSharedPtr<FJsonValue>& Module : Modules)
			{
				const FString MeshPath = Member(Module->AsObject(), TEXT("mesh"))->AsObject()->GetStringField(TEXT("refPath"));
				EXPECT_NE(LoadObject<UStaticMesh>(nullptr, *MeshPath, nullptr, LOAD_Quiet), nullptr) << Utf8(MeshPath);
				// The short name is what follows the last slash, so the package and object parts
				// both stay: "SM_Road_Curb.SM_Road_Curb".
				Meshes.Add(Utf8(FPackageName::GetShortName(MeshPath)));
			}
		}
	}
	// The names were gathered in the order of slots, rules and modules, so this checks the order
	// and the absence of repeats as well as the meshes themselves.
	EXPECT_EQ(Meshes, (TArray<std::string>{"SM_Road_Curb.SM_Road_Curb", "SM_Road_Sidewalk.SM_Road_Sidewalk", "SM_Road_Lane.SM_Road_Lane"}));
}
