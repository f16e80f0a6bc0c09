// The plug-in's MCP endpoint over real loopback HTTP.
#include "PluginTestSupport.h"

#include "IPAddress.h"
#include "Misc/FileHelper.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <regex>

using namespace TestSupport;
using json = nlohmann::json;

namespace
{
const std::regex UpperGuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");

std::string Rpc(const std::string& Method, const std::string& Id = "1", const std::string& Params = "")
{
	std::string Body = R"({"jsonrpc":"2.0",)";
	if (!Id.empty())
		Body += R"("id":)" + Id + ",";
	if (!Params.empty())
		Body += R"("params":)" + Params + ",";
	return Body + R"("method":")" + Method + R"("})";
}

struct FLoopbackAddr : FInternetAddr
{
	TArray<uint8> GetRawIp() const override { return {127, 0, 0, 1}; }
	int32 GetPort() const override { return 50000; }
	FString ToString(bool) const override { return TEXT("127.0.0.1"); }
};

class McpEndpoint : public FPluginTest
{
protected:
	void SetUp() override { StartEditorAndServer(); }
};
} // namespace

TEST_F(McpEndpoint, AnswersTable)
{
	// 200: a request with "id"
	FHttpReply Reply = Post(Rpc("ping"));
	EXPECT_EQ(Reply.Status, 200);
	EXPECT_EQ(Reply.Header("content-type"), "application/json");
	EXPECT_EQ(Reply.Header("cache-control"), "no-store");
	EXPECT_TRUE(std::regex_match(Reply.Header("mcp-session-id"), UpperGuid)) << Reply.Header("mcp-session-id");
	EXPECT_EQ(Reply.Body, R"({"jsonrpc":"2.0","id":1,"result":{}})");
	const std::string Session = Reply.Header("mcp-session-id");

	// 202: a notification
	Reply = Post(Rpc("notifications/cancelled", ""));
	EXPECT_EQ(Reply.Status, 202);
	EXPECT_EQ(Reply.Body, "");
	EXPECT_EQ(Reply.Header("content-type"), "application/json");
	EXPECT_EQ(Reply.Header("mcp-session-id"), Session);
	EXPECT_FALSE(Reply.HasHeader("cache-control"));

	// 405: GET and DELETE get the HTTP module's standard error body
	for (const char* Verb : {"GET", "DELETE"})
	{
		FRequest Request;
		Request.Method = Verb;
		Reply = Call(Request);
		EXPECT_EQ(Reply.Status, 405) << Verb;
		EXPECT_EQ(json::parse(Reply.Body), json({{"errorCode", ""}, {"errorMessage", ""}})) << Verb;
		EXPECT_FALSE(Reply.HasHeader("mcp-session-id"));
	}

	// 400: anything but a JSON object
	for (const char* Body : {"not json", R"("ping")", "3", "", R"({"id":1,)", R"([{"id":1,"method":"ping"})"})
	{
		Reply = Post(Body);
		EXPECT_EQ(Reply.Status, 400) << Body;
		EXPECT_EQ(Reply.Body, R"({"error":"invalid json"})") << Body;
		EXPECT_EQ(Reply.Header("cache-control"), "no-store");
		EXPECT_FALSE(Reply.HasHeader("mcp-session-id"));
	}

	// 403: not loopback
	FRequest Foreign;
	Foreign.Host = "192.168.1.20:" + std::to_string(Port);
	Foreign.Body = Rpc("ping");
	Reply = Call(Foreign);
	EXPECT_EQ(Reply.Status, 403);
	EXPECT_EQ(Reply.Body, R"({"error":"loopback only"})");
	EXPECT_EQ(Reply.Header("content-type"), "application/json");
	EXPECT_EQ(Reply.Header("cache-control"), "no-store");
}

