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

#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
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

// The test module imports the Core library; a plug-in dependency named Core stands for one it imports.
TEST(StandInEngineLoop, AMissingPlugInHoldsBackOnlyTheModulesThatImportIt)
{
	struct FCase
	{
		const char* Plugins;
		const TCHAR* Disabled;
		bool bStarts;
		bool bModuleLoaded;
	};
	const FCase Cases[] = {
		{R"([{"Name": "NoSuchPlugin", "Enabled": true, "Optional": true}])", nullptr, true, true},
		{R"([{"Name": "NoSuchPlugin", "Enabled": true}])", nullptr, false, false},
		{R"([{"Name": "Core", "Enabled": true, "Optional": true}])", TEXT("Core"), true, false},
		{R"([{"Name": "Core", "Enabled": false}])", nullptr, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Plugins);
		FTempProject Project;
		std::ofstream(Project.Dir / "Test.uplugin") << R"({"Modules": [{"Name": "StandInTestModule"}], "Plugins": )" << Case.Plugins << "}";
		FStandInEngineLoop Loop;
		FStandInEngineOptions Options;
		Options.ProjectDir = Project.Path();
		Options.PluginDescriptors.Add(Project.Path() + TEXT("/Test.uplugin"));
		Options.BinariesDirs.Add(STANDIN_TEST_BINARIES);
		if (Case.Disabled)
			Options.DisabledPlugins.Add(Case.Disabled);
		FString Error;
		EXPECT_EQ(Loop.PreInit(Options, Error), Case.bStarts) << Utf8(Error);
		EXPECT_EQ(FModuleManager::Get().IsModuleLoaded(TEXT("StandInTestModule")), Case.bModuleLoaded);
		if (!Case.bStarts)
		{
			EXPECT_TRUE(Error.StartsWith(TEXT("Could not load plug-in NoSuchPlugin"))) << Utf8(Error);
		}
		Loop.Exit();
	}
}

