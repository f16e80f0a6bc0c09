// Graph parameters written from JSON (set_pcg_params) and sized from a kit's measures, against the
// stand-in's property bags and simulated generation.
#include "PluginTestSupport.h"

#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include "CorvantisAutoCityParams.h"
#include "CorvantisPcgParams.h"
#include "Editor.h"
#include "Engine/Engine.h"
#include "PCGComponent.h"
#include "PCGGraph.h"
#include "PCGManagedResource.h"
#include "CorvantisPcgVolumes.h"
#include "StandIn/EditorTransactions.h"
#include "StandInFixture.h"
#include "StructUtils/PropertyBag.h"
#include "Tools/CorvantisToolRegistry.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using TestSupport::Utf8;

namespace
{
// A project graph taking one parameter of each kind set_pcg_params writes or refuses, and spawning a
// mesh; what it uses comes before it.
const char* const ParamGraphFixture = R"({"path": "/Game/Kit/SM_A", "class": "StaticMesh"},
	{"path": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "class": "PCGGraph", "parameters": [{"name": "Assets", "type": 13, "container": "array"}]},
	{"path": "/Game/PCG/Params", "class": "PCGGraph", "parameters": [
	{"name": "LotWidth", "type": 6, "value": 12},
	{"name": "Small", "type": 2, "value": 1},
	{"name": "Count", "type": 3, "value": 1},
	{"name": "Big", "type": 4, "value": 1},
	{"name": "Ratio", "type": 5, "value": 1},
	{"name": "Flag", "type": 1, "value": false},
	{"name": "Tag", "type": 7, "value": "a"},
	{"name": "Label", "type": 8, "value": "a"},
	{"name": "Title", "type": 9, "value": "a"},
	{"name": "Style", "type": 10, "enum": ["Grid", "Organic"], "enum_name": "EStyle"},
	{"name": "Lonely", "type": 10, "enum": []},
	{"name": "Offset", "type": 11, "struct": "Vector"},
	{"name": "Spot", "type": 11, "struct": "Vector2D"},
	{"name": "Turn", "type": 11, "struct": "Rotator"},
	{"name": "Mesh", "type": 12},
	{"name": "Soft", "type": 13},
	{"name": "Kind", "type": 14},
	{"name": "Assets", "type": 13, "container": "array"},
	{"name": "Tiny", "type": 16, "value": 1},
	{"name": "Short", "type": 17, "value": 1},
	{"name": "Word", "type": 18, "value": 1},
	{"name": "Wide", "type": 19, "value": 1},
	{"name": "Huge", "type": 20, "value": 1}],
	"nodes": [{"title": "Source"}, {"title": "Trees", "subgraph": "/PCGPrimitives/Primitives/Spawn/Spawn_Assets", "params": {"Assets": ["/Game/Kit/SM_A.SM_A"]}}],
	"edges": [[0, "Out", 1, "In"]]})";

std::string ParamJson(const TSharedPtr<FJsonObject>& Object)
{
	FString Text;
	FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Utf8(Text);
}

std::string ParamJson(const TArray<TSharedPtr<FJsonValue>>& Values)
{
	FString Text;
	FJsonSerializer::Serialize(Values, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Utf8(Text);
}

TSharedPtr<FJsonValue> ParamValue(const char* Json)
{
	TSharedPtr<FJsonValue> Value;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Json)), Value);
	return Value;
}

TSharedPtr<FJsonObject> ParamArgs(const char* Json)
{
	TSharedPtr<FJsonObject> Args;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Json)), Args);
	return Args;
}
} // namespace

class PcgParams : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(
			UE::StandIn::LoadFixture(FString((std::string(R"({"assets": [)") + ParamGraphFixture +
										 R"(], "actors": [{"class": "PCGVolume", "label": "Town", "graph": "/Game/PCG/Params.Params", "scale": [50, 50, 5]}]})")
												 .c_str()),
				Error))
			<< Utf8(Error);
		Component = FindTown();
		ASSERT_NE(Component, nullptr);
	}

	static UPCGComponent* FindTown()
	{
		for (AActor* Actor : GEditor->GetEditorWorldContext().World()->StandInGetActors())
			if (Actor->GetActorLabel() == TEXT("Town"))
				return Actor->FindComponentByClass<UPCGComponent>();
		return nullptr;
	}

	std::string ValueOf(const TCHAR* Name) const
	{
		const TValueOrError<FString, EPropertyBagResult> Text = Component->GetGraphInstance()->GetUserParametersStruct()->GetValueSerializedString(FName(Name));
		return Text.HasValue() ? Utf8(Text.GetValue()) : std::string("<none>");
	}

	static TSharedPtr<FJsonObject> Run(const char* Arguments) { return GetBuiltInTools().Run(TEXT("set_pcg_params"), ParamArgs(Arguments)).ToJson(); }

	static void GenerateToTheEnd()
	{
		for (int32 Tick = 0; Tick < 10000 && UPCGComponent::StandInTickGeneration(); ++Tick)
		{
		}
	}

	UPCGComponent* Component = nullptr;
};