TEST_F(McpEndpoint, HostAndOriginMustBeLoopback)
{
	struct FCase
	{
		std::optional<std::string> Host;
		std::optional<std::string> Origin;
		int Status;
	};
	const std::string P = ":" + std::to_string(Port);
	const FCase Cases[] = {
		{std::nullopt, std::nullopt, 200}, // no Host header at all
		{"127.0.0.1" + P, std::nullopt, 200},
		{"127.0.0.1", std::nullopt, 200},
		{"LOCALHOST" + P, std::nullopt, 200},
		{"[::1]" + P, std::nullopt, 200},
		{"[::1]", std::nullopt, 200},
		{"192.168.1.20" + P, std::nullopt, 403},
		{"localhost.attacker.example", std::nullopt, 403}, // DNS rebinding
		{"localhost.attacker.example" + P, std::nullopt, 403},
		{"127.0.0.1.nip.io" + P, std::nullopt, 403},
		{"localhost:80abc", std::nullopt, 403},
		{"[::1].evil" + P, std::nullopt, 403},
		{"", std::nullopt, 403},
		{"127.0.0.1" + P, "http://localhost:5173", 200},
		{"127.0.0.1" + P, "http://127.0.0.1", 200},
		{"127.0.0.1" + P, "HTTP://[::1]:3000", 200},
		{"127.0.0.1" + P, "https://evil.example", 403}, // a web page posting to the port
		{"127.0.0.1" + P, "http://localhost.evil.example", 403},
		{"127.0.0.1" + P, "null", 403},
		{"127.0.0.1" + P, "https://localhost", 403},
		{std::nullopt, "http://evil.example", 403},
	};
	for (const FCase& C : Cases)
	{
		FRequest Request;
		Request.Host = C.Host;
		if (C.Origin)
			Request.Headers.push_back({"Origin", *C.Origin});
		Request.Body = Rpc("ping");
		const FHttpReply Reply = Call(Request);
		EXPECT_EQ(Reply.Status, C.Status) << "Host " << C.Host.value_or("(none)") << " Origin " << C.Origin.value_or("(none)");
		if (C.Status == 403)
		{
			EXPECT_EQ(Reply.Body, R"({"error":"loopback only"})");
		}
	}
	// GET from a foreign Host is refused before the verb is looked at.
	FRequest Get;
	Get.Method = "GET";
	Get.Host = "evil.example";
	EXPECT_EQ(Call(Get).Status, 403);
}

TEST_F(McpEndpoint, RepeatedHostOrDisagreeingOriginsAreRefused)
{
	struct FCase
	{
		std::vector<std::pair<std::string, std::string>> Extra;
		int Status;
	};
	const std::string Own = "127.0.0.1:" + std::to_string(Port);
	const FCase Cases[] = {
		{{{"Host", Own}}, 403}, // the same loopback Host twice
		{{{"Host", "evil.example"}}, 403},
		{{{"HOST", "localhost"}}, 403},
		{{{"Origin", "http://localhost:5173"}, {"Origin", "http://localhost:5173"}}, 200},
		{{{"Origin", "http://localhost:5173"}, {"Origin", "http://127.0.0.1:5173"}}, 403},
		{{{"Origin", "http://localhost:5173"}, {"origin", "http://evil.example"}}, 403},
	};
	for (const FCase& C : Cases)
	{
		FRequest Request;
		Request.Headers = C.Extra;
		Request.Body = Rpc("ping");
		EXPECT_EQ(Call(Request).Status, C.Status) << C.Extra[0].first << ": " << C.Extra.back().second;
	}
}

