// The shared tool result and argument helpers, and the kit layout services they serve.
#include "PluginTestSupport.h"

#include "Tools/Kit/CorvantisKitLayout.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolResult.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/World.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

using TestSupport::Utf8;

namespace
{
TSharedPtr<FJsonObject> Parse(const TCHAR* Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text)), Object);
	return Object;
}

std::vector<std::string> Strings(const TArray<FString>& List)
{
	std::vector<std::string> Out;
	for (const FString& S : List)
		Out.push_back(Utf8(S));
	return Out;
}
} // namespace

TEST(ToolArgs, StringReadersTrimAndReadNumbersAndBoolsAsText)
{
	const TSharedPtr<FJsonObject> Args = Parse(TEXT(R"({"asset":"  SM_Rock \t","n":5,"b":true,"nil":null,"list":["x"]})"));
	EXPECT_EQ(Utf8(GetStringArg(Args, TEXT("asset"))), "SM_Rock");
	EXPECT_EQ(Utf8(GetStringArg(Args, TEXT("missing"))), "");
	EXPECT_EQ(Utf8(GetStringArg(Args, TEXT("nil"))), "");
	EXPECT_EQ(Utf8(GetStringArg(Args, TEXT("list"))), "");
	EXPECT_EQ(Utf8(GetStringArg(nullptr, TEXT("asset"))), "");
	EXPECT_EQ(Utf8(GetStringArgCopy(Args, TEXT("n"))), "5");
	EXPECT_EQ(Utf8(GetStringArgCopy(Args, TEXT("b"))), "true");
	EXPECT_EQ(Utf8(GetStringArgCopy(Args, TEXT("ASSET"))), "SM_Rock"); // member names ignore case
}

TEST(ToolArgs, StringListTakesArrayEntriesOrOneText)
{
	struct FCase
	{
		const TCHAR* Args;
		std::vector<std::string> Expected;
	};
	for (const FCase& C : {FCase{TEXT(R"({"k":[" a ","","b","  "]})"), {"a", "b"}},
			 FCase{TEXT(R"({"k":" x "})"), {"x"}},
			 FCase{TEXT(R"({"k":[]})"), {}},
			 FCase{TEXT(R"({"k":"   "})"), {}},
			 FCase{TEXT(R"({})"), {}},
			 FCase{TEXT(R"({"k":[1,"c",null]})"), {"1", "c"}}})
	{
		EXPECT_EQ(Strings(GetStringListArg(Parse(C.Args), TEXT("k"))), C.Expected) << Utf8(C.Args);
	}
	EXPECT_TRUE(GetStringListArg(nullptr, TEXT("k")).IsEmpty());
}

TEST(ToolArgs, NumberAndBoolReadersFallBackToTheirDefaults)
{
	const TSharedPtr<FJsonObject> Args = Parse(TEXT(R"({"n":3,"nil":null,"text":"12","word":"abc","t":"yes","zero":0})"));
	EXPECT_EQ(GetNumberArg(Args, TEXT("n"), 7), 3);
	EXPECT_EQ(GetNumberArg(Args, TEXT("nil"), 7), 7);
	EXPECT_EQ(GetNumberArg(Args, TEXT("missing"), 7), 7);
	EXPECT_EQ(GetNumberArg(Args, TEXT("text"), 7), 12);
	EXPECT_EQ(GetNumberArg(Args, TEXT("word"), 7), 7);
	EXPECT_EQ(GetNumberArg(nullptr, TEXT("n"), 7), 7);
	EXPECT_TRUE(GetBoolArg(Args, TEXT("t"), false));
	EXPECT_FALSE(GetBoolArg(Args, TEXT("zero"), true));
	EXPECT_TRUE(GetBoolArg(Args, TEXT("nil"), true));
	EXPECT_FALSE(GetBoolArg(Args, TEXT("missing"), false));
	EXPECT_TRUE(GetBoolArg(nullptr, TEXT("t"), true));
}