TEST_F(PcgParams, EachValueIsConvertedToItsParametersTypeOrRefusedWithItsReason)
{
	const double Infinite = std::numeric_limits<double>::infinity();
	// One character past what the engine takes as a name.
	const std::string LongText = "\"/Game/" + std::string(1018, 'x') + "\"";
	const struct
	{
		const TCHAR* Key;
		TSharedPtr<FJsonValue> Value;
		const TCHAR* Param;
		const char* Written;
		const char* Reason;
	} Cases[] = {
		{TEXT("lotwidth"), ParamValue("13.5"), TEXT("LotWidth"), "13.500000", nullptr},
		{TEXT("Small"), ParamValue("300"), TEXT("Small"), "255", nullptr},
		{TEXT("Small"), ParamValue("-7.9"), TEXT("Small"), "0", nullptr},
		{TEXT("Count"), ParamValue("2.5"), TEXT("Count"), "3", nullptr},
		{TEXT("Count"), ParamValue("-2.5"), TEXT("Count"), "-2", nullptr},
		{TEXT("Count"), ParamValue("3e9"), TEXT("Count"), "2147483647", nullptr},
		{TEXT("Count"), ParamValue("-3e9"), TEXT("Count"), "-2147483648", nullptr},
		{TEXT("Count"), MakeShared<FJsonValueNumber>(Infinite), TEXT("Count"), "-2147483648", "expected a int value"},
		{TEXT("Count"), MakeShared<FJsonValueNumber>(std::nan("")), TEXT("Count"), "-2147483648", "expected a int value"},
		{TEXT("Count"), ParamValue(R"("many")"), TEXT("Count"), "-2147483648", "expected a int value"},
		{TEXT("Big"), ParamValue("2.9"), TEXT("Big"), "2", nullptr},
		{TEXT("Big"), ParamValue("1e30"), TEXT("Big"), "9223372036854775807", nullptr},
		{TEXT("Big"), MakeShared<FJsonValueNumber>(-Infinite), TEXT("Big"), "9223372036854775807", "expected a int64 value"},
		{TEXT("Tiny"), ParamValue("200"), TEXT("Tiny"), "127", nullptr},
		{TEXT("Tiny"), ParamValue("-7.9"), TEXT("Tiny"), "-7", nullptr},
		{TEXT("Short"), ParamValue("40000"), TEXT("Short"), "32767", nullptr},
		{TEXT("Short"), ParamValue("-40000"), TEXT("Short"), "-32768", nullptr},
		{TEXT("Word"), ParamValue("70000"), TEXT("Word"), "65535", nullptr},
		{TEXT("Word"), ParamValue("-1"), TEXT("Word"), "0", nullptr},
		{TEXT("Wide"), ParamValue("3e9"), TEXT("Wide"), "3000000000", nullptr},
		{TEXT("Wide"), ParamValue("5e9"), TEXT("Wide"), "4294967295", nullptr},
		{TEXT("Wide"), ParamValue("-4"), TEXT("Wide"), "0", nullptr},
		{TEXT("Wide"), MakeShared<FJsonValueNumber>(std::nan("")), TEXT("Wide"), "0", "expected a int value"},
		{TEXT("Huge"), ParamValue("-5"), TEXT("Huge"), "0", nullptr},
		{TEXT("Huge"), ParamValue("2.9"), TEXT("Huge"), "2", nullptr},
		{TEXT("Ratio"), ParamValue("1e300"), TEXT("Ratio"), "340282346638528859811704183484516925440.000000", nullptr},
		{TEXT("Flag"), ParamValue("true"), TEXT("Flag"), "True", nullptr},
		{TEXT("Flag"), ParamValue("0"), TEXT("Flag"), "False", nullptr},
		{TEXT("Flag"), ParamValue("[1]"), TEXT("Flag"), "False", "expected a bool value"},
		{TEXT("Tag"), ParamValue(R"("North")"), TEXT("Tag"), "North", nullptr},
		{TEXT("Tag"), ParamValue(LongText.c_str()), TEXT("Tag"), "North", "expected a string value"},
		{TEXT("Label"), ParamValue("{}"), TEXT("Label"), "a", "expected a string value"},
		{TEXT("Title"), ParamValue(R"("x")"), TEXT("Title"), "a", "string parameters are edited in the graph (Epic MCP, PCG Toolset)"},
		{TEXT("Kind"), ParamValue(R"("/Game/Kit/SM_A.SM_A")"), TEXT("Kind"), "None", "class parameters are edited in the graph (Epic MCP, PCG Toolset)"},
		{TEXT("Style"), ParamValue(R"("organic")"), TEXT("Style"), "Organic", nullptr},
		{TEXT("Style"), ParamValue(R"("EStyle::Grid")"), TEXT("Style"), "Grid", nullptr},
		{TEXT("Style"), ParamValue("1.7"), TEXT("Style"), "Organic", nullptr},
		{TEXT("Style"), ParamValue("-1"), TEXT("Style"), "Organic", "expected a enum value"},
		{TEXT("Style"), ParamValue("2"), TEXT("Style"), "Organic", "expected a enum value"},
		{TEXT("Style"), ParamValue(R"("EStyle_MAX")"), TEXT("Style"), "Organic", "expected a enum value"},
		{TEXT("Style"), ParamValue(R"("Radial")"), TEXT("Style"), "Organic", "expected a enum value"},
		{TEXT("Turn"), ParamValue("[10, 20, 30]"), TEXT("Turn"), "(Pitch=10.000000,Yaw=20.000000,Roll=30.000000)", nullptr},
		{TEXT("Turn"), ParamValue(R"({"pitch": 1, "yaw": 2, "roll": 3})"), TEXT("Turn"), "(Pitch=1.000000,Yaw=2.000000,Roll=3.000000)", nullptr},
		{TEXT("Offset"),
			ParamValue(R"({"x": 1, "y": 2})"),
			TEXT("Offset"),
			"",
			"expected struct Vector as [x, y, z] (or the struct's fields); other structs are edited in the graph"},
		{TEXT("Offset"),
			ParamValue(R"([1, "2", 3])"),
			TEXT("Offset"),
			"",
			"expected struct Vector as [x, y, z] (or the struct's fields); other structs are edited in the graph"},
		{TEXT("Offset"), ParamValue(R"({"x": 1, "y": 2, "z": 3})"), TEXT("Offset"), "(X=1.000000,Y=2.000000,Z=3.000000)", nullptr},
		{TEXT("Spot"), ParamValue("[4, 5]"), TEXT("Spot"), "(X=4.000000,Y=5.000000)", nullptr},
		{TEXT("Mesh"), ParamValue(R"("/Game/Kit/SM_A.SM_A")"), TEXT("Mesh"), "/Game/Kit/SM_A.SM_A", nullptr},
		{TEXT("Mesh"), ParamValue(R"("/Game/Kit/SM_Gone.SM_Gone")"), TEXT("Mesh"), "/Game/Kit/SM_A.SM_A", "asset /Game/Kit/SM_Gone.SM_Gone not found"},
		{TEXT("Soft"), ParamValue(R"("/Game/Kit/SM_Later.SM_Later")"), TEXT("Soft"), "/Game/Kit/SM_Later.SM_Later", nullptr},
		{TEXT("Mesh"), ParamValue(LongText.c_str()), TEXT("Mesh"), "/Game/Kit/SM_A.SM_A", "expected a asset value"},
		{TEXT("Soft"), ParamValue(LongText.c_str()), TEXT("Soft"), "/Game/Kit/SM_Later.SM_Later", "expected a asset value"},
		{TEXT("Style"), ParamValue(LongText.c_str()), TEXT("Style"), "", "expected a enum value"},
		// Refused while the parameter still follows the graph: it must go on following it.
		{TEXT("Assets"),
			ParamValue(R"(["/Game/Kit/SM_B.SM_B", 5])"),
			TEXT("Assets"),
			"",
			"the list was not accepted: check every item is an existing asset path of the expected type"},
		{TEXT("Assets"), ParamValue(R"(["/Game/Kit/SM_A.SM_A"])"), TEXT("Assets"), "(\"/Game/Kit/SM_A.SM_A\")", nullptr},
		{TEXT("Assets"),
			ParamValue(R"(["/Game/Kit/SM_B.SM_B", 5])"),
			TEXT("Assets"),
			"(\"/Game/Kit/SM_A.SM_A\")",
			"the list was not accepted: check every item is an existing asset path of the expected type"},
		{TEXT("Assets"),
			ParamValue(R"("/Game/Kit/SM_A.SM_A")"),
			TEXT("Assets"),
			"(\"/Game/Kit/SM_A.SM_A\")",
			"expected a list (array), e.g. [\"/Game/Kit/SM_A.SM_A\"]"},
		{TEXT("Nowhere"), ParamValue("1"), TEXT("Nowhere"), "<none>", "no parameter with that name on this graph (see describe_pcg_graph)"},
	};
	UPCGGraphInstance* Instance = Component->GetGraphInstance();
	for (const auto& Case : Cases)
	{
		TSharedPtr<FJsonObject> Values = MakeShared<FJsonObject>();
		Values->SetField(Case.Key, Case.Value);
		TArray<TSharedPtr<FJsonValue>> Applied;
		TArray<TSharedPtr<FJsonValue>> Rejected;
		const auto FindDesc = [&] { return Instance->GetUserParametersStruct()->FindPropertyDescByName(FName(Case.Param)); };
		const bool bWasOverridden = FindDesc() && Instance->IsPropertyOverridden(FindDesc()->CachedProperty);
		ApplyGraphParams(Instance, Instance->GetUserParametersStruct(), Values, Applied, Rejected);
		// Looked up again: a list write may rebuild the bag.
		const FPropertyBagPropertyDesc* Desc = FindDesc();
		const std::string Label = Utf8(Case.Key) + " = " + ParamJson(TArray<TSharedPtr<FJsonValue>>{Case.Value}).substr(0, 80);
		if (Case.Reason)
		{
			EXPECT_EQ(ParamJson(Applied), "[]") << Label;
			ASSERT_EQ(Rejected.Num(), 1) << Label;
			EXPECT_EQ(Utf8(Rejected[0]->AsObject()->GetStringField(TEXT("name"))), Utf8(Case.Key)) << Label;
			EXPECT_EQ(Utf8(Rejected[0]->AsObject()->GetStringField(TEXT("reason"))), Case.Reason) << Label;
			if (Desc)
			{
				EXPECT_EQ(Instance->IsPropertyOverridden(Desc->CachedProperty), bWasOverridden) << Label;
			}
		}
		else
		{
			EXPECT_EQ(ParamJson(Applied), "[\"" + Utf8(Case.Param) + "\"]") << Label;
			EXPECT_EQ(ParamJson(Rejected), "[]") << Label;
			EXPECT_TRUE(Instance->IsPropertyOverridden(Desc->CachedProperty)) << Label;
		}
		if (*Case.Written)
		{
			EXPECT_EQ(ValueOf(Case.Param), Case.Written) << Label;
		}
	}
}