TEST_F(McpEndpoint, OversizedRequestsAreRefusedBeforeTheirBodyIsParsed)
{
	// The endpoint's limit is 16 MiB: one byte more is refused, before the body is parsed.
	const std::string Big = R"({"id":1,"method":"ping","pad":")" + std::string(16 * 1024 * 1024, 'a') + R"("})";
	const FHttpReply Refused = Post(Big);
	EXPECT_EQ(Refused.Status, 413);
	EXPECT_EQ(Refused.Body, R"({"error":"request too large"})");
	EXPECT_EQ(Post(R"({"id":1,"method":"ping","pad":")" + std::string(1024 * 1024, 'a') + R"("})").Status, 200);

	// Judged on the headers alone: a Content-Length above the limit, or a foreign Origin, is refused
	// without the body being decoded or parsed. (The engine's server hands over only a request whose
	// body it has read; the refusal over a socket before the body is its own, tested end to end.)
	FHttpServerRequest Request;
	Request.Verb = EHttpServerRequestVerbs::VERB_POST;
	Request.PeerAddress = MakeShared<FLoopbackAddr>();
	Request.Headers.Add(TEXT("Content-Length"), {TEXT("60000000")});
	int32 Status = 0;
	FString Body;
	Server().HandleRequest(Request,
		[&](TUniquePtr<FHttpServerResponse>&& Response)
		{
			Status = (int32)Response->Code;
			FFileHelper::BufferToString(Body, Response->Body.GetData(), Response->Body.Num());
		});
	EXPECT_EQ(Status, 413);
	Request.Headers.Add(TEXT("Origin"), {TEXT("https://evil.example")});
	Server().HandleRequest(Request, [&](TUniquePtr<FHttpServerResponse>&& Response) { Status = (int32)Response->Code; });
	EXPECT_EQ(Status, 403);
}

TEST_F(McpEndpoint, PeerMustBeALoopbackAddress)
{
	struct FFakeAddr : FInternetAddr
	{
		TArray<uint8> Ip;
		TArray<uint8> GetRawIp() const override { return Ip; }
		int32 GetPort() const override { return 50000; }
		FString ToString(bool) const override { return FString(); }
	};
	struct FCase
	{
		TArray<uint8> Ip;
		bool bLoopback;
	};
	const FCase Cases[] = {
		{{127, 0, 0, 1}, true},
		{{127, 8, 9, 10}, true},
		{{192, 0, 2, 7}, false},
		{{10, 0, 0, 1}, false},
		{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},
		{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1}, true},
		{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 0, 2, 7}, false},
		{{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
	};
	for (const FCase& C : Cases)
	{
		FHttpServerRequest Request;
		Request.Verb = EHttpServerRequestVerbs::VERB_POST;
		auto Addr = MakeShared<FFakeAddr>();
		Addr->Ip = C.Ip;
		Request.PeerAddress = Addr;
		Request.Headers.Add(TEXT("Host"), {TEXT("127.0.0.1:8001")});
		EXPECT_EQ(IsLoopbackRequest(Request), C.bLoopback) << (int)C.Ip[0] << " " << C.Ip.Num() << " bytes";
	}
	FHttpServerRequest NoPeer;
	EXPECT_FALSE(IsLoopbackRequest(NoPeer));
}

TEST_F(McpEndpoint, RequestFromAnotherInterfaceIsRefused)
{
	// Find an address of this machine that is not loopback; a listener on all addresses then sees that peer.
	std::string Local;
	ifaddrs* List = nullptr;
	if (getifaddrs(&List) == 0)
	{
		for (ifaddrs* I = List; I && Local.empty(); I = I->ifa_next)
		{
			if (I->ifa_addr && I->ifa_addr->sa_family == AF_INET)
			{
				const auto* In = reinterpret_cast<sockaddr_in*>(I->ifa_addr);
				const uint32 Host = ntohl(In->sin_addr.s_addr);
				if ((Host >> 24) != 127)
					Local = asio::ip::address_v4(Host).to_string();
			}
		}
		freeifaddrs(List);
	}
	if (Local.empty())
		GTEST_SKIP() << "no network interface besides loopback";

	Server().Stop();
	UE::StandIn::SetHttpListenAddress(TEXT("0.0.0.0"));
	Port = StartOnFreePort();
	UE::StandIn::SetHttpListenAddress(TEXT("127.0.0.1"));
	ASSERT_GT(Port, 0);

	FRequest Request;
	Request.Address = Local;
	Request.Host = "127.0.0.1:" + std::to_string(Port); // a loopback Host does not make a foreign peer local
	Request.Body = Rpc("ping");
	EXPECT_EQ(Call(Request).Status, 403);
	Request.Address = "127.0.0.1";
	EXPECT_EQ(Call(Request).Status, 200);
}