TEST(ToolResult, ErrorsAndMarksAndItemErrors)
{
	const FCorvantisToolResult Result = MarkToolOk(MakeToolError(TEXT("no_editor"), TEXT("Unreal Editor is not ready.")).ToJson());
	EXPECT_EQ(Utf8(JsonToString(Result.ToJson())), R"({"ok":true,"code":"no_editor","message":"Unreal Editor is not ready."})");
	EXPECT_TRUE(Result.IsOk());

	TArray<TSharedPtr<FJsonValue>> Errors;
	for (int32 Item = 0; Item < 12; ++Item)
		AddItemError(Errors, Item, FString::Printf(TEXT("bad %d"), Item));
	ASSERT_EQ(Errors.Num(), 10);
	EXPECT_EQ(Errors[9]->AsObject()->GetNumberField(TEXT("item")), 9);
	EXPECT_EQ(Utf8(Errors[9]->AsObject()->GetStringField(TEXT("message"))), "bad 9");
}

namespace
{
TSharedPtr<FJsonObject> Payload(const char* Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text)), Object);
	return Object;
}
} // namespace

// Each maker writes the members where the handlers always wrote them, and its fields say what the
// JSON says: reading the JSON back gives the same fields.
TEST(ToolResult, MakersWriteTheWireFormAndFieldsThatAgreeWithIt)
{
	TArray<TSharedPtr<FJsonValue>> Errors;
	AddItemError(Errors, 2, TEXT("no actor matched x"));
	struct FCase
	{
		FCorvantisToolResult Result;
		const char* Json;
		bool bError;
	};
	const FCase Cases[] = {
		{MarkToolOk(Payload(R"({"count":1,"label":"L"})")), R"({"count":1,"label":"L","ok":true})", false},
		{MarkToolOk(), R"({"ok":true})", false},
		{MakeToolError(TEXT("not_found"), TEXT("m")), R"({"ok":false,"code":"not_found","message":"m"})", true},
		// A "state" already in the payload keeps its place; the errors follow it.
		{FCorvantisToolResult::Partial(Payload(R"({"created":1,"state":"completed","ids":[]})"), Errors),
			R"({"created":1,"state":"partial","ids":[],"errors":[{"item":2,"message":"no actor matched x"}],"ok":true})",
			true},
		{FCorvantisToolResult::Partial(Payload(R"({"deleted":1})"), {}), R"({"deleted":1,"state":"partial","ok":true})", true},
		// What was left undone, in words, right after the state.
		{FCorvantisToolResult::Partial(Payload(R"({"landscape":"L"})"), Errors, TEXT("m")),
			R"({"landscape":"L","state":"partial","message":"m","errors":[{"item":2,"message":"no actor matched x"}],"ok":true})",
			true},
		{FCorvantisToolResult::Image(Payload(R"({"label":"sample"})"), TEXT("QUJD"), TEXT("image/png")),
			R"({"label":"sample","image_base64":"QUJD","image_mime":"image/png","ok":true})",
			false},
		{FCorvantisToolResult::Image(nullptr, TEXT("QUJD"), FString()), R"({"image_base64":"QUJD","ok":true})", false},
		// A payload that places the picture members itself keeps their order and is still a picture.
		{MarkToolOk(Payload(R"({"image_mime":"image/jpeg","image_base64":"QUJD","next":"n"})")),
			R"({"image_mime":"image/jpeg","image_base64":"QUJD","next":"n","ok":true})",
			false},
		{FCorvantisToolResult(), R"({"ok":false,"code":"empty","message":"No result from Unreal."})", true},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Json);
		EXPECT_EQ(Utf8(JsonToString(C.Result.ToJson())), C.Json);
		EXPECT_EQ(C.Result.IsError(), C.bError);
		const FCorvantisToolResult Read = FCorvantisToolResult::FromJson(Payload(C.Json));
		EXPECT_EQ(Read.IsOk(), C.Result.IsOk());
		EXPECT_EQ(Read.IsPartial(), C.Result.IsPartial());
		EXPECT_EQ(Utf8(Read.GetCode()), Utf8(C.Result.GetCode()));
		EXPECT_EQ(Utf8(Read.GetMessage()), Utf8(C.Result.GetMessage()));
		EXPECT_EQ(Read.HasLabel(), C.Result.HasLabel());
		EXPECT_EQ(Utf8(Read.GetLabel()), Utf8(C.Result.GetLabel()));
		EXPECT_EQ(Utf8(Read.GetImageBase64()), Utf8(C.Result.GetImageBase64()));
		EXPECT_EQ(Utf8(Read.GetImageMime()), Utf8(C.Result.GetImageMime()));
	}
	// A handler's own member goes after what the maker wrote.
	FCorvantisToolResult Failure = MakeToolError(TEXT("duplicate_failed"), TEXT("m"));
	Failure.With(TEXT("source"), MakeShared<FJsonValueString>(TEXT("Crate")));
	EXPECT_EQ(Utf8(JsonToString(Failure.ToJson())), R"({"ok":false,"code":"duplicate_failed","message":"m","source":"Crate"})");
}