TEST_F(PcgParams, OneUndoStepHoldsTheParametersAndTheRegenerationStartsAfterIt)
{
	RegeneratePcgComponent(Component);
	GenerateToTheEnd();
	std::vector<const UActorComponent*> Generated;
	Component->ForEachConstManagedResource(
		[&Generated](const UPCGManagedResource* Resource)
		{
			if (const UPCGManagedComponent* Managed = Cast<UPCGManagedComponent>(Resource))
				Generated.push_back(Managed->GeneratedComponent.Get());
		});
	ASSERT_FALSE(Generated.empty());
	const int32 UndoSteps = UE::StandIn::GetUndoCount();

	const TSharedPtr<FJsonObject> Result = Run(R"({"volume": " town ", "params": {"lotwidth": 20, "Count": 7, "Nope": 1}})");
	EXPECT_TRUE(Result->GetBoolField(TEXT("ok")));
	EXPECT_EQ(ParamJson(Result->GetArrayField(TEXT("applied"))), R"(["LotWidth","Count"])");
	EXPECT_EQ(ParamJson(Result->GetArrayField(TEXT("rejected"))),
		R"J([{"name":"Nope","reason":"no parameter with that name on this graph (see describe_pcg_graph)"}])J");
	EXPECT_EQ(Utf8(Result->GetStringField(TEXT("status"))), "running");
	EXPECT_EQ(Utf8(Result->GetStringField(TEXT("job_id"))), "Town");
	EXPECT_EQ(Utf8(Result->GetStringField(TEXT("next"))), "Regenerating in the background: pcg_job_status with this job_id says when it is done.");
	EXPECT_TRUE(Component->IsGenerating());
	ASSERT_EQ(UE::StandIn::GetUndoCount(), UndoSteps + 1);
	EXPECT_EQ(Utf8(UE::StandIn::GetUndoTitles().Last()), "Corvantis Set PCG Params");
	const TArray<const UActorComponent*> Recorded = UE::StandIn::GetNewestUndoComponents();
	EXPECT_TRUE(Recorded.Contains(Component));
	for (const UActorComponent* Old : Generated)
		EXPECT_FALSE(Recorded.Contains(Old)) << "the clean-up joined the undo step";
	EXPECT_EQ(ValueOf(TEXT("LotWidth")), "20.000000");

	GenerateToTheEnd();
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(ValueOf(TEXT("LotWidth")), "12.000000");
	EXPECT_EQ(ValueOf(TEXT("Count")), "1");
	const FPropertyBagPropertyDesc* LotWidth = Component->GetGraphInstance()->GetUserParametersStruct()->FindPropertyDescByName(FName(TEXT("LotWidth")));
	EXPECT_FALSE(Component->GetGraphInstance()->IsPropertyOverridden(LotWidth->CachedProperty));
}