TEST_F(McpEndpoint, IdIsEchoedWhateverItsType)
{
	for (const char* Id : {"null", R"("abc")", "7", "[1,2]", R"({"k":1})"})
	{
		const FHttpReply Reply = Post(Rpc("ping", Id));
		ASSERT_EQ(Reply.Status, 200) << Id;
		const json Body = json::parse(Reply.Body);
		ASSERT_TRUE(Body.contains("id")) << Id;
		EXPECT_EQ(Body["id"], json::parse(Id)) << Id;
	}
	EXPECT_EQ(Post(Rpc("ping", "null")).Body, R"({"jsonrpc":"2.0","id":null,"result":{}})");
}

TEST_F(McpEndpoint, NumberIdsAreEchoedExactlyAsWritten)
{
	for (const char* Id : {"12345678901234567890", "9007199254740993", "1e400", "-1E-400", "1.50", "-0", "7"})
	{
		const FHttpReply Reply = Post(Rpc("ping", Id));
		ASSERT_EQ(Reply.Status, 200) << Id;
		EXPECT_EQ(Reply.Body, std::string(R"({"jsonrpc":"2.0","id":)") + Id + R"(,"result":{}})") << Id;
	}
	// The id as the parsed message keeps it: the last of two, and one written with an escape.
	EXPECT_EQ(Post(R"({"id":1,"method":"ping","id":123456789012345678901})").Body, R"({"jsonrpc":"2.0","id":123456789012345678901,"result":{}})");
	EXPECT_EQ(Post(R"({"\u0069d" : 98765432109876543210 , "method":"resources/read"})").Body,
		R"({"jsonrpc":"2.0","id":98765432109876543210,"error":{"code":-32601,"message":"Method not found: resources/read"}})");
}

TEST_F(McpEndpoint, BatchesAreAnsweredAsTheOfferedProtocolVersionRequires)
{
	// The default version (2025-03-26) takes batches: each message answered as if alone, in order.
	FHttpReply Reply = Post(R"([{"jsonrpc":"2.0","id":12345678901234567890,"method":"ping"},{"method":"notifications/initialized"},5,)"
							R"({"id":"b","method":"resources/list"}])");
	EXPECT_EQ(Reply.Status, 200);
	EXPECT_EQ(Reply.Body,
		R"([{"jsonrpc":"2.0","id":12345678901234567890,"result":{}},)"
		R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}},)"
		R"({"jsonrpc":"2.0","id":"b","result":{"resources":[]}}])");
	EXPECT_FALSE(Reply.Header("mcp-session-id").empty());
	EXPECT_TRUE(LogHas(TEXT("Norwenthal connected")));

	// Only notifications: nothing to answer, and nothing is executed.
	Reply = Post(R"([{"method":"tools/call","params":{"name":"create_landscape"}},{"method":"notifications/cancelled"}])");
	EXPECT_EQ(Reply.Status, 202);
	EXPECT_EQ(Reply.Body, "");
	EXPECT_FALSE(LogHas(TEXT("create_landscape failed: create_landscape is not available in this build of the plug-in.")));

	EXPECT_EQ(Post("[]").Body, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})");

	// A client on a version without batches gets its batch refused as not one message.
	for (const char* Version : {"2025-06-18", "2025-11-25"})
	{
		FRequest Request;
		Request.Headers.push_back({"MCP-Protocol-Version", Version});
		Request.Body = R"([{"id":1,"method":"ping"}])";
		const FHttpReply Refused = Call(Request);
		EXPECT_EQ(Refused.Status, 400) << Version;
		EXPECT_EQ(Refused.Body, R"({"error":"invalid json"})") << Version;
	}
}

