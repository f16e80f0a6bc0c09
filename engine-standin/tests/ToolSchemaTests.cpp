// Every tool's declared arguments against what its handler reads. Calls are not checked against the
// schema at run time (handlers read leniently and say what is wrong in their own words), so a
// member a handler reads but the schema leaves out is an argument no client is told of, and a member
// declared required that the handler does without makes every client send it for nothing.
#include "PluginTestSupport.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "StandInFixture.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace TestSupport;

namespace
{
// A member's name as the handlers read it: keys ignore case, as FJsonObject's do.
std::string SchemaKey(const FString& Name)
{
	return Utf8(Name.ToLower());
}

std::string SchemaType(const TSharedPtr<FJsonValue>& Property)
{
	FString Type;
	return Property.IsValid() && Property->Type == EJson::Object && Property->AsObject()->TryGetStringField(TEXT("type"), Type) ? Utf8(Type) : "";
}

// A value of the declared type, the first allowed word of an enumeration: enough for a handler to go
// past "missing" and read what it reads when the member is given.
TSharedPtr<FJsonValue> SampleSchemaValue(const TSharedPtr<FJsonValue>& Property)
{
	const std::string Type = SchemaType(Property);
	if (Type == "number")
		return MakeShared<FJsonValueNumber>(1.0);
	if (Type == "boolean")
		return MakeShared<FJsonValueBoolean>(true);
	if (Type == "array")
		return MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>());
	if (Type == "object")
		return MakeShared<FJsonValueObject>(MakeShared<FJsonObject>());
	const TArray<TSharedPtr<FJsonValue>>* Allowed = nullptr;
	if (Property.IsValid() && Property->Type == EJson::Object && Property->AsObject()->TryGetArrayField(TEXT("enum"), Allowed) && Allowed->Num() > 0)
		return (*Allowed)[0];
	return MakeShared<FJsonValueString>(TEXT("x"));
}

// The published required list is what a peer reads and sends. A few handlers also take
// a documented alternative in its place (a single "mesh" for "meshes"; a saved "kit" or "folders" for
// "folder"): a call leaving out the required member and its alternatives must be refused.
const std::map<std::string, std::vector<std::string>> DocumentedAlternatives = {
	{"add_foliage.meshes", {"mesh"}},
	{"make_building_grammar.folder", {"folders", "kit"}},
};

std::vector<std::string> AlternativesOf(const FCorvantisToolDescriptor& Tool, const FString& Required)
{
	const auto Found = DocumentedAlternatives.find(Utf8(Tool.Name) + "." + SchemaKey(Required));
	return Found == DocumentedAlternatives.end() ? std::vector<std::string>() : Found->second;
}

TSharedPtr<FJsonObject> SampleSchemaArguments(const FCorvantisToolDescriptor& Tool, const FString& LeftOut = FString())
{
	const std::vector<std::string> Alternatives = LeftOut.IsEmpty() ? std::vector<std::string>() : AlternativesOf(Tool, LeftOut);
	TSharedPtr<FJsonObject> Arguments = MakeShared<FJsonObject>();
	for (const auto& Property : Tool.Properties)
	{
		const bool bAlternative = std::find(Alternatives.begin(), Alternatives.end(), SchemaKey(Property.Key)) != Alternatives.end();
		if (!Property.Key.Equals(LeftOut, ESearchCase::IgnoreCase) && !bAlternative)
			Arguments->SetField(Property.Key, SampleSchemaValue(Property.Value));
	}
	return Arguments;
}

class ToolSchemas : public FPluginTest
{
protected:
	// Every gate open and the sample project's level loaded, so that each handler gets past the gate's
	// refusal and the missing editor and reads what it reads.
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\nbAllowPython=True\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_SAMPLE_FIXTURE), Error)) << Utf8(Error);
		ASSERT_NE(GetEditorWorld(), nullptr);
	}

	// Runs the tool as the dispatcher does and adds the names its handler read of Arguments to Read.
	FCorvantisToolResult RunWatched(const FCorvantisToolDescriptor& Tool, const TSharedPtr<FJsonObject>& Arguments, std::set<std::string>& Read)
	{
		UE::StandIn::WatchJsonReads(Arguments.Get(), [&Read](const FString& Name) { Read.insert(SchemaKey(Name)); });
		FCorvantisToolResult Result = GetBuiltInTools().Run(Tool.Name, Arguments);
		UE::StandIn::WatchJsonReads(nullptr, nullptr);
		return Result;
	}
};
} // namespace

