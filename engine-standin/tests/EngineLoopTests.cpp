#include "TestSupport.h"

#include "Async/Async.h"
#include "Async/Future.h"
#include "Containers/Ticker.h"
#include "HttpServerModule.h"
#include "HttpServerStandIn.h"
#include "Modules/ModuleManager.h"
#include "StandIn/GameThread.h"
#include "StandInEngineLoop.h"
#include "Misc/FileHelper.h"

#include <gtest/gtest.h>
#include <thread>

using namespace TestSupport;

TEST(StandInEngineLoop, LoadsAModuleLibraryAndShutsItDownAtExit)
{
	FLogCapture Log;
	FTempProject Project;
	FStandInEngineLoop Loop;
	FStandInEngineOptions Options;
	Options.ProjectDir = Project.Path();
	Options.PluginDescriptors.Add(STANDIN_TEST_PLUGIN);
	Options.BinariesDirs.Add(STANDIN_TEST_BINARIES);
	FString Error;
	ASSERT_TRUE(Loop.PreInit(Options, Error)) << Utf8(Error);
	EXPECT_TRUE(Log.Contains(TEXT("LogStandInTestModule: started")));
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(TEXT("StandInTestModule")));
	EXPECT_FALSE(Log.Contains(TEXT("LogStandInTestModule: engine initialised")));

	Loop.PostEngineInit();
	EXPECT_TRUE(Log.Contains(TEXT("LogStandInTestModule: engine initialised")));

	Loop.Exit();
	EXPECT_TRUE(Log.Contains(TEXT("LogStandInTestModule: shut down")));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("StandInTestModule")));
}

TEST(StandInEngineLoop, MissingModuleLibraryIsAnError)
{
	FTempProject Project;
	FTempProject Other;
	std::ofstream(Other.Dir / "Missing.uplugin") << R"({"Modules":[{"Name":"NoSuchModule"}]})";
	FStandInEngineLoop Loop;
	FStandInEngineOptions Options;
	Options.ProjectDir = Project.Path();
	Options.PluginDescriptors.Add(Other.Path() + TEXT("/Missing.uplugin"));
	FString Error;
	EXPECT_FALSE(Loop.PreInit(Options, Error));
	EXPECT_TRUE(Error.StartsWith(TEXT("Could not load module NoSuchModule"))) << Utf8(Error);
	Loop.Exit();
}

TEST(StandInThreads, GameThreadTaskCompletesTheFutureAWorkerWaitsFor)
{
	ASSERT_TRUE(IsInGameThread());
	auto Promise = MakeShared<TPromise<int32>>();
	TFuture<int32> Future = Promise->GetFuture();

	std::atomic<int> Outcome{0};
	std::atomic<bool> bRanOnGameThread{false};
	std::thread Worker([&] {
		EXPECT_FALSE(IsInGameThread());
		AsyncTask(ENamedThreads::GameThread, [Promise, &bRanOnGameThread] {
			bRanOnGameThread = IsInGameThread();
			Promise->SetValue(42);
		});
		Outcome = Future.WaitFor(FTimespan::FromSeconds(20)) ? Future.Get() : -1;
	});
	// The task waits in the queue until the game thread pumps it.
	while (Outcome.load() == 0)
	{
		UE::StandIn::WaitForGameThreadWork(0.01);
		UE::StandIn::PumpGameThreadTasks();
	}
	Worker.join();
	EXPECT_EQ(Outcome.load(), 42);
	EXPECT_TRUE(bRanOnGameThread.load());
}

TEST(StandInThreads, WaitForEndsWhenTheGameThreadNeverRuns)
{
	auto Promise = MakeShared<TPromise<int32>>();
	TFuture<int32> Future = Promise->GetFuture();
	bool bInTime = true;
	std::thread Worker([&] {
		AsyncTask(ENamedThreads::GameThread, [Promise] { Promise->SetValue(7); });
		bInTime = Future.WaitFor(FTimespan::FromMilliseconds(50));
	});
	Worker.join();
	EXPECT_FALSE(bInTime);
	EXPECT_FALSE(Future.IsReady());
	// The task still runs later and completes the state nobody reads.
	EXPECT_EQ(UE::StandIn::PumpGameThreadTasks(), 1);
	EXPECT_TRUE(Future.IsReady());
}

