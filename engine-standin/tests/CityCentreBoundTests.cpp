// build_pcg_city's centre against the world's bounds, as every tool that places an actor has it, and its
// label against the engine's name limit.
#include "PluginTestSupport.h"

#include "Dom/JsonValue.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "PCGVolume.h"
#include "Serialization/JsonSerializer.h"
#include "StandInFixture.h"
#include "Tools/CorvantisToolRegistry.h"

using TestSupport::Utf8;

class CityCentreBound : public FPluginTest
{
protected:
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixtureFile(TEXT(CORVANTIS_CITIES_FIXTURE), Error)) << Utf8(Error);
	}

	static int32 CountVolumes()
	{
		int32 Count = 0;
		for (TActorIterator<APCGVolume> It(GEditor->GetEditorWorldContext().World()); It; ++It)
			++Count;
		return Count;
	}
};

TEST_F(CityCentreBound, ACentreOutsideTheWorldIsRefusedAndPlacesNoVolume)
{
	const int32 Before = CountVolumes();
	for (const char* Arguments : {R"({"x": 1e308})", R"({"y": -1e308})", R"({"z": 5e12})"})
	{
		TSharedPtr<FJsonObject> Args;
		ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Arguments)), Args));
		const TSharedPtr<FJsonObject> Result = GetBuiltInTools().Run(TEXT("build_pcg_city"), Args).ToJson();
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("code"))), "bad_args") << Arguments;
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("message"))), "x, y and z would put the city outside the world (more than 4398046511104 cm from the origin)")
			<< Arguments;
		EXPECT_EQ(CountVolumes(), Before) << Arguments;
	}
}

// The editor keeps its old label for one too long for a name: the city would answer, and keep its job
// and record, under a label no actor has. Refused before anything of the city is made.
TEST_F(CityCentreBound, ALabelTooLongForANameIsRefusedAndPlacesNoVolume)
{
	const int32 Before = CountVolumes();
	const TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
	Args->SetStringField(TEXT("label"), FString::ChrN(2000, TEXT('c')));
	const TSharedPtr<FJsonObject> Result = GetBuiltInTools().Run(TEXT("build_pcg_city"), Args).ToJson();
	EXPECT_EQ(Utf8(Result->GetStringField(TEXT("code"))), "bad_args") << Utf8(Result->GetStringField(TEXT("label")));
	EXPECT_EQ(Utf8(Result->GetStringField(TEXT("message"))), "label is longer than 1023 characters");
	EXPECT_EQ(CountVolumes(), Before);
}

// Lists and maps of names past the item tools' batch limit are refused before anything is read,
// looked up or written (every missing folder would be looked for, every refused parameter listed),
// in build_pcg_city as in list_road_splines; refused parameters are listed ten at most.
TEST_F(CityCentreBound, NameListsPastTheBatchLimitAreRefusedAndRejectionsAreCapped)
{
	const int32 Before = CountVolumes();
	auto Many = [](int32 Count, const TCHAR* Prefix)
	{
		TArray<TSharedPtr<FJsonValue>> List;
		for (int32 Index = 0; Index < Count; ++Index)
			List.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("%s%d"), Prefix, Index)));
		return List;
	};
	TSharedPtr<FJsonObject> Params = MakeShared<FJsonObject>();
	for (int32 Index = 0; Index < 1001; ++Index)
		Params->SetNumberField(FString::Printf(TEXT("Nope%d"), Index), 1.0);
	TSharedPtr<FJsonObject> Avenues = MakeShared<FJsonObject>();
	Avenues->SetArrayField(TEXT("avenues"), Many(1001, TEXT("Tag")));
	struct FCase
	{
		const TCHAR* Tool;
		const TCHAR* Key;
		TSharedPtr<FJsonValue> Value;
		const char* Message;
	} Cases[] = {
		{TEXT("build_pcg_city"), TEXT("params"), MakeShared<FJsonValueObject>(Params), "params holds 1001 entries; the limit is 1000 per call."},
		{TEXT("build_pcg_city"),
			TEXT("assets_folders"),
			MakeShared<FJsonValueArray>(Many(1001, TEXT("/Game/Missing"))),
			"assets_folders holds 1001 entries; the limit is 1000 per call."},
		{TEXT("build_pcg_city"),
			TEXT("assets_folder"),
			MakeShared<FJsonValueArray>(Many(1001, TEXT("/Game/Missing"))),
			"assets_folder holds 1001 entries; the limit is 1000 per call."},
		{TEXT("build_pcg_city"),
			TEXT("road_splines"),
			MakeShared<FJsonValueObject>(Avenues),
			"road_splines.avenues holds 1001 entries; the limit is 1000 per call."},
		{TEXT("list_road_splines"),
			TEXT("road_splines"),
			MakeShared<FJsonValueObject>(Avenues),
			"road_splines.avenues holds 1001 entries; the limit is 1000 per call."},
	};
	for (const FCase& Case : Cases)
	{
		const TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Args->SetField(Case.Key, Case.Value);
		const TSharedPtr<FJsonObject> Result = GetBuiltInTools().Run(Case.Tool, Args).ToJson();
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("code"))), "too_many") << Utf8(Case.Key);
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("message"))), Case.Message) << Utf8(Case.Key);
		EXPECT_EQ(CountVolumes(), Before) << Utf8(Case.Key);
	}

	TSharedPtr<FJsonObject> Some = MakeShared<FJsonObject>();
	for (int32 Index = 0; Index < 12; ++Index)
		Some->SetNumberField(FString::Printf(TEXT("Nope%d"), Index), 1.0);
	const TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
	Args->SetObjectField(TEXT("params"), Some);
	Args->SetBoolField(TEXT("generate"), false);
	const TSharedPtr<FJsonObject> Built = GetBuiltInTools().Run(TEXT("build_pcg_city"), Args).ToJson();
	ASSERT_TRUE(Built->GetBoolField(TEXT("ok"))) << Utf8(Built->GetStringField(TEXT("message")));
	EXPECT_EQ(Built->GetArrayField(TEXT("rejected")).Num(), 10);
	EXPECT_EQ(Built->GetNumberField(TEXT("rejected_more")), 2);
}
