#include "TestSupport.h"
#include "Dom/JsonObject.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
TSharedPtr<FJsonObject> Parse(const FString& Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object);
	return Object;
}

template <typename Policy>
FString Write(const TSharedPtr<FJsonObject>& Object)
{
	FString Out;
	FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, Policy>::Create(&Out));
	return Out;
}
} // namespace

// Each row: a member's JSON text and what the engine's conversions make of it.
TEST(StandInJson, ConversionsBetweenKinds)
{
	struct FRow
	{
		const TCHAR* Json;
		bool bNumber;
		double Number;
		bool bString;
		const TCHAR* String;
		bool bBool;
		bool Bool;
	};
	const FRow Rows[] = {
		{TEXT("300"), true, 300, true, TEXT("300"), true, true},
		{TEXT("0"), true, 0, true, TEXT("0"), true, false},
		{TEXT("2.5"), true, 2.5, true, TEXT("2.5"), true, true},
		{TEXT("\"42\""), true, 42, true, TEXT("42"), true, true},
		{TEXT("\"-1.5\""), true, -1.5, true, TEXT("-1.5"), true, true},
		{TEXT("\"1e3\""), false, 0, true, TEXT("1e3"), true, true},
		{TEXT("\"abc\""), false, 0, true, TEXT("abc"), true, false},
		{TEXT("\"yes\""), false, 0, true, TEXT("yes"), true, true},
		{TEXT("\"0\""), true, 0, true, TEXT("0"), true, false},
		{TEXT("true"), true, 1, true, TEXT("true"), true, true},
		{TEXT("false"), true, 0, true, TEXT("false"), true, false},
		{TEXT("null"), false, 0, false, TEXT(""), false, false},
		{TEXT("[1]"), false, 0, false, TEXT(""), false, false},
		{TEXT("{}"), false, 0, false, TEXT(""), false, false},
	};
	for (const FRow& Row : Rows)
	{
		const TSharedPtr<FJsonObject> Object = Parse(FString(TEXT("{\"v\":")) + Row.Json + TEXT("}"));
		ASSERT_TRUE(Object.IsValid()) << TestSupport::Utf8(Row.Json);
		double Number = -99;
		FString String;
		bool Bool = false;
		EXPECT_EQ(Object->TryGetNumberField(TEXT("v"), Number), Row.bNumber) << TestSupport::Utf8(Row.Json);
		if (Row.bNumber)
		{
			EXPECT_DOUBLE_EQ(Number, Row.Number) << TestSupport::Utf8(Row.Json);
		}
		EXPECT_EQ(Object->TryGetStringField(TEXT("v"), String), Row.bString) << TestSupport::Utf8(Row.Json);
		if (Row.bString)
		{
			EXPECT_TRUE(String.Equals(Row.String, ESearchCase::CaseSensitive)) << TestSupport::Utf8(Row.Json);
		}
		EXPECT_EQ(Object->TryGetBoolField(TEXT("v"), Bool), Row.bBool) << TestSupport::Utf8(Row.Json);
		if (Row.bBool)
		{
			EXPECT_EQ(Bool, Row.Bool) << TestSupport::Utf8(Row.Json);
		}
	}

	const TSharedPtr<FJsonObject> Ints = Parse(TEXT("{\"a\":2.5,\"b\":-2.5,\"c\":1e12}"));
	int32 I = 0;
	EXPECT_TRUE(Ints->TryGetNumberField(TEXT("a"), I));
	EXPECT_EQ(I, 3);
	EXPECT_TRUE(Ints->TryGetNumberField(TEXT("b"), I));
	EXPECT_EQ(I, -3);
	EXPECT_FALSE(Ints->TryGetNumberField(TEXT("c"), I)); // does not fit
}

TEST(StandInJson, KeysIgnoreCaseAndKeepInsertionOrder)
{
	TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("zeta"), TEXT("1"));
	Object->SetNumberField(TEXT("Alpha"), 2);
	Object->SetBoolField(TEXT("mid"), true);
	Object->SetNumberField(TEXT("ALPHA"), 3);
	EXPECT_EQ(Object->Values.Num(), 3);
	EXPECT_EQ(Object->GetNumberField(TEXT("alpha")), 3);
	EXPECT_TRUE(Object->HasField(TEXT("ZETA")));
	EXPECT_STREQ(TestSupport::Utf8(Write<TCondensedJsonPrintPolicy<TCHAR>>(Object)).c_str(), "{\"zeta\":\"1\",\"ALPHA\":3,\"mid\":true}");

	const TSharedPtr<FJsonObject> Parsed = Parse(TEXT("{\"b\":1,\"a\":{\"y\":[1,2],\"x\":null},\"c\":\"t\"}"));
	ASSERT_TRUE(Parsed.IsValid());
	EXPECT_EQ(Parsed->Values.GenerateKeyArray(), (TArray<FString>{TEXT("b"), TEXT("a"), TEXT("c")}));
	EXPECT_TRUE(Parsed->GetObjectField(TEXT("A"))->HasField(TEXT("x")));
}