TEST_F(McpEndpoint, NotificationsAreNeverExecuted)
{
	const FHttpReply Notification = Post(Rpc("tools/call", "", R"({"name":"add_foliage","arguments":{}})"));
	EXPECT_EQ(Notification.Status, 202);
	EXPECT_EQ(Notification.Body, "");
	EXPECT_EQ(LogTexts().Num(), 1); // only the listening line: nothing ran

	// The same call as a request reaches the dispatcher, which writes its activity line.
	const FHttpReply Request = Post(Rpc("tools/call", "5", R"({"name":"add_foliage","arguments":{}})"));
	ASSERT_EQ(Request.Status, 200);
	const json Result = json::parse(Request.Body)["result"];
	EXPECT_EQ(Result["isError"], true);
	EXPECT_EQ(Result["structuredContent"]["code"], "bad_args");
	EXPECT_EQ(Result["structuredContent"]["message"], "meshes is required: one or more static mesh paths from list_assets.");
	EXPECT_EQ(json::parse(Result["content"][0]["text"].get<std::string>()), Result["structuredContent"]);
	EXPECT_TRUE(LogHas(TEXT("add_foliage failed: meshes is required: one or more static mesh paths from list_assets.")));
}

TEST_F(McpEndpoint, InitializedNotificationLogsTheClient)
{
	EXPECT_EQ(Post(Rpc("notifications/initialized", "")).Status, 202);
	EXPECT_TRUE(LogHas(TEXT("Norwenthal connected")));

	const FHttpReply WithId = Post(Rpc("Notifications/Initialized", "2"));
	EXPECT_EQ(WithId.Status, 200);
	EXPECT_EQ(WithId.Body, R"({"jsonrpc":"2.0","id":2,"result":{}})");
	EXPECT_EQ(LogTexts(),
		(TArray<FString>{FString::Printf(TEXT("MCP listening on http://127.0.0.1:%d/mcp"), Port), TEXT("Norwenthal connected"), TEXT("Norwenthal connected")}));
	// Each line starts with the local time and two blanks.
	EXPECT_TRUE(std::regex_match(Utf8(Server().GetLogLines()[0]), std::regex("^[0-2][0-9]:[0-5][0-9]:[0-6][0-9]  MCP listening on .*")));
}