// A handler is run with no arguments and with every declared member given; whatever it reads in
// either run must be declared. Then each required member is left out of the full set (with the
// documented alternatives its handler also takes): the handler must read it and refuse the call
// without it. The alternatives stay optional members of the schema.
TEST_F(ToolSchemas, EveryHandlerReadsOnlyDeclaredMembersAndRefusesACallWithoutARequiredOne)
{
	for (const FCorvantisToolDescriptor& Tool : GetBuiltInTools().GetTools())
	{
		const std::string Name = Utf8(Tool.Name);
		SCOPED_TRACE(Name);
		ASSERT_TRUE(GetBuiltInTools().HasHandler(Tool.Name)) << "no handler to check";
		std::set<std::string> Declared;
		for (const auto& Property : Tool.Properties)
			Declared.insert(SchemaKey(Property.Key));

		std::set<std::string> Read;
		RunWatched(Tool, MakeShared<FJsonObject>(), Read);
		RunWatched(Tool, SampleSchemaArguments(Tool), Read);
		for (const std::string& Member : Read)
			EXPECT_TRUE(Declared.count(Member)) << Name << " reads \"" << Member << "\", which its schema does not declare";

		for (const FString& Required : Tool.Required)
		{
			EXPECT_TRUE(Declared.count(SchemaKey(Required))) << Name << " requires \"" << Utf8(Required) << "\", which it does not declare";
			std::set<std::string> ReadWithout;
			const FCorvantisToolResult Result = RunWatched(Tool, SampleSchemaArguments(Tool, Required), ReadWithout);
			EXPECT_TRUE(ReadWithout.count(SchemaKey(Required))) << Name << " declares \"" << Utf8(Required) << "\" required but never reads it";
			EXPECT_FALSE(Result.IsOk()) << Name << " declares \"" << Utf8(Required) << "\" required but answers ok without it";
			for (const std::string& Alternative : AlternativesOf(Tool, Required))
			{
				EXPECT_TRUE(Declared.count(Alternative)) << Name << " takes \"" << Alternative << "\", which it does not declare";
				EXPECT_FALSE(Tool.Required.ContainsByPredicate([&Alternative](const FString& Other) { return SchemaKey(Other) == Alternative; }))
					<< Name << " requires its alternative \"" << Alternative << "\"";
			}
		}
	}
}

// The published required arguments, exactly: fourteen tools, every other tool (and every nested object)
// with none. Added members, such as make_building_grammar's kit and folders, stay optional.
TEST_F(ToolSchemas, TheRequiredArgumentsAreExactlyThePublishedOnes)
{
	const std::map<std::string, std::vector<std::string>> Published = {
		{"describe_asset", {"asset"}},
		{"get_ground_heights", {"points"}},
		{"spawn_actors", {"items"}},
		{"set_transforms", {"items"}},
		{"describe_district", {"blocks_x", "blocks_y"}},
		{"build_district", {"blocks_x", "blocks_y"}},
		{"set_landscape_material", {"material"}},
		{"add_foliage", {"meshes"}},
		{"describe_pcg_graph", {"graph"}},
		{"add_road_spline", {"points"}},
		{"make_building_grammar", {"folder"}},
		{"pcg_job_status", {"job_id"}},
		{"set_pcg_params", {"params"}},
		{"execute_python", {"code"}},
	};
	std::map<std::string, std::vector<std::string>> Listed;
	for (const FCorvantisToolDescriptor& Tool : GetBuiltInTools().GetTools())
	{
		std::vector<std::string> Names;
		for (const FString& Required : Tool.Required)
			Names.push_back(Utf8(Required));
		if (!Names.empty())
			Listed[Utf8(Tool.Name)] = Names;
	}
	EXPECT_EQ(Listed, Published);
}