TEST_F(PcgParams, NothingWrittenLeavesNoUndoStepAndNoJob)
{
	const int32 UndoSteps = UE::StandIn::GetUndoCount();
	const TSharedPtr<FJsonObject> Refused = Run(R"({"params": {"Title": "x", "Nope": 2}})");
	EXPECT_FALSE(Refused->GetBoolField(TEXT("ok")));
	EXPECT_EQ(Utf8(Refused->GetStringField(TEXT("code"))), "bad_args");
	EXPECT_EQ(Utf8(Refused->GetStringField(TEXT("message"))),
		"No parameter was changed: see rejected for each reason, and params for the names and types this graph takes.");
	EXPECT_EQ(ParamJson(Refused->GetArrayField(TEXT("applied"))), "[]");
	EXPECT_EQ(Refused->GetArrayField(TEXT("rejected")).Num(), 2);
	EXPECT_TRUE(Refused->HasField(TEXT("params")));
	EXPECT_FALSE(Refused->HasField(TEXT("job_id")));
	EXPECT_EQ(UE::StandIn::GetUndoCount(), UndoSteps);
	EXPECT_FALSE(Component->IsGenerating());

	const TSharedPtr<FJsonObject> Quiet = Run(R"({"params": {"Count": 4}, "regenerate": false})");
	EXPECT_TRUE(Quiet->GetBoolField(TEXT("ok")));
	EXPECT_FALSE(Quiet->HasField(TEXT("job_id")));
	EXPECT_FALSE(Quiet->HasField(TEXT("next")));
	EXPECT_FALSE(Component->IsGenerating());
	EXPECT_EQ(UE::StandIn::GetUndoCount(), UndoSteps + 1);

	const struct
	{
		const char* Arguments;
		const char* Code;
		const char* Message;
	} Failures[] = {
		{R"({})", "bad_args", "params is required: an object { ParameterName: value } with names from describe_pcg_graph or list_pcg_volumes."},
		{R"({"params": {}})", "bad_args", "params is required: an object { ParameterName: value } with names from describe_pcg_graph or list_pcg_volumes."},
		{R"({"params": [1]})", "bad_args", "params is required: an object { ParameterName: value } with names from describe_pcg_graph or list_pcg_volumes."},
		{R"({"volume": "Elsewhere", "params": {"Count": 1}})", "not_found", "No PCG volume or graph named Elsewhere (see list_pcg_volumes)."},
	};
	for (const auto& Failure : Failures)
	{
		const TSharedPtr<FJsonObject> Result = Run(Failure.Arguments);
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("code"))), Failure.Code) << Failure.Arguments;
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("message"))), Failure.Message) << Failure.Arguments;
	}
}