TEST_F(McpEndpoint, InitializeDescribesTheServer)
{
	const json Default = json::parse(Post(Rpc("initialize")).Body)["result"];
	EXPECT_EQ(Default["protocolVersion"], "2025-03-26");
	EXPECT_EQ(Default["capabilities"], json::parse(R"({"tools":{"listChanged":false}})"));
	EXPECT_EQ(Default["serverInfo"], json::parse(R"({"name":"corvantis-unreal","version":"0.1.0"})"));
	EXPECT_EQ(Default["instructions"],
		"Corvantis for Unreal Editor. Call tools by their names (never call_tool). Distances are centimetres (landscape size is size_m, metres). "
		"Find the user's assets first with list_assets (path such as /Game/Environment_Set, type StaticMesh, Material or MaterialInstance). "
		"Terrain: ONE create_landscape call (size_m, height noise for hills, material from the user's assets); never a scaled plane. "
		"Change its material later with set_landscape_material. Forest, grass, bushes, rocks: ONE add_foliage call with all the meshes in one list, "
		"density per 100 m2 (2 to 4 is a dense forest), over the Landscape; never spawn_actors for vegetation. Lighting (sun, sky light, atmosphere, "
		"fog, clouds): ONE setup_lighting call, time_of_day preset then tune. A city or town at scale (districts, roads, lots, buildings): get_city_setup "
		"first (the kit and roads the user prepared in the Corvantis panel), then ONE build_pcg_city call (style circular or medieval, size_m, params), "
		"then pcg_job_status (job_id) until done; change it with set_pcg_params (names from describe_pcg_graph). On the user's own road layout (their "
		"splines, like City Sample's Spline Guides): list_road_splines, then build_pcg_city with road_splines: true; add_road_spline draws roads the user "
		"describes. With the developer's own models (any library, or several): build_pcg_city with assets_folder, assets_folders or kit (one call; "
		"analyze_kit first shows how the kit is understood and what is doubtful, learn_kit_layout once per kit learns where each piece goes from the "
		"kit's own Blueprints and maps, kit_contact_sheet shows the doubtful families in one picture, set_kit_roles fixes a role or a whole family, "
		"set_kit_placement fixes where a piece goes). City Sample projects: open L_CitySamplePCG_demo and adjust its volumes. Editing a graph's nodes "
		"is done with Epic's MCP (PCG Toolset). A street block-out with actors (no PCG): build_district, never together with build_pcg_city. Other "
		"placement: spawn_actors (one call for a whole grid). execute_python only for what no tool covers. Every call is one undo step.");
	// Members in the order of the protocol's table.
	const std::string Raw = Post(Rpc("initialize")).Body;
	EXPECT_LT(Raw.find("\"protocolVersion\""), Raw.find("\"capabilities\""));
	EXPECT_LT(Raw.find("\"capabilities\""), Raw.find("\"serverInfo\""));
	EXPECT_LT(Raw.find("\"serverInfo\""), Raw.find("\"instructions\""));

	struct FCase
	{
		const char* Params;
		const char* Version;
	};
	for (const FCase& C : {FCase{R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
			 FCase{R"({"protocolVersion":"1999-01-01"})", "1999-01-01"},
			 FCase{R"({"protocolVersion":5})", "2025-03-26"},
			 FCase{R"([1])", "2025-03-26"},
			 FCase{R"({})", "2025-03-26"}})
	{
		EXPECT_EQ(json::parse(Post(Rpc("INITIALIZE", "1", C.Params)).Body)["result"]["protocolVersion"], C.Version) << C.Params;
	}
}

TEST_F(McpEndpoint, MethodsAndUnknownMethods)
{
	struct FCase
	{
		const char* Method;
		const char* Result;
	};
	for (const FCase& C : {FCase{"PING", "{}"}, FCase{"resources/list", R"({"resources":[]})"}, FCase{"prompts/LIST", R"({"prompts":[]})"}})
	{
		const json Body = json::parse(Post(Rpc(C.Method, "\"x\"")).Body);
		EXPECT_EQ(Body["result"], json::parse(C.Result)) << C.Method;
		EXPECT_EQ(Body["jsonrpc"], "2.0");
	}
	EXPECT_EQ(Post(Rpc("resources/read", "9")).Body, R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"Method not found: resources/read"}})");
	EXPECT_EQ(Post(R"({"id":3})").Body, R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: "}})");
	EXPECT_EQ(Post(R"({"id":4,"method":7})").Body, R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found: "}})");
	// Methods match ignoring ASCII case only, as the engine compares.
	EXPECT_EQ(json::parse(Post(Rpc("\u0130nitialize")).Body)["error"]["message"], "Method not found: \u0130nitialize");
}

TEST_F(McpEndpoint, ToolsCallArgumentsAreLoggedWithinThreeHundredCharacters)
{
	FLogCapture Log;
	for (int Length : {292, 293}) // {"k":"..."} is Length + 8 characters: 300, then 301
	{
		const std::string Value(Length, 'a');
		Post(Rpc("tools/call", "1", R"({"name":"t","arguments":{"k":")" + Value + R"("}})"));
		const FString Args = FString(TEXT("{\"k\":\"")) + FString(Value.c_str()) + TEXT("\"}");
		const FString Expected = Length == 292 ? Args : Args.Left(300) + TEXT("...");
		EXPECT_TRUE(Log.Contains(FString(TEXT("LogCorvantis: Tool t ")) + Expected)) << Length;
	}
	// Arguments that are not an object run the tool with an empty one.
	Post(Rpc("tools/call", "1", R"({"name":"t","arguments":[1,2]})"));
	EXPECT_TRUE(Log.Contains(TEXT("LogCorvantis: Tool t {}")));
	EXPECT_TRUE(Log.Contains(TEXT("LogCorvantis: Tool t -> unknown_tool: t")));
}