// The watch the test above relies on: it hears reads of the watched object by every reader the
// handlers use, and nothing of other objects.
TEST(JsonReadWatch, HearsEveryReaderOfTheWatchedObjectOnly)
{
	TSharedPtr<FJsonObject> Watched = MakeShared<FJsonObject>();
	Watched->SetStringField(TEXT("given"), TEXT("x"));
	TSharedPtr<FJsonObject> Other = MakeShared<FJsonObject>();
	std::multiset<std::string> Heard;
	UE::StandIn::WatchJsonReads(Watched.Get(), [&Heard](const FString& Name) { Heard.insert(Utf8(Name)); });
	FString Text;
	double Number = 0.0;
	bool bFlag = false;
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	const TSharedPtr<FJsonObject>* Object = nullptr;
	Watched->TryGetStringField(TEXT("given"), Text);
	Watched->TryGetNumberField(TEXT("number"), Number);
	Watched->TryGetBoolField(TEXT("flag"), bFlag);
	Watched->TryGetArrayField(TEXT("array"), Array);
	Watched->TryGetObjectField(TEXT("object"), Object);
	Watched->HasField(TEXT("Has"));
	Watched->HasTypedField<EJson::String>(TEXT("typed"));
	Watched->GetField<EJson::None>(TEXT("field"));
	Other->HasField(TEXT("other"));
	UE::StandIn::WatchJsonReads(nullptr, nullptr);
	Watched->HasField(TEXT("after"));
	EXPECT_EQ(Heard, (std::multiset<std::string>{"given", "number", "flag", "array", "object", "Has", "typed", "field"}));
}

namespace
{
// One place a tool reads text, given a 2,000-character name (twice what the engine takes as a name) or
// one of 1,023 characters (the most a name holds, which a relative path outgrows with the /Game/ it is
// read under, and a folder with the sub-folders a tool makes under it).
struct FLongTextCase
{
	FString Tool;
	int32 Length = 0;
	// Where the text sits: "items[].label", "height.path".
	FString Where;
	TSharedPtr<FJsonObject> Arguments;
};

std::ostream& operator<<(std::ostream& Out, const FLongTextCase& Case)
{
	return Out << Utf8(Case.Tool) << " " << Utf8(Case.Where) << " " << Case.Length;
}

const int32 LongTextLengths[] = {2000, 1023};

TSharedPtr<FJsonObject> PropertiesOf(const TSharedPtr<FJsonValue>& Property, const TCHAR* Member)
{
	const TSharedPtr<FJsonObject>* Found = nullptr;
	return Property.IsValid() && Property->Type == EJson::Object && Property->AsObject()->TryGetObjectField(Member, Found) ? *Found : nullptr;
}

// A member the long text's neighbours carry: a real mesh of the sample level for what names one, so
// that the handler goes on to the long text instead of stopping at a mesh it cannot load.
TSharedPtr<FJsonValue> NeighbourValue(const FString& Member, const TSharedPtr<FJsonValue>& Property)
{
	if (SchemaType(Property) == "string" && (Member.Equals(TEXT("asset")) || Member.Equals(TEXT("mesh")) || Member.Equals(TEXT("host"))))
		return MakeShared<FJsonValueString>(TEXT("/Game/Kits/Nature/SM_Rock"));
	return SampleSchemaValue(Property);
}

// Each value of the property's shape with the long text at one of its text places, and where.
TArray<TPair<FString, TSharedPtr<FJsonValue>>> LongTextPlaces(const TSharedPtr<FJsonValue>& Property, const FString& LongText)
{
	TArray<TPair<FString, TSharedPtr<FJsonValue>>> Places;
	const std::string Type = SchemaType(Property);
	if (Type == "string")
		Places.Add({FString(), MakeShared<FJsonValueString>(LongText)});
	else if (Type == "array")
	{
		const TSharedPtr<FJsonObject> Items = PropertiesOf(Property, TEXT("items"));
		for (const auto& Place :
			Items.IsValid() ? LongTextPlaces(MakeShared<FJsonValueObject>(Items), LongText) : TArray<TPair<FString, TSharedPtr<FJsonValue>>>())
			Places.Add({TEXT("[]") + Place.Key, MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{Place.Value})});
	}
	else if (Type == "object")
	{
		// A map's keys are the caller's own text too (kit roles, street props, parameter names), and its
		// values text, numbers or objects as each tool reads them.
		bool OpenKeys = false;
		if (Property->AsObject()->TryGetBoolField(TEXT("additionalProperties"), OpenKeys) && OpenKeys)
		{
			const TArray<TPair<FString, TSharedPtr<FJsonValue>>> Values = {
				{TEXT("text"), MakeShared<FJsonValueString>(TEXT("wall"))},
				{TEXT("number"), MakeShared<FJsonValueNumber>(1)},
				{TEXT("object"), MakeShared<FJsonValueObject>(MakeShared<FJsonObject>())},
			};
			for (const auto& Value : Values)
			{
				TSharedPtr<FJsonObject> Map = MakeShared<FJsonObject>();
				Map->SetField(LongText, Value.Value);
				Places.Add({TEXT("{key:") + Value.Key + TEXT("}"), MakeShared<FJsonValueObject>(Map)});
			}
			TSharedPtr<FJsonObject> Map = MakeShared<FJsonObject>();
			Map->SetStringField(TEXT("Walls"), LongText);
			Places.Add({TEXT("{value}"), MakeShared<FJsonValueObject>(Map)});
		}
		const TSharedPtr<FJsonObject> Members = PropertiesOf(Property, TEXT("properties"));
		for (const auto& Member : Members.IsValid() ? Members->Values : TMap<FString, TSharedPtr<FJsonValue>>())
		{
			for (const auto& Place : LongTextPlaces(Member.Value, LongText))
			{
				TSharedPtr<FJsonObject> Value = MakeShared<FJsonObject>();
				for (const auto& Other : Members->Values)
					Value->SetField(Other.Key, Other.Key == Member.Key ? Place.Value : NeighbourValue(Other.Key, Other.Value));
				Places.Add({TEXT(".") + Member.Key + Place.Key, MakeShared<FJsonValueObject>(Value)});
			}
		}
	}
	return Places;
}

