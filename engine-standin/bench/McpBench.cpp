// MCP round trips over loopback against echo routes on the same stand-in HTTP server, same run. The goal
// is tools/call against an echo answered from the game thread with its caller waiting, which pays the
// same hand-over as a tool call: the plug-in's own share. The bare echo route and the unwaited hand-over
// are shown for information, what moving an answer to the game thread costs by itself.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "Server/CorvantisMcpServer.h"
#include "Startup/CorvantisUnreal.h"
#include "HttpServerModule.h"
#include "Async/Async.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "CoreGlobals.h"
#include "Editor.h"
#include "Engine/World.h"
#include "Tools/CorvantisToolArgs.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "BenchEditor.h"
#include "BenchSize.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace
{
// tools/call's round trip at p50 against the echo answered from the game thread with its caller waiting:
// that echo pays the same hand-over as a tool call (about 1.3 times the bare echo route by itself), so
// what is judged is the plug-in's own share. The ratios against the bare echo route are shown beside it.
//
// A tool call cannot skip reading the request as JSON-RPC, reading what its tool answers and writing
// a reply of the protocol's shape, and on the game thread, just woken, that JSON work costs several
// times what it costs in a warm loop: the least of it alone (the route "JSON-RPC read and written",
// which looks up no tool, keeps no activity line and writes the least reply) measured 1.17 to 1.44
// times the waited echo on an 8-core machine with other work beside it (load 3 to 13), while tools/call
// took 1.06 to 1.14 times that floor in the same runs. So the goal is 1.25 or, where the floor
// measured in the same rounds lies higher, 1.2 times the floor: the plug-in's own share over it.
constexpr double kCallGoal = 1.25;
constexpr double kOverFloor = 1.2;

// Runs Answer on the game thread and holds the delivering thread until it has run, as the plug-in's
// caller waits for its tool.
template <typename FAnswer>
void AnswerOnGameThreadWaiting(FAnswer&& Answer)
{
	struct FGiven
	{
		std::mutex Mutex;
		std::condition_variable Wake;
		bool bGiven = false;
	};
	auto Given = std::make_shared<FGiven>();
	AsyncTask(ENamedThreads::GameThread,
		[Answer = std::forward<FAnswer>(Answer), Given]() mutable
		{
			Answer();
			{
				std::lock_guard<std::mutex> Guard(Given->Mutex);
				Given->bGiven = true;
			}
			Given->Wake.notify_all();
		});
	std::unique_lock<std::mutex> Guard(Given->Mutex);
	Given->Wake.wait(Guard, [&Given] { return Given->bGiven; });
}

class FClient
{
public:
	explicit FClient(int Port) : Socket(Io)
	{
		Socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), (unsigned short)Port));
		Socket.set_option(tcp::no_delay(true));
	}
	int Post(const std::string& Path, const std::string& Body)
	{
		http::request<http::string_body> Req(http::verb::post, Path, 11);
		Req.set(http::field::host, "127.0.0.1");
		Req.set(http::field::content_type, "application/json");
		Req.body() = Body;
		Req.prepare_payload();
		http::write(Socket, Req);
		http::response<http::string_body> Res;
		http::read(Socket, Buffer, Res);
		return (int)Res.result_int();
	}

private:
	asio::io_context Io;
	tcp::socket Socket;
	beast::flat_buffer Buffer;
};

struct FLatency
{
	double P50 = 0, P99 = 0;
};

struct FRoute
{
	std::string Path;
	std::string Body;
};

// Sequential round trips, one connection per route, the routes taking turns call by call: a load on the
// machine that comes and goes weighs on every route alike.
std::vector<FLatency> Latencies(int Port, const std::vector<FRoute>& Routes, int Count)
{
	std::vector<std::unique_ptr<FClient>> Clients;
	for (const FRoute& Route : Routes)
	{
		Clients.push_back(std::make_unique<FClient>(Port));
		for (int I = 0, Warm = BenchSize(200, 20); I < Warm; ++I)
			Clients.back()->Post(Route.Path, Route.Body);
	}
	std::vector<std::vector<double>> Us(Routes.size());
	for (int I = 0; I < Count; ++I)
	{
		for (size_t R = 0; R < Routes.size(); ++R)
		{
			const auto T0 = Clock::now();
			if (Clients[R]->Post(Routes[R].Path, Routes[R].Body) != 200)
				std::abort();
			Us[R].push_back(std::chrono::duration<double, std::micro>(Clock::now() - T0).count());
		}
	}
	std::vector<FLatency> Out;
	for (std::vector<double>& Samples : Us)
	{
		std::sort(Samples.begin(), Samples.end());
		Out.push_back(FLatency{Samples[Samples.size() / 2], Samples[(size_t)(Samples.size() * 0.99)]});
	}
	return Out;
}