// A map of parameter names is held to the item tools' batch limit, and the rejected ones are listed
// ten at most, with a count of the rest.
TEST_F(PcgParams, ParameterMapsMeetTheBatchLimitAndRejectionsAreCapped)
{
	std::string Many = R"({"params": {)";
	for (int Index = 0; Index < 1001; ++Index)
		Many += (Index ? ",\"" : "\"") + std::string("Nope") + std::to_string(Index) + "\": 1";
	Many += "}}";
	const int32 UndoSteps = UE::StandIn::GetUndoCount();
	const TSharedPtr<FJsonObject> Refused = Run(Many.c_str());
	EXPECT_EQ(Utf8(Refused->GetStringField(TEXT("code"))), "too_many");
	EXPECT_EQ(Utf8(Refused->GetStringField(TEXT("message"))), "params holds 1001 entries; the limit is 1000 per call.");
	EXPECT_EQ(UE::StandIn::GetUndoCount(), UndoSteps);

	std::string Some = R"({"params": {"Count": 3)";
	for (int Index = 0; Index < 25; ++Index)
		Some += ",\"Nope" + std::to_string(Index) + "\": 1";
	Some += "}}";
	const TSharedPtr<FJsonObject> Written = Run(Some.c_str());
	ASSERT_TRUE(Written->GetBoolField(TEXT("ok")));
	EXPECT_EQ(Written->GetArrayField(TEXT("rejected")).Num(), 10);
	EXPECT_EQ(Written->GetNumberField(TEXT("rejected_more")), 15);
	EXPECT_EQ(Utf8(Written->GetArrayField(TEXT("rejected"))[0]->AsObject()->GetStringField(TEXT("name"))), "Nope0");
}