TEST_F(McpEndpoint, RestartGivesANewSessionAndStopLeavesAnUnknownRoute)
{
	const std::string First = Post(Rpc("ping")).Header("mcp-session-id");
	ASSERT_TRUE(Server().Start(Port));
	const std::string Second = Post(Rpc("ping")).Header("mcp-session-id");
	EXPECT_TRUE(std::regex_match(Second, UpperGuid));
	EXPECT_NE(First, Second);
	const FString Listening = FString::Printf(TEXT("MCP listening on http://127.0.0.1:%d/mcp"), Port);
	EXPECT_EQ(LogTexts(), (TArray<FString>{Listening, TEXT("MCP stopped"), Listening}));

	Server().Stop();
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_EQ(Server().GetPort(), 0);
	for (const char* Verb : {"POST", "GET"})
	{
		FRequest Request;
		Request.Method = Verb;
		Request.Body = Rpc("ping");
		EXPECT_EQ(Call(Request).Status, 404) << Verb; // the listener stays, the route is gone
	}
	Server().Stop(); // stopping again writes nothing
	EXPECT_EQ(LogTexts().Num(), 4);
}

TEST_F(McpEndpoint, TakenPortIsReportedAndNothingListens)
{
	asio::io_context Io;
	tcp::acceptor Holder(Io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
	const int Taken = Holder.local_endpoint().port();
	FLogCapture Log;
	EXPECT_FALSE(Server().Start(Taken));
	EXPECT_FALSE(Server().IsRunning());
	EXPECT_EQ(Server().GetPort(), 0);
	EXPECT_STREQ(Utf8(Server().GetLastError()).c_str(), ("Could not bind HTTP port " + std::to_string(Taken)).c_str());
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("LogCorvantis: Could not bind HTTP port %d"), Taken)));
	EXPECT_EQ(LogTexts().Last(), TEXT("MCP stopped")); // the earlier server was stopped first

	EXPECT_TRUE(Server().Start(Port));
	EXPECT_TRUE(Server().GetLastError().IsEmpty());
}

TEST_F(McpEndpoint, ActivityLogKeepsTheNewestFortyLines)
{
	for (int I = 1; I <= 41; ++I)
		Server().AppendLog(FString::Printf(TEXT("line %d"), I));
	const TArray<FString> Texts = LogTexts();
	ASSERT_EQ(Texts.Num(), 40);
	EXPECT_EQ(Texts[0], TEXT("line 2"));
	EXPECT_EQ(Texts.Last(), TEXT("line 41"));
}

class McpEndpointWorkerDelivery : public FPluginTest
{
protected:
	void SetUp() override { StartEditorAndServer(/*bWorkerDelivery=*/true); }
};

TEST_F(McpEndpointWorkerDelivery, ToolCallsWaitForTheGameThread)
{
	// Requests now arrive on a worker; the tool call is handed to the game thread, which this test ticks.
	const FHttpReply Reply = Post(Rpc("tools/call", "1", R"({"name":"ping_editor"})"));
	ASSERT_EQ(Reply.Status, 200);
	EXPECT_EQ(json::parse(Reply.Body)["result"]["structuredContent"]["ok"], true);
	EXPECT_TRUE(LogHas(TEXT("ping_editor ok")));
	EXPECT_EQ(Post(Rpc("ping")).Status, 200);
}