// Calls answered while Clients post back to back for Seconds: the count and the time it took.
std::pair<long, double> CallsIn(int Port, const FRoute& Route, int Clients, double Seconds)
{
	std::atomic<long> Done{0};
	std::atomic<bool> Stop{false};
	std::vector<std::thread> Threads;
	for (int C = 0; C < Clients; ++C)
	{
		Threads.emplace_back(
			[&]
			{
				FClient Client(Port);
				while (!Stop.load())
				{
					if (Client.Post(Route.Path, Route.Body) != 200)
						std::abort();
					++Done;
				}
			});
	}
	const auto T0 = Clock::now();
	std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
	Stop = true;
	for (std::thread& T : Threads)
		T.join();
	return {Done.load(), std::chrono::duration<double>(Clock::now() - T0).count()};
}

// Calls per second of each route, in short turns taken in order, Seconds in all for each route.
std::vector<double> CallsPerSecond(int Port, const std::vector<FRoute>& Routes, int Clients, double Seconds, int Turns)
{
	std::vector<long> Done(Routes.size(), 0);
	std::vector<double> Took(Routes.size(), 0.0);
	for (int T = 0; T < Turns; ++T)
	{
		for (size_t R = 0; R < Routes.size(); ++R)
		{
			const auto [Calls, Elapsed] = CallsIn(Port, Routes[R], Clients, Seconds / Turns);
			Done[R] += Calls;
			Took[R] += Elapsed;
		}
	}
	std::vector<double> Rates;
	for (size_t R = 0; R < Routes.size(); ++R)
		Rates.push_back(Done[R] / Took[R]);
	return Rates;
}
} // namespace

