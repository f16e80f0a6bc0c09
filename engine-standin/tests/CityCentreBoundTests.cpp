// build_pcg_city's centre against the world's bounds, as every tool that places an actor has it, and its
// label against the engine's name limit.
#include "PluginTestSupport.h"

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
