#include "TestSupport.h"
#include "CoreMinimal.h"
#include "Misc/FileHelper.h"

#include <gtest/gtest.h>
#include <regex>

TEST(StandInCore, StringEqualityAndKeysIgnoreCase)
{
	EXPECT_TRUE(FString(TEXT("MaxBatchItems")) == FString(TEXT("maxbatchitems")));
	EXPECT_FALSE(FString(TEXT("MaxBatchItems")).Equals(TEXT("maxbatchitems"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(FString(TEXT("Ñandú")) == FString(TEXT("ñANDÚ")));

	TMap<FString, int32> Map;
	Map.Add(TEXT("Kit"), 1);
	Map.Add(TEXT("road"), 2);
	Map.Add(TEXT("KIT"), 3); // same key: replaces the value and the spelling, keeps the position
	ASSERT_EQ(Map.Num(), 2);
	EXPECT_EQ(Map.FindRef(TEXT("kit")), 3);
	EXPECT_TRUE(Map.Contains(TEXT("ROAD")));
	TArray<FString> Keys = Map.GenerateKeyArray();
	EXPECT_TRUE(Keys[0].Equals(TEXT("KIT"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Keys[1].Equals(TEXT("road"), ESearchCase::CaseSensitive));
	Map.Remove(TEXT("Kit"));
	Map.Add(TEXT("a"), 4);
	Keys = Map.GenerateKeyArray();
	EXPECT_EQ(Keys, (TArray<FString>{TEXT("road"), TEXT("a")}));

	TSet<FString> Set;
	Set.Add(TEXT("Tree"));
	Set.Add(TEXT("TREE"));
	Set.Add(TEXT("rock"));
	EXPECT_EQ(Set.Num(), 2);
	EXPECT_TRUE(Set.Contains(TEXT("tree")));

	EXPECT_TRUE(FName(TEXT("Corvantis")) == FName(TEXT("CORVANTIS")));
	EXPECT_TRUE(FName(TEXT("Corvantis")).ToString().Equals(TEXT("Corvantis"), ESearchCase::CaseSensitive));
	TMap<FName, int32> Names;
	Names.Add(TEXT("Tab"), 1);
	EXPECT_NE(Names.Find(TEXT("tab")), nullptr);
}

TEST(StandInCore, StringSearchTrimAndSplit)
{
	const FString S(TEXT("  Build_Kit_Sample \t"));
	EXPECT_TRUE(S.TrimStartAndEnd().Equals(TEXT("Build_Kit_Sample"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(S.TrimStart().Equals(TEXT("Build_Kit_Sample \t"), ESearchCase::CaseSensitive));
	const FString T = S.TrimStartAndEnd();
	EXPECT_TRUE(T.StartsWith(TEXT("build")));
	EXPECT_FALSE(T.StartsWith(TEXT("build"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(T.EndsWith(TEXT("SAMPLE")));
	EXPECT_TRUE(T.Contains(TEXT("kit")));
	EXPECT_FALSE(T.Contains(TEXT("kit"), ESearchCase::CaseSensitive));
	EXPECT_EQ(T.Find(TEXT("_"), ESearchCase::IgnoreCase, ESearchDir::FromEnd), 9);
	EXPECT_TRUE(T.ToLower().Equals(TEXT("build_kit_sample"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(FString(TEXT("ÁRBOL ñ")).ToLower().Equals(TEXT("árbol ñ"), ESearchCase::CaseSensitive));

	TArray<FString> Parts;
	EXPECT_EQ(FString(TEXT("a,,b,")).ParseIntoArray(Parts, TEXT(",")), 2);
	EXPECT_EQ(FString(TEXT("a,,b,")).ParseIntoArray(Parts, TEXT(","), false), 4);

	EXPECT_TRUE(FChar::IsAlpha(TEXT('ñ')));
	EXPECT_TRUE(FChar::IsUpper(TEXT('Á')));
	EXPECT_TRUE(FChar::IsAlnum(TEXT('é')));
	EXPECT_FALSE(FChar::IsAlnum(TEXT('-')));
}

TEST(StandInCore, NumericBoolAndFloatText)
{
	struct FCase { const TCHAR* Text; bool bNumeric; bool bBool; };
	const FCase Cases[] = {
		{TEXT("300"), true, true}, {TEXT("-2.5"), true, true}, {TEXT("+7"), true, true}, {TEXT("0"), true, false},
		{TEXT("1.2.3"), false, true}, {TEXT("1e5"), false, true}, {TEXT(" 5"), false, true}, {TEXT(""), false, false},
		{TEXT("true"), false, true}, {TEXT("Yes"), false, true}, {TEXT("ON"), false, true}, {TEXT("off"), false, false},
		{TEXT("false"), false, false}, {TEXT("."), false, false},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(FString(C.Text).IsNumeric(), C.bNumeric) << TestSupport::Utf8(C.Text);
		EXPECT_EQ(FString(C.Text).ToBool(), C.bBool) << TestSupport::Utf8(C.Text);
	}
	EXPECT_STREQ(TestSupport::Utf8(FString::SanitizeFloat(300.0)).c_str(), "300.0");
	EXPECT_STREQ(TestSupport::Utf8(FString::SanitizeFloat(300.0, 0)).c_str(), "300");
	EXPECT_STREQ(TestSupport::Utf8(FString::SanitizeFloat(0.25, 0)).c_str(), "0.25");
	EXPECT_STREQ(TestSupport::Utf8(FString::Printf(TEXT("Could not bind HTTP port %d"), 8001)).c_str(), "Could not bind HTTP port 8001");
	EXPECT_STREQ(TestSupport::Utf8(FString::Printf(TEXT("%s failed: %s|%5.1f|%-3s|"), TEXT("spawn_actors"), *FString(TEXT("ñ")), 2.25, TEXT("a"))).c_str(),
		"spawn_actors failed: ñ|  2.2|a  |");
}

TEST(StandInCore, TextFilesAreReadWithTheirByteOrderMark)
{
	const FString Text(TEXT("ñandú {\"k\":1}"));
	TestSupport::FTempProject Dir;
	const FString Utf8NoBom = Dir.Path() + TEXT("/a.txt");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Utf8NoBom, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM));
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Utf8NoBom));
	EXPECT_EQ(Bytes[0], 0xC3); // no byte-order mark
	for (auto Encoding : {FFileHelper::EEncodingOptions::AutoDetect, FFileHelper::EEncodingOptions::ForceUTF8, FFileHelper::EEncodingOptions::ForceUnicode})
	{
		FString Back;
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Utf8NoBom, Encoding));
		ASSERT_TRUE(FFileHelper::LoadFileToString(Back, *Utf8NoBom));
		EXPECT_TRUE(Back.Equals(Text, ESearchCase::CaseSensitive));
	}
}

TEST(StandInCore, GuidAndDateTimeForms)
{
	const FString A = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	const FString B = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	EXPECT_FALSE(A.Equals(B, ESearchCase::CaseSensitive));
	EXPECT_TRUE(std::regex_match(TestSupport::Utf8(A), std::regex("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))) << TestSupport::Utf8(A);
	EXPECT_STREQ(TestSupport::Utf8(FDateTime(2025, 3, 7, 9, 5, 1).ToString(TEXT("%H:%M:%S"))).c_str(), "09:05:01");
}