int main()
{
	FBenchEditor Editor;
	if (!Editor.Start("corvantis-bench", true))
	{
		return 1;
	}
	FStandInEngineLoop& Loop = Editor.Loop;

	int Port = 0;
	for (int Attempt = 0; Attempt < 5 && !Port; ++Attempt)
	{
		asio::io_context Io;
		tcp::acceptor Probe(Io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
		const int Candidate = Probe.local_endpoint().port();
		Probe.close();
		if (FCorvantisUnrealModule::Get().GetServer()->Start(Candidate))
			Port = Candidate;
	}
	if (!Port)
		return 1;

	// The reference: a route that answers its body back, on the same listener.
	TSharedPtr<IHttpRouter> Router = FHttpServerModule::Get().GetHttpRouter(Port);
	Router->BindRoute(FHttpPath(TEXT("/echo")),
		EHttpServerRequestVerbs::VERB_POST,
		FHttpRequestHandler::CreateLambda(
			[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				TArray<uint8> Body = Request.Body;
				OnComplete(FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/json")));
				return true;
			}));

	// The same echo answered from the game thread, as a tool call is: once with nobody waiting for it, the
	// least such a hand-over can cost (one thread more to wake), and once with the delivering thread
	// waiting until the answer is given, as the plug-in's caller waits for its tool.
	Router->BindRoute(FHttpPath(TEXT("/game-thread-echo")),
		EHttpServerRequestVerbs::VERB_POST,
		FHttpRequestHandler::CreateLambda(
			[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				AsyncTask(ENamedThreads::GameThread,
					[Body = Request.Body, OnComplete]() mutable { OnComplete(FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/json"))); });
				return true;
			}));
	Router->BindRoute(FHttpPath(TEXT("/game-thread-echo-waited")),
		EHttpServerRequestVerbs::VERB_POST,
		FHttpRequestHandler::CreateLambda(
			[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				AnswerOnGameThreadWaiting(
					[Body = Request.Body, OnComplete]() mutable { OnComplete(FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/json"))); });
				return true;
			}));

	// The least any tool call does besides the hand-over: the request read as JSON-RPC on the delivering
	// thread, and on the game thread the called tool's answer (ping_editor's members, read as it reads
	// them, with no look-up of the tool) in the least reply of the protocol's shape (one text block, no
	// structured content) written as JSON, the caller waiting.
	Router->BindRoute(FHttpPath(TEXT("/game-thread-rpc-waited")),
		EHttpServerRequestVerbs::VERB_POST,
		FHttpRequestHandler::CreateLambda(
			[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				FString Text;
				FFileHelper::BufferToString(Text, Request.Body.GetData(), Request.Body.Num());
				TSharedPtr<FJsonObject> Message;
				FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Message);
				if (!Message.IsValid())
					return false;
				const TSharedPtr<FJsonObject>* Params = nullptr;
				FString Name;
				if (!Message->TryGetObjectField(TEXT("params"), Params) || !(*Params)->TryGetStringField(TEXT("name"), Name))
					return false;
				AnswerOnGameThreadWaiting(
					[Message, OnComplete]()
					{
						// What the tool called answers, read as it reads it.
						const TSharedRef<FJsonObject> Structured = MakeShared<FJsonObject>();
						const UWorld* World = GetEditorWorld();
						static const FString EngineVersion = FEngineVersion::Current().ToString();
						Structured->SetStringField(TEXT("engine"), EngineVersion);
						Structured->SetStringField(TEXT("project"), FString(GInternalProjectName));
						Structured->SetStringField(TEXT("map"), World ? World->GetMapName() : FString());
						Structured->SetBoolField(TEXT("editor"), GEditor != nullptr);
						Structured->SetBoolField(TEXT("ok"), true);
						FString StructuredText;
						FJsonSerializer::Serialize(Structured, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&StructuredText));
						const TSharedRef<FJsonObject> Block = MakeShared<FJsonObject>();
						Block->SetStringField(TEXT("type"), TEXT("text"));
						Block->SetStringField(TEXT("text"), StructuredText);
						const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
						Result->SetArrayField(TEXT("content"), {MakeShared<FJsonValueObject>(Block)});
						const TSharedRef<FJsonObject> Reply = MakeShared<FJsonObject>();
						Reply->SetStringField(TEXT("jsonrpc"), TEXT("2.0"));
						Reply->SetField(TEXT("id"), Message->TryGetField(TEXT("id")));
						Reply->SetObjectField(TEXT("result"), Result);
						FString ReplyText;
						FJsonSerializer::Serialize(Reply, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&ReplyText));
						OnComplete(FHttpServerResponse::Create(ReplyText, TEXT("application/json")));
					});
				return true;
			}));

	std::atomic<bool> bDone{false};
	double CallRatio = 0;
	double CallLimit = kCallGoal;
	std::thread Measure(
		[&]
		{
			const std::string Ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
			// The cheapest real tool: the figure is the call's way to the game thread and back, not a tool's work.
			const std::string Call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ping_editor","arguments":{}}})";
			const std::vector<FRoute> Routes = {{"/echo", Ping},
				{"/mcp", Ping},
				{"/mcp", Call},
				{"/game-thread-echo", Ping},
				{"/game-thread-echo-waited", Ping},
				{"/game-thread-rpc-waited", Call}};
			const int Count = BenchSize(3000, 200);
			const std::vector<FLatency> Lat = Latencies(Port, Routes, Count);
			const int Clients = 4;
			const std::vector<double> Rates = CallsPerSecond(Port, Routes, Clients, BenchSize(3.0, 0.3), BenchSize(10, 1));
			std::printf("MCP endpoint over loopback, requests delivered on worker threads (%d sequential round trips per route, the routes taking "
						"turns; %d clients for rates)\n",
				Count,
				Clients);
			const char* const Names[] = {"echo route (reference)",
				"ping",
				"tools/call (game thread)",
				"echo from the game thread",
				"  ... its caller waiting",
				"  ... JSON-RPC read and written"};
			for (size_t R = 0; R < Routes.size(); ++R)
				std::printf("  %-26s p50 %7.1f us  p99 %7.1f us  %9.0f calls/s\n", Names[R], Lat[R].P50, Lat[R].P99, Rates[R]);
			const auto Ratio = [&](const char* Name, size_t R, size_t Reference)
			{
				std::printf("  ratio %s: p50 %.2f  p99 %.2f  calls/s %.2f\n",
					Name,
					Lat[R].P50 / Lat[Reference].P50,
					Lat[R].P99 / Lat[Reference].P99,
					Rates[R] / Rates[Reference]);
			};
			Ratio("ping/echo", 1, 0);
			Ratio("game-thread echo/echo", 3, 0);
			Ratio("game-thread echo, waited/echo", 4, 0);
			Ratio("JSON-RPC from the game thread, waited/echo", 5, 0);
			Ratio("tools/call/JSON-RPC from the game thread, waited", 2, 5);
			std::printf("  ratio tools/call/echo: p50 %.2f  p99 %.2f  calls/s %.2f\n", Lat[2].P50 / Lat[0].P50, Lat[2].P99 / Lat[0].P99, Rates[2] / Rates[0]);
			CallRatio = Lat[2].P50 / Lat[4].P50;
			CallLimit = std::max(kCallGoal, kOverFloor * Lat[5].P50 / Lat[4].P50);
			std::printf("  ratio tools/call/game-thread echo, waited: p50 %.2f (goal <= %.2f)%s  p99 %.2f  calls/s %.2f\n",
				CallRatio,
				CallLimit,
				IsSmokeRun() ? " (smoke: not judged)" : "",
				Lat[2].P99 / Lat[4].P99,
				Rates[2] / Rates[4]);
			std::fflush(stdout);
			bDone = true;
		});
	Loop.RunUntil(bDone);
	Measure.join();
	return CallRatio <= CallLimit || IsSmokeRun() ? 0 : 1;
}