TEST(ToolArgs, ActorFolders)
{
	UWorld World;
	AActor* Avenue = World.StandInSpawnActor(TEXT("PCG/Roads/Avenue"));
	AActor* Extra = World.StandInSpawnActor(TEXT("PCGExtra"));
	AActor* Loose = World.StandInSpawnActor(); // outside any folder: its folder reads None
	struct FCase
	{
		const AActor* Actor;
		const TCHAR* Folder;
		bool bIn;
	};
	for (const FCase& C : {FCase{Avenue, TEXT("pcg/roads"), true},
			 FCase{Avenue, TEXT("PCG"), true},
			 FCase{Avenue, TEXT("PCG/Roads/Avenue"), true},
			 FCase{Avenue, TEXT("PCG/Road"), false},
			 FCase{Extra, TEXT("PCG"), false},
			 FCase{Extra, TEXT("pcgextra"), true},
			 FCase{Loose, TEXT("None"), false},
			 FCase{Loose, TEXT("NONE"), false},
			 FCase{Avenue, TEXT(""), false},
			 FCase{nullptr, TEXT("PCG"), false}})
	{
		EXPECT_EQ(IsActorInFolder(C.Actor, C.Folder), C.bIn) << Utf8(C.Folder);
	}
}

TEST(ToolArgs, NormalizeAssetPath)
{
	struct FCase
	{
		const TCHAR* In;
		const char* Out;
	};
	for (const FCase& C : {FCase{TEXT("Meshes/SM_Rock"), "/Game/Meshes/SM_Rock.SM_Rock"},
			 FCase{TEXT("  /Game/Props/Lamp  "), "/Game/Props/Lamp.Lamp"},
			 FCase{TEXT("/Game/Props/Lamp.Lamp"), "/Game/Props/Lamp.Lamp"},
			 FCase{TEXT("/Game/Set.2/Rock"), "/Game/Set.2/Rock"},
			 FCase{TEXT("   "), ""},
			 FCase{TEXT("Rock"), "/Game/Rock.Rock"}})
	{
		EXPECT_EQ(Utf8(NormalizeAssetPath(C.In)), C.Out) << Utf8(C.In);
	}
}