TEST(StandInThreads, CoreTickerRunsDelegatesOnTheirInterval)
{
	int32 Calls = 0;
	FTSTicker& Ticker = FTSTicker::GetCoreTicker();
	const int32 Before = Ticker.StandInNumTickers();
	FTSTicker::FDelegateHandle Handle = Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float) { ++Calls; return true; }), 2.0f);
	Ticker.Tick(1.0f);
	EXPECT_EQ(Calls, 0);
	Ticker.Tick(1.0f);
	EXPECT_EQ(Calls, 1);
	Ticker.Tick(2.5f);
	EXPECT_EQ(Calls, 2);
	FTSTicker::RemoveTicker(Handle);
	Ticker.Tick(5.0f);
	EXPECT_EQ(Calls, 2);
	EXPECT_EQ(Ticker.StandInNumTickers(), Before);
	Ticker.AddTicker(FTickerDelegate::CreateLambda([&](float) { ++Calls; return false; }));
	Ticker.Tick(0.1f);
	EXPECT_EQ(Ticker.StandInNumTickers(), Before); // returning false removes it
}

class StandInHttpServer : public ::testing::Test
{
protected:
	void TearDown() override
	{
		UE::StandIn::SetHttpRequestDelivery(UE::StandIn::EHttpDelivery::GameThread);
		FModuleManager::Get().UnloadModulesAtShutdown();
	}
	void Tick(double Wait)
	{
		UE::StandIn::WaitForGameThreadWork(Wait);
		UE::StandIn::PumpGameThreadTasks();
	}
};

TEST_F(StandInHttpServer, DeliversOnTheGameThreadOrAWorkerAndAnswersUnknownRoutes)
{
	const int Port = FreePort();
	FHttpServerModule& Module = FHttpServerModule::Get();
	TSharedPtr<IHttpRouter> Router = Module.GetHttpRouter(Port, true);
	ASSERT_TRUE(Router.IsValid());
	std::atomic<bool> bOnGameThread{false};
	FHttpRouteHandle Handle = Router->BindRoute(FHttpPath(TEXT("/echo")), EHttpServerRequestVerbs::VERB_POST,
		FHttpRequestHandler::CreateLambda([&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) {
			bOnGameThread = IsInGameThread();
			FString Text;
			FFileHelper::BufferToString(Text, Request.Body.GetData(), Request.Body.Num());
			OnComplete(FHttpServerResponse::Create(Text, TEXT("text/plain")));
			return true;
		}));
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_FALSE(Router->BindRoute(FHttpPath(TEXT("/echo")), EHttpServerRequestVerbs::VERB_POST, FHttpRequestHandler()).IsValid());
	Module.StartAllListeners();

	FRequest Echo;
	Echo.Path = "/echo";
	Echo.Body = "ñ";
	FReply Reply = WhileTicking<FReply>([&](double W) { Tick(W); }, [&] { return Send(Port, Echo); });
	EXPECT_EQ(Reply.Status, 200);
	EXPECT_EQ(Reply.Body, "ñ");
	EXPECT_TRUE(bOnGameThread.load());

	UE::StandIn::SetHttpRequestDelivery(UE::StandIn::EHttpDelivery::WorkerThread);
	Reply = Send(Port, Echo); // nobody pumps the game thread now
	EXPECT_EQ(Reply.Status, 200);
	EXPECT_FALSE(bOnGameThread.load());

	Router->UnbindRoute(Handle);
	Reply = Send(Port, Echo);
	EXPECT_EQ(Reply.Status, 404);
}

TEST_F(StandInHttpServer, FailsOnATakenPortOnlyWhenAsked)
{
	asio::io_context Io;
	tcp::acceptor Holder(Io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
	const int Port = Holder.local_endpoint().port();
	FHttpServerModule& Module = FHttpServerModule::Get();
	EXPECT_FALSE(Module.GetHttpRouter(Port, true).IsValid());
	EXPECT_TRUE(Module.GetHttpRouter(Port, false).IsValid());
	EXPECT_TRUE(Module.HasPendingListeners());
}
