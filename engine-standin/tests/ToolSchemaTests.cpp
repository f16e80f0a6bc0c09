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

#include <map>
#include <set>
#include <string>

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

TSharedPtr<FJsonObject> SampleSchemaArguments(const FCorvantisToolDescriptor& Tool, const FString& LeftOut = FString())
{
	TSharedPtr<FJsonObject> Arguments = MakeShared<FJsonObject>();
	for (const auto& Property : Tool.Properties)
	{
		if (!Property.Key.Equals(LeftOut, ESearchCase::IgnoreCase))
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
// either run must be declared. Then each required member is left out of the full set: the handler
// must read it and refuse the call without it.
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
		}
	}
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