TEST_F(PcgParams, EnumParametersListTheirEntriesWithoutTheHiddenLastOne)
{
	TArray<TSharedPtr<FJsonValue>> Options;
	for (const TSharedPtr<FJsonValue>& Param : DescribeGraphParams(Component->GetGraphInstance()->GetUserParametersStruct()))
	{
		const TSharedPtr<FJsonObject> Entry = Param->AsObject();
		if (Entry->HasField(TEXT("options")))
			Options.Add(MakeShared<FJsonValueString>(
				Entry->GetStringField(TEXT("name")) + TEXT("=") + FString(ParamJson(Entry->GetArrayField(TEXT("options"))).c_str())));
	}
	EXPECT_EQ(ParamJson(Options), R"(["Style=[\"Grid\",\"Organic\"]","Lonely=[]"])");
	const TSharedPtr<FJsonObject> Described = GetBuiltInTools().Run(TEXT("describe_pcg_graph"), ParamArgs(R"({"graph": "/Game/PCG/Params.Params"})")).ToJson();
	EXPECT_EQ(
		ParamJson(Described->GetArrayField(TEXT("params"))[9]->AsObject()), R"({"name":"Style","type":"enum","value":"Grid","options":["Grid","Organic"]})");
}

namespace
{
struct FAutoParam
{
	const TCHAR* Name;
	EPropertyBagPropertyType Type;
	const TCHAR* Value;
	const TCHAR* ToolTip = nullptr;
};

// A graph of these parameters and an instance of it, as a city volume runs it.
struct FAutoGraph
{
	std::unique_ptr<UPCGGraph> Graph;
	std::unique_ptr<UPCGGraphInstance> Instance;

	explicit FAutoGraph(const std::vector<FAutoParam>& Params)
		: Graph(Cast<UPCGGraph>(UPCGGraph::StaticClass()->CreateInstance())),
		  Instance(Cast<UPCGGraphInstance>(UPCGGraphInstance::StaticClass()->CreateInstance()))
	{
		for (const FAutoParam& Param : Params)
		{
			FInstancedPropertyBag& Bag = Graph->StandInGetUserParameters();
			Bag.AddProperty(FName(Param.Name), Param.Type);
			Bag.StandInSetValueItems(FName(Param.Name), {Param.Value});
			if (Param.ToolTip)
				Bag.StandInSetMetaData(FName(Param.Name), FName(TEXT("ToolTip")), Param.ToolTip);
		}
		Instance->SetGraph(Graph.get());
	}
};

FKitMeasures WholeBuildings(double WidthCm, double DepthCm, double LaneCm = 0.0, double SidewalkCm = 0.0)
{
	FKitMeasures Kit;
	Kit.LotSourceCount = 3;
	Kit.LotWidthCm = WidthCm;
	Kit.LotDepthCm = DepthCm;
	Kit.LaneWidthCm = LaneCm;
	Kit.SidewalkWidthCm = SidewalkCm;
	return Kit;
}

FKitMeasures FacadeModules(double ModuleCm, double LaneCm = 0.0, double SidewalkCm = 0.0)
{
	FKitMeasures Kit = WholeBuildings(2 * ModuleCm, 2 * ModuleCm, LaneCm, SidewalkCm);
	Kit.ModuleCm = ModuleCm;
	Kit.bHasFacadeWalls = true;
	return Kit;
}
} // namespace

