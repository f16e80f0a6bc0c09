// The plug-in loaded into an in-process stand-in editor, for tests that reach its internals.
#pragma once

#include "TestSupport.h"

#include "Server/CorvantisMcpServer.h"
#include "Startup/CorvantisUnreal.h"
#include "Settings/CorvantisUnrealSettings.h"
#include "HttpServerStandIn.h"
#include "StandInEngineLoop.h"

#include <gtest/gtest.h>
#include <memory>

class FPluginTest : public ::testing::Test
{
protected:
	// Starts the editor for a project whose DefaultEditor.ini holds EditorIni.
	void StartEditor(const std::string& EditorIni, bool bWorkerDelivery = false)
	{
		Project = std::make_unique<TestSupport::FTempProject>(EditorIni);
		StartOnProject(bWorkerDelivery);
	}

	// Ends the editor and starts it again on the same project folder, as a user restarts it: what
	// was saved into the project comes back, everything else is gone.
	void RestartEditor()
	{
		Loop.Exit();
		StartOnProject(false);
	}

	void StartOnProject(bool bWorkerDelivery)
	{
		UCorvantisUnrealSettings::StaticClass()->StandInResetDefaultObject();
		FStandInEngineOptions Options;
		Options.ProjectDir = Project->Path();
		Options.PluginDescriptors.Add(CORVANTIS_PLUGIN_DESCRIPTOR);
		Options.bWorkerDelivery = bWorkerDelivery;
		Options.CommandLine = EngineCommandLine;
		FString Error;
		ASSERT_TRUE(Loop.PreInit(Options, Error)) << TestSupport::Utf8(Error);
		Loop.PostEngineInit();
	}

	// An editor whose server does not start by itself; tests start it on a free port.
	void StartEditorAndServer(bool bWorkerDelivery = false)
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n", bWorkerDelivery);
		Port = StartOnFreePort();
		ASSERT_GT(Port, 0);
	}

	int StartOnFreePort()
	{
		for (int Attempt = 0; Attempt < 5; ++Attempt)
		{
			const int Candidate = TestSupport::FreePort();
			if (Server().Start(Candidate))
				return Candidate;
		}
		return 0;
	}

	void TearDown() override
	{
		Loop.Exit();
		UCorvantisUnrealSettings::StaticClass()->StandInSetDefaultObjectAvailable(true);
		UCorvantisUnrealSettings::StaticClass()->StandInResetDefaultObject();
		UE::StandIn::SetHttpRequestDelivery(UE::StandIn::EHttpDelivery::GameThread);
	}

	FCorvantisMcpServer& Server() { return *FCorvantisUnrealModule::Get().GetServer(); }

	// Sends while this (game) thread keeps ticking, as the editor does.
	TestSupport::FHttpReply Call(const TestSupport::FRequest& Request)
	{
		const int P = Port;
		return TestSupport::WhileTicking<TestSupport::FHttpReply>(
			[this](double Wait) { Loop.Tick(Wait); }, [P, Request] { return TestSupport::Send(P, Request); });
	}
	TestSupport::FHttpReply Post(const std::string& Body)
	{
		TestSupport::FRequest Request;
		Request.Body = Body;
		return Call(Request);
	}

	bool LogHas(const FString& Text)
	{
		for (const FString& Line : Server().GetLogLines())
		{
			if (Line.Mid(10).Equals(Text, ESearchCase::CaseSensitive))
				return true;
		}
		return false;
	}
	TArray<FString> LogTexts()
	{
		TArray<FString> Texts;
		for (const FString& Line : Server().GetLogLines())
			Texts.Add(Line.Mid(10));
		return Texts;
	}

	std::unique_ptr<TestSupport::FTempProject> Project;
	// Switches the editor starts with, such as "-culture=es-MX".
	FString EngineCommandLine;
	FStandInEngineLoop Loop;
	int Port = 0;
};