// Every tool with the long text in each place its schema declares text, its required members given.
std::vector<FLongTextCase> LongTextCases()
{
	std::vector<FLongTextCase> Cases;
	for (const int32 Length : LongTextLengths)
		for (const FCorvantisToolDescriptor& Tool : GetBuiltInTools().GetTools())
		{
			for (const auto& Property : Tool.Properties)
			{
				for (const auto& Place : LongTextPlaces(Property.Value, FString::ChrN(Length, TEXT('a'))))
				{
					TSharedPtr<FJsonObject> Arguments = MakeShared<FJsonObject>();
					for (const FString& Required : Tool.Required)
					{
						if (const TSharedPtr<FJsonValue>* Declared = Tool.Properties.Find(Required))
							Arguments->SetField(Required, NeighbourValue(Required, *Declared));
					}
					// A kit of the sample level (an outliner folder to tools that take one), so that the kit
					// tools go past "no such kit" to the long text.
					if (Tool.Properties.Contains(TEXT("folder")) && !Property.Key.Equals(TEXT("folder")))
						Arguments->SetStringField(TEXT("folder"), TEXT("/Game/Kits/Town/Meshes"));
					Arguments->SetField(Property.Key, Place.Value);
					Cases.push_back({Tool.Name, Length, Property.Key + Place.Key, Arguments});
				}
			}
		}
	return Cases;
}

class ToolLongTexts : public ToolSchemas, public ::testing::WithParamInterface<FLongTextCase>
{
};
} // namespace

// The engine stops the editor on a name of 1,024 characters or more; no text a caller sends may get
// there. Each call runs in a child process, so a stop fails this case by name and not the whole run.
TEST_P(ToolLongTexts, LeavesTheEditorRunning)
{
	GTEST_FLAG_SET(death_test_style, "fast");
	const FLongTextCase& Case = GetParam();
	EXPECT_EXIT(
		{
			// The library's city graphs, so that the city tools go past "no such graph" to the long text,
			// and the engine cube the district tools default to, so that they go past their defaults.
			FString Error;
			if (!UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_CITIES_FIXTURE), Error) ||
				!UE::StandIn::LoadFixture(
					TEXT(R"({"assets": [{"path": "/Engine/BasicShapes/Cube", "class": "StaticMesh", "size": [100, 100, 100]}], "actors": []})"), Error) ||
				!UE::StandIn::FindAsset(TEXT("/Engine/BasicShapes/Cube.Cube")))
				std::_Exit(2);
			GetBuiltInTools().Run(Case.Tool, Case.Arguments);
			std::_Exit(0);
		},
		::testing::ExitedWithCode(0),
		"")
		<< Case;
}

INSTANTIATE_TEST_SUITE_P(EveryTextArgument, ToolLongTexts, ::testing::ValuesIn(LongTextCases()),
	[](const ::testing::TestParamInfo<FLongTextCase>& Info)
	{
		std::string Name = Utf8(Info.param.Tool + TEXT("_") + Info.param.Where) + "_" + std::to_string(Info.param.Length);
		for (char& Character : Name)
			Character = std::isalnum(static_cast<unsigned char>(Character)) ? Character : '_';
		return Name;
	});