TEST(StandInThreads, GameThreadTaskCompletesTheFutureAWorkerWaitsFor)
{
	ASSERT_TRUE(IsInGameThread());
	auto Promise = MakeShared<TPromise<int32>>();
	TFuture<int32> Future = Promise->GetFuture();

	std::atomic<int> Outcome{0};
	std::atomic<bool> bRanOnGameThread{false};
	std::thread Worker(
		[&]
		{
			EXPECT_FALSE(IsInGameThread());
			AsyncTask(ENamedThreads::GameThread,
				[Promise, &bRanOnGameThread]
				{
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
	std::thread Worker(
		[&]
		{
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
	FTSTicker::FDelegateHandle Handle = Ticker.AddTicker(FTickerDelegate::CreateLambda(
															 [&](float)
															 {
																 ++Calls;
																 return true;
															 }),
		2.0f);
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
	Ticker.AddTicker(FTickerDelegate::CreateLambda(
		[&](float)
		{
			++Calls;
			return false;
		}));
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
	FHttpRouteHandle Handle = Router->BindRoute(FHttpPath(TEXT("/echo")),
		EHttpServerRequestVerbs::VERB_POST,
		FHttpRequestHandler::CreateLambda(
			[&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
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
	FHttpReply Reply = WhileTicking<FHttpReply>([&](double W) { Tick(W); }, [&] { return Send(Port, Echo); });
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

TEST_F(StandInHttpServer, BindsOnlyOnceListenersAreEnabled)
{
	asio::io_context Io;
	tcp::acceptor Holder(Io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
	const int Taken = Holder.local_endpoint().port();
	const int Free = FreePort();
	FHttpServerModule& Module = FHttpServerModule::Get();

	// Before listeners are enabled nothing binds, so even a taken port yields a router.
	EXPECT_TRUE(Module.GetHttpRouter(Taken, true).IsValid());
	EXPECT_TRUE(Module.GetHttpRouter(Free, true).IsValid());
	EXPECT_FALSE(IsListening(Free));
	EXPECT_TRUE(Module.HasPendingListeners());

	Module.StartAllListeners();
	EXPECT_TRUE(IsListening(Free));
	EXPECT_TRUE(Module.HasPendingListeners()); // the taken port could not bind

	// Once enabled, a new listener binds at once and fails when asked to.
	asio::io_context Io2;
	tcp::acceptor Holder2(Io2, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
	const int Taken2 = Holder2.local_endpoint().port();
	EXPECT_FALSE(Module.GetHttpRouter(Taken2, true).IsValid());
	EXPECT_TRUE(Module.GetHttpRouter(Taken2, false).IsValid());
	const int Free2 = FreePort();
	EXPECT_TRUE(Module.GetHttpRouter(Free2, true).IsValid());
	EXPECT_TRUE(IsListening(Free2));
}

namespace
{
// A connection that has sent Text and then nothing more.
std::unique_ptr<tcp::socket> OpenAndSend(asio::io_context& Io, int Port, const std::string& Text)
{
	auto Socket = std::make_unique<tcp::socket>(Io);
	Socket->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), (unsigned short)Port));
	if (!Text.empty())
		asio::write(*Socket, asio::buffer(Text));
	return Socket;
}

// The status of the answer on Socket, or 0 when the server closed it without one.
int ReadStatus(tcp::socket& Socket)
{
	beast::flat_buffer Buffer;
	http::response<http::string_body> Res;
	beast::error_code Ec;
	http::read(Socket, Buffer, Res, Ec);
	return Ec ? 0 : (int)Res.result_int();
}

// True once the server has closed Socket (a read sees the end), within a bounded wait.
bool ClosedByServer(tcp::socket& Socket)
{
	timeval Limit{10, 0};
	setsockopt(Socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof(Limit));
	char Byte = 0;
	return ::recv(Socket.native_handle(), &Byte, 1, 0) == 0;
}

FHttpRouteHandle BindEcho(const TSharedPtr<IHttpRouter>& Router)
{
	return Router->BindRoute(FHttpPath(TEXT("/echo")),
		EHttpServerRequestVerbs::VERB_POST,
		FHttpRequestHandler::CreateLambda(
			[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				OnComplete(FHttpServerResponse::Create(FString::Printf(TEXT("%d"), Request.Body.Num()), TEXT("text/plain")));
				return true;
			}));
}
} // namespace

class StandInHttpConnections : public StandInHttpServer
{
protected:
	void SetUp() override { UE::StandIn::SetHttpRequestDelivery(UE::StandIn::EHttpDelivery::WorkerThread); }
	void TearDown() override
	{
		UE::StandIn::SetHttpConnectionLimits(60.0, 0);
		StandInHttpServer::TearDown();
	}
	// A listening port whose "/echo" answers the length of the body.
	int StartEcho()
	{
		const int Port = FreePort();
		FHttpServerModule& Module = FHttpServerModule::Get();
		BindEcho(Module.GetHttpRouter(Port, true));
		Module.StartAllListeners();
		return Port;
	}
	static FRequest Echo()
	{
		FRequest Request;
		Request.Path = "/echo";
		Request.Body = "abc";
		return Request;
	}
};

TEST_F(StandInHttpConnections, AtTheBoundANewConnectionTakesThePlaceOfTheLongestIdle)
{
	UE::StandIn::SetHttpConnectionLimits(60.0, 8);
	const int Port = StartEcho();
	FHttpServerModule& Module = FHttpServerModule::Get();
	asio::io_context Io;
	std::vector<std::unique_ptr<tcp::socket>> Idle;
	for (int I = 0; I < 40; ++I)
		Idle.push_back(OpenAndSend(Io, Port, ""));
	EXPECT_EQ(Send(Port, Echo()).Body, "3");
	EXPECT_TRUE(ClosedByServer(*Idle.front()));
	for (int Wait = 0; Wait < 200 && Module.StandInNumConnections() > 8; ++Wait)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_LE(Module.StandInNumConnections(), 8);
}

TEST_F(StandInHttpConnections, IdleConnectionsAreClosedAfterTheTimeOut)
{
	UE::StandIn::SetHttpConnectionLimits(0.3, 0);
	const int Port = StartEcho();
	FHttpServerModule& Module = FHttpServerModule::Get();
	asio::io_context Io;
	std::unique_ptr<tcp::socket> Silent = OpenAndSend(Io, Port, "");
	std::unique_ptr<tcp::socket> HalfHeader = OpenAndSend(Io, Port, "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n");
	EXPECT_TRUE(ClosedByServer(*Silent));
	EXPECT_TRUE(ClosedByServer(*HalfHeader));
	for (int Wait = 0; Wait < 200 && Module.StandInNumConnections() > 0; ++Wait)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(Module.StandInNumConnections(), 0);
	EXPECT_EQ(Send(Port, Echo()).Body, "3");
}

TEST_F(StandInHttpConnections, RequestsThatWillBeRefusedAreAnsweredBeforeTheirBody)
{
	const int Port = StartEcho();
	asio::io_context Io;
	// Neither body is ever sent: the answers come from the headers alone.
	const std::string Unrouted = "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 60000000\r\n\r\n";
	EXPECT_EQ(ReadStatus(*OpenAndSend(Io, Port, Unrouted)), 404);
	const std::string TooLarge = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n";
	EXPECT_EQ(ReadStatus(*OpenAndSend(Io, Port, TooLarge)), 413);
	// A body within the limit is read and handed on.
	FRequest Large = Echo();
	Large.Body = std::string(100000, 'x');
	EXPECT_EQ(Send(Port, Large).Body, "100000");
}

// A plug-in module that imports an engine plug-in its descriptor does not list could not load in an
// editor that enables only the listed ones: the stand-in refuses it at once, whatever else is enabled.
TEST(StandInEngineLoop, AModuleImportingAnUnlistedEnginePlugInIsRefused)
{
	std::ifstream In(CORVANTIS_PLUGIN_DESCRIPTOR);
	std::string Descriptor((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
	const std::string Entry = R"({
			"Name": "ToolsetRegistry",
			"Enabled": true
		},
		)";
	const size_t At = Descriptor.find(Entry);
	ASSERT_NE(At, std::string::npos);
	Descriptor.erase(At, Entry.size());
	FTempProject Project;
	std::ofstream(Project.Dir / "CorvantisUnreal.uplugin") << Descriptor;
	FStandInEngineLoop Loop;
	FStandInEngineOptions Options;
	Options.ProjectDir = Project.Path();
	Options.PluginDescriptors.Add(Project.Path() + TEXT("/CorvantisUnreal.uplugin"));
	Options.BinariesDirs.Add(CORVANTIS_MODULES_DIR);
	FString Error;
	EXPECT_FALSE(Loop.PreInit(Options, Error));
	EXPECT_EQ(Utf8(Error), "Module CorvantisUnreal imports ToolsetRegistry, which its plug-in does not list as a dependency.");
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("CorvantisUnreal")));
	Loop.Exit();
}