TEST(AutoCityParams, RaisesTheKitsSizesInTheParametersUnitAndSaysWhy)
{
	using EType = EPropertyBagPropertyType;
	const TCHAR* const Lot = TEXT("LotWidth");
	const struct
	{
		const char* Label;
		std::vector<FAutoParam> Params;
		FKitMeasures Kit;
		const char* Caller;
		const char* Report;
		const char* Notes;
	} Cases[] = {
		{"metres by magnitude",
			{{Lot, EType::Double, TEXT("12")}},
			WholeBuildings(1200, 1000),
			"{}",
			R"({"LotWidth":{"from":12,"to":13.2,"unit":"m","for":"lot width: the kit's buildings"}})",
			"[]"},
		{"capped at four times",
			{{Lot, EType::Double, TEXT("2")}},
			WholeBuildings(1200, 1000),
			"{}",
			R"({"LotWidth":{"from":2,"to":8,"unit":"m","for":"lot width: the kit's buildings"}})",
			"[]"},
		{"integer rounded up",
			{{Lot, EType::Int32, TEXT("12")}},
			WholeBuildings(1200, 1000),
			"{}",
			R"({"LotWidth":{"from":12,"to":14,"unit":"m","for":"lot width: the kit's buildings"}})",
			"[]"},
		{"integer capped",
			{{Lot, EType::Int32, TEXT("2")}},
			WholeBuildings(1200, 1000),
			"{}",
			R"({"LotWidth":{"from":2,"to":8,"unit":"m","for":"lot width: the kit's buildings"}})",
			"[]"},
		{"integer of a round product",
			{{Lot, EType::Int32, TEXT("10")}},
			WholeBuildings(1000, 1000),
			"{}",
			R"({"LotWidth":{"from":10,"to":11,"unit":"m","for":"lot width: the kit's buildings"}})",
			"[]"},
		{"large enough", {{Lot, EType::Double, TEXT("13.2")}, {TEXT("LotDepth"), EType::Double, TEXT("40")}}, WholeBuildings(1200, 1000), "{}", "{}", "[]"},
		{"centimetres by tooltip",
			{{Lot, EType::Double, TEXT("50"), TEXT("Lot width in centimeters")}},
			WholeBuildings(1200, 1000),
			"{}",
			R"({"LotWidth":{"from":50,"to":200,"unit":"cm","for":"lot width: the kit's buildings"}})",
			"[]"},
		{"centimetres by magnitude",
			{{TEXT("Lot Depth"), EType::Float, TEXT("500")}},
			WholeBuildings(1200, 1000),
			"{}",
			R"({"Lot Depth":{"from":500,"to":1100,"unit":"cm","for":"lot depth: the kit's buildings"}})",
			"[]"},
		{"area of a modular kit",
			{{TEXT("LotAreaSize"), EType::Double, TEXT("20"), TEXT("Lot area in square metres")}},
			FacadeModules(300),
			"{}",
			R"({"LotAreaSize":{"from":20,"to":43.56,"unit":"m2","for":"lot area: two facade modules of frontage"}})",
			"[]"},
		{"block of two rows",
			{{TEXT("BlockSize"), EType::Double, TEXT("10")}},
			WholeBuildings(1200, 1000),
			"{}",
			R"J({"BlockSize":{"from":10,"to":22,"unit":"m","for":"block: two rows of lots (the kit's buildings)"}})J",
			"[]"},
		{"minimum lifts its maximum",
			{{TEXT("MinLotWidth"), EType::Double, TEXT("5")}, {TEXT("MaxLotWidth"), EType::Double, TEXT("25")}},
			WholeBuildings(2000, 1000),
			"{}",
			R"({"MinLotWidth":{"from":5,"to":20,"unit":"m","for":"lot width: the kit's buildings"},"MaxLotWidth":{"from":25,"to":30,"for":"kept above MinLotWidth, or nothing would be in range"}})",
			"[]"},
		{"a maximum high enough",
			{{TEXT("MinLotWidth"), EType::Double, TEXT("5")}, {TEXT("MaxLotWidth"), EType::Double, TEXT("35")}},
			WholeBuildings(2000, 1000),
			"{}",
			R"({"MinLotWidth":{"from":5,"to":20,"unit":"m","for":"lot width: the kit's buildings"}})",
			"[]"},
		{"the caller's own",
			{{TEXT("MinLotWidth"), EType::Double, TEXT("5")}, {TEXT("MaxLotWidth"), EType::Double, TEXT("6")}, {Lot, EType::Double, TEXT("1")}},
			WholeBuildings(2000, 1000),
			R"({"minlotwidth": 5, "LOTWIDTH": 1})",
			"{}",
			"[]"},
		{"seeds, counts and heights",
			{{TEXT("LotSizeSeed"), EType::Int32, TEXT("1")},
				{TEXT("LotWidthCount"), EType::Int32, TEXT("1")},
				{TEXT("BuildingHeightWidth"), EType::Double, TEXT("1")},
				{TEXT("LotWidthRatio"), EType::Double, TEXT("1")},
				{TEXT("Label"), EType::String, TEXT("1")}},
			WholeBuildings(2000, 1000),
			"{}",
			"{}",
			R"J(["lot size: this graph has no lot/parcel/block size parameter; the kit's buildings are about 20 x 10 m, so those larger than the graph's lots are left out (see describe_pcg_graph)"])J"},
		{"streets from lanes and sidewalks",
			{{TEXT("SidewalkWidth"), EType::Double, TEXT("1")},
				{TEXT("LaneWidth"), EType::Double, TEXT("1")},
				{TEXT("RoadWidth"), EType::Double, TEXT("5")},
				{TEXT("StreetWidth"), EType::Double, TEXT("8")}},
			FacadeModules(300, 350, 200),
			"{}",
			R"({"SidewalkWidth":{"from":1,"to":2,"unit":"m","for":"sidewalk width: the kit's sidewalk pieces"},"LaneWidth":{"from":1,"to":3.5,"unit":"m","for":"lane width: the kit's lane pieces"},"RoadWidth":{"from":5,"to":7,"unit":"m","for":"street width: two of the kit's lanes"}})",
			"[]"},
		{"notes on what the graph lacks",
			{{TEXT("Seed"), EType::Int32, TEXT("1")}},
			WholeBuildings(1500, 2240, 350),
			"{}",
			"{}",
			R"J(["lot size: this graph has no lot/parcel/block size parameter; the kit's buildings are about 15 x 22 m, so those larger than the graph's lots are left out (see describe_pcg_graph)","street width: no road/lane/sidewalk width parameter; the kit's lanes are 3.5 m wide and keep Epic's street widths"])J"},
		{"no lot note for a modular kit", {{TEXT("Seed"), EType::Int32, TEXT("1")}}, FacadeModules(300), "{}", "{}", "[]"},
	};
	for (const auto& Case : Cases)
	{
		FAutoGraph Graph(Case.Params);
		const FKitMeasures& Kit = Case.Kit;
		TArray<TSharedPtr<FJsonValue>> Applied;
		TArray<TSharedPtr<FJsonValue>> Rejected;
		TArray<TSharedPtr<FJsonValue>> Notes;
		const TSharedPtr<FJsonObject> Report = ComputeAutoCityParams(Graph.Instance.get(), Kit, ParamArgs(Case.Caller), Applied, Rejected, Notes);
		// Both through the same writer: a number reads as the nearest double either way.
		EXPECT_EQ(ParamJson(Report), ParamJson(ParamArgs(Case.Report))) << Case.Label;
		EXPECT_EQ(ParamJson(Notes), Case.Notes) << Case.Label;
		EXPECT_EQ(ParamJson(Rejected), "[]") << Case.Label;
		EXPECT_EQ(Applied.Num(), Report->Values.Num()) << Case.Label;
		for (const auto& Change : Report->Values)
		{
			double Written = 0.0;
			bool bInteger = false;
			const FInstancedPropertyBag& Bag = *Graph.Instance->GetUserParametersStruct();
			ASSERT_TRUE(ReadNumericParam(Bag, *Bag.FindPropertyDescByName(FName(Change.Key)), Written, bInteger)) << Case.Label;
			EXPECT_NEAR(Written, Change.Value->AsObject()->GetNumberField(TEXT("to")), 1e-4) << Case.Label << " " << Utf8(Change.Key);
		}
	}
	TArray<TSharedPtr<FJsonValue>> Applied, Rejected, Notes;
	EXPECT_EQ(ParamJson(ComputeAutoCityParams(nullptr, WholeBuildings(1, 1), nullptr, Applied, Rejected, Notes)), "{}");
}