TEST(StandInJson, CondensedHasNoBlanksAndPrettyUsesTabs)
{
	const TSharedPtr<FJsonObject> Object = Parse(TEXT("{ \"name\" : \"a b\", \"list\" : [ 1 , {\"k\":\"\\u00f1\\n\"} ], \"empty\": {} }"));
	ASSERT_TRUE(Object.IsValid());
	const FString Condensed = Write<TCondensedJsonPrintPolicy<TCHAR>>(Object);
	EXPECT_STREQ(TestSupport::Utf8(Condensed).c_str(), "{\"name\":\"a b\",\"list\":[1,{\"k\":\"ñ\\n\"}],\"empty\":{}}");

	const FString Pretty = Write<TPrettyJsonPrintPolicy<TCHAR>>(Object);
	EXPECT_STREQ(
		TestSupport::Utf8(Pretty).c_str(), "{\n\t\"name\": \"a b\",\n\t\"list\": [\n\t\t1,\n\t\t{\n\t\t\t\"k\": \"ñ\\n\"\n\t\t}\n\t],\n\t\"empty\": {}\n}");
	// Both forms read back to the same values.
	for (const FString& Text : {Condensed, Pretty})
	{
		const TSharedPtr<FJsonObject> Back = Parse(Text);
		ASSERT_TRUE(Back.IsValid());
		EXPECT_DOUBLE_EQ(Back->GetArrayField(TEXT("list"))[0]->AsNumber(), 1.0);
		EXPECT_TRUE(Back->GetArrayField(TEXT("list"))[1]->AsObject()->GetStringField(TEXT("k")).Equals(TEXT("ñ\n"), ESearchCase::CaseSensitive));
	}

	TSharedPtr<FJsonObject> Numbers = MakeShared<FJsonObject>();
	Numbers->SetNumberField(TEXT("a"), 0.1);
	Numbers->SetNumberField(TEXT("b"), 1e20);
	Numbers->SetNumberField(TEXT("c"), -7);
	const TSharedPtr<FJsonObject> Back = Parse(Write<TCondensedJsonPrintPolicy<TCHAR>>(Numbers));
	EXPECT_DOUBLE_EQ(Back->GetNumberField(TEXT("a")), 0.1);
	EXPECT_DOUBLE_EQ(Back->GetNumberField(TEXT("b")), 1e20);
	EXPECT_DOUBLE_EQ(Back->GetNumberField(TEXT("c")), -7);
}

TEST(StandInJson, OnlyWellFormedObjectsDeserializeAsObjects)
{
	for (const TCHAR* Bad : {TEXT("[1,2]"),
			 TEXT("\"text\""),
			 TEXT("3"),
			 TEXT("{\"a\":1} x"),
			 TEXT("{\"a\":}"),
			 TEXT("{'a':1}"),
			 TEXT("{\"a\":01}"),
			 TEXT(""),
			 TEXT("{\"a\":\"\x0001\"}")})
	{
		EXPECT_FALSE(Parse(Bad).IsValid()) << TestSupport::Utf8(Bad);
	}
	TSharedPtr<FJsonValue> Value;
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[1,\"\\ud83d\\ude00\"]")), Value));
	EXPECT_STREQ(TestSupport::Utf8(Value->AsArray()[1]->AsString()).c_str(), "\xF0\x9F\x98\x80");
}

TEST(StandInJson, NonFiniteNumbersAreWrittenAsTheEngineWritesThemWhichIsNotJson)
{
	TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetNumberField(TEXT("a"), std::numeric_limits<double>::infinity());
	Object->SetNumberField(TEXT("b"), -std::numeric_limits<double>::infinity());
	Object->SetNumberField(TEXT("c"), std::nan(""));
	const FString Text = Write<TCondensedJsonPrintPolicy<TCHAR>>(Object);
	EXPECT_STREQ(TestSupport::Utf8(Text).c_str(), "{\"a\":inf,\"b\":-inf,\"c\":nan}");
	EXPECT_FALSE(Parse(Text).IsValid());
}