TEST(ToolArgs, GroundTraceHitsOnlyBetweenTheLimitsAndSkipsIgnoredActors)
{
	UWorld World;
	double Z = -1.0;
	EXPECT_FALSE(TraceGroundZ(&World, 0, 0, {}, Z)); // empty space
	EXPECT_EQ(Z, -1.0);

	AActor* High = World.StandInSpawnActor();
	High->StandInSetCollisionBox(FVector(-100, -100, 100010), FVector(100, 100, 100100)); // above the trace's start
	EXPECT_FALSE(TraceGroundZ(&World, 0, 0, {}, Z));

	AActor* Floor = World.StandInSpawnActor();
	Floor->StandInSetCollisionBox(FVector(-500, -500, -20), FVector(500, 500, 35));
	AActor* Roof = World.StandInSpawnActor();
	Roof->StandInSetCollisionBox(FVector(-50, -50, 400), FVector(50, 50, 420));
	EXPECT_TRUE(TraceGroundZ(&World, 0, 0, {}, Z));
	EXPECT_EQ(Z, 420.0);
	EXPECT_TRUE(TraceGroundZ(&World, 0, 0, {Roof}, Z));
	EXPECT_EQ(Z, 35.0);
	Z = -1.0;
	EXPECT_FALSE(TraceGroundZ(&World, 900, 0, {}, Z));
	EXPECT_EQ(Z, -1.0);
	EXPECT_FALSE(TraceGroundZ(nullptr, 0, 0, {}, Z));
}

class ToolArgsInEditor : public FPluginTest
{
};

TEST_F(ToolArgsInEditor, EditorWorldAndBatchLimit)
{
	StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\nMaxBatchItems=9000\n");
	EXPECT_NE(GetEditorWorld(), nullptr);
	EXPECT_EQ(GetMaxBatchItems(), 5000);
	GetMutableDefault<UCorvantisUnrealSettings>()->MaxBatchItems = 0;
	EXPECT_EQ(GetMaxBatchItems(), 1);
	UCorvantisUnrealSettings::StaticClass()->StandInSetDefaultObjectAvailable(false);
	EXPECT_EQ(GetMaxBatchItems(), 1000);

	UEditorEngine* Editor = GEditor;
	GEditor = nullptr;
	EXPECT_EQ(GetEditorWorld(), nullptr);
	GEditor = Editor;
}

TEST(KitLayout, TaughtRolesReplaceLearnedOnes)
{
	const TMap<FString, FString> Roles = ReadLearnedRoles(Parse(TEXT(R"({
		"learned":{"roles":{"/Game/K/A.A":"prop","/Game/K/B.B":"tree"}},
		"overrides":{"taught_roles":{"/game/k/a.a":"facade_module:wall","/Game/K/C.C":5}}})")));
	ASSERT_EQ(Roles.Num(), 3);
	EXPECT_EQ(Utf8(Roles.FindRef(TEXT("/Game/K/A.A"))), "facade_module:wall");
	EXPECT_EQ(Utf8(Roles.FindRef(TEXT("/Game/K/B.B"))), "tree");
	EXPECT_TRUE(Roles.Contains(TEXT("/Game/K/C.C")));
	EXPECT_EQ(Utf8(Roles.FindRef(TEXT("/Game/K/C.C"))), ""); // not a text

	EXPECT_EQ(ReadLearnedRoles(nullptr).Num(), 0);
	EXPECT_EQ(ReadLearnedRoles(Parse(TEXT(R"({"learned":[1],"overrides":{"taught_roles":"x"}})"))).Num(), 0);
	EXPECT_EQ(ReadLearnedRoles(Parse(TEXT(R"({"overrides":{"taught_roles":{"/Game/K/D.D":"ground"}}})"))).Num(), 1);
}

TEST(KitLayout, StoreyHeight)
{
	struct FCase
	{
		const TCHAR* Analysis;
		double Storey;
	};
	for (const FCase& C : {FCase{TEXT(R"({"storey_cm":50})"), 300},
			 FCase{TEXT(R"({"storey_cm":50.5})"), 50.5},
			 FCase{TEXT(R"({"storey_cm":420})"), 420},
			 FCase{TEXT(R"({})"), 300},
			 FCase{nullptr, 300}})
	{
		FKit Kit;
		if (C.Analysis)
			Kit.Analysis = Parse(C.Analysis);
		EXPECT_EQ(Kit.GetStoreyCm(), C.Storey) << (C.Analysis ? Utf8(C.Analysis) : "no analysis");
	}
}
