// MCP round trips over loopback against a bare echo route on the same stand-in HTTP server, same run.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "Server/CorvantisMcpServer.h"
#include "Server/CorvantisUnreal.h"
#include "HttpServerModule.h"
#include "BenchEditor.h"
#include "BenchSize.h"

#include <algorithm>
#include <atomic>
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
// tools/call's round trip through the game thread, against the echo route's, at p50.
constexpr double kCallGoal = 1.3;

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

	std::atomic<bool> bDone{false};
	double CallRatio = 0;
	std::thread Measure(
		[&]
		{
			const std::string Ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
			// The cheapest real tool: what a call costs beyond the hand-over to the game thread is small.
			const std::string Call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ping_editor","arguments":{}}})";
			const std::vector<FRoute> Routes = {{"/echo", Ping}, {"/mcp", Ping}, {"/mcp", Call}};
			const int Count = BenchSize(3000, 200);
			const std::vector<FLatency> Lat = Latencies(Port, Routes, Count);
			const FLatency& Echo = Lat[0];
			const FLatency& PingL = Lat[1];
			const FLatency& CallL = Lat[2];
			const int Clients = 4;
			const std::vector<double> Rates = CallsPerSecond(Port, Routes, Clients, BenchSize(3.0, 0.3), BenchSize(10, 1));
			const double EchoRate = Rates[0], PingRate = Rates[1], CallRate = Rates[2];
			std::printf("MCP endpoint over loopback, requests delivered on worker threads (%d sequential round trips per route, the routes taking "
						"turns; %d clients for rates)\n",
				Count,
				Clients);
			std::printf("  echo route (reference)  p50 %7.1f us  p99 %7.1f us  %9.0f calls/s\n", Echo.P50, Echo.P99, EchoRate);
			std::printf("  ping                    p50 %7.1f us  p99 %7.1f us  %9.0f calls/s\n", PingL.P50, PingL.P99, PingRate);
			std::printf("  tools/call (game thread) p50 %6.1f us  p99 %7.1f us  %9.0f calls/s\n", CallL.P50, CallL.P99, CallRate);
			std::printf("  ratio ping/echo: p50 %.2f  p99 %.2f  calls/s %.2f\n", PingL.P50 / Echo.P50, PingL.P99 / Echo.P99, PingRate / EchoRate);
			CallRatio = CallL.P50 / Echo.P50;
			std::printf("  ratio tools/call/echo: p50 %.2f (goal <= %.1f)%s  p99 %.2f  calls/s %.2f\n",
				CallRatio,
				kCallGoal,
				IsSmokeRun() ? " (smoke: not judged)" : "",
				CallL.P99 / Echo.P99,
				CallRate / EchoRate);
			std::fflush(stdout);
			bDone = true;
		});
	Loop.RunUntil(bDone);
	Measure.join();
	return CallRatio <= kCallGoal || IsSmokeRun() ? 0 : 1;
}
