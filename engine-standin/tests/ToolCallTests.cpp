// The tool catalogue, the dispatcher, tools/call results and the hand-over to the game thread.
#include "PluginTestSupport.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolLending.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/CorvantisToolSchema.h"
#include "Dom/JsonValue.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/GameThread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/socket.h>
#include <thread>

using namespace TestSupport;
using json = nlohmann::ordered_json;

namespace
{
std::string ToolCall(const std::string& Name, const std::string& Arguments = "{}")
{
	return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + Name + R"(","arguments":)" + Arguments + "}}";
}

TSharedPtr<FJsonObject> Parse(const std::string& Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text.c_str())), Object);
	return Object;
}

// A stand-in handler's answer, read as any result that arrives as JSON.
FCorvantisToolResult Answered(const std::string& Text)
{
	return FCorvantisToolResult::FromJson(Parse(Text));
}

json Golden()
{
	std::ifstream File(CORVANTIS_TOOLS_GOLDEN);
	return json::parse(File);
}

class ToolCalls : public FPluginTest
{
protected:
	void SetUp() override { StartEditorAndServer(); }

	// The handler of Tool answers Result and remembers what the dispatcher passed it.
	void Answer(const TCHAR* Tool, const std::string& Result)
	{
		ASSERT_TRUE(Server().OverrideToolHandler(Tool,
			[this, Result](const TSharedPtr<FJsonObject>&)
			{
				++Runs;
				return Answered(Result);
			}));
	}

	int Runs = 0;
};
} // namespace

class ToolCatalogue : public FPluginTest
{
protected:
	std::string ListWith(const std::string& Settings)
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n" + Settings);
		Port = StartOnFreePort();
		return Post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").Body;
	}
};

namespace
{
// Byte for byte: the order, every text and the condensed form. A difference names the first tool
// that differs with its two entries, rather than printing both lists whole.
void ExpectGoldenList(const std::string& Body)
{
	const json GoldenList = Golden();
	const std::string Expected = json({{"jsonrpc", "2.0"}, {"id", 1}, {"result", GoldenList}}).dump();
	if (Body == Expected)
		return;
	json Listed = json::parse(Body, nullptr, false);
	const json ListedTools = !Listed.is_discarded() && Listed.contains("result") ? Listed["result"].value("tools", json::array()) : json::array();
	const json& GoldenTools = GoldenList["tools"];
	for (size_t I = 0; I < std::max(ListedTools.size(), GoldenTools.size()); ++I)
	{
		const std::string Got = I < ListedTools.size() ? ListedTools[I].dump() : "(none)";
		const std::string Want = I < GoldenTools.size() ? GoldenTools[I].dump() : "(none)";
		if (Got != Want)
		{
			const json& Named = I < GoldenTools.size() ? GoldenTools[I] : ListedTools[I];
			ADD_FAILURE() << "tools/list differs from the golden file first at tool " << I << " (" << Named.value("name", "?") << ")\n  listed: " << Got
						  << "\n  golden: " << Want;
			return;
		}
	}
	const size_t At = std::mismatch(Body.begin(), Body.begin() + std::min(Body.size(), Expected.size()), Expected.begin()).first - Body.begin();
	const size_t From = At > 80 ? At - 80 : 0;
	ADD_FAILURE() << "tools/list differs from the golden file outside its tools, at byte " << At << "\n  listed: ..." << Body.substr(From, 160)
				  << "\n  golden: ..." << Expected.substr(From, 160);
}
} // namespace

TEST_F(ToolCatalogue, ListEqualsTheGoldenFile)
{
	ExpectGoldenList(ListWith(""));
}

TEST_F(ToolCatalogue, ListIsTheSameWithDeletingPythonAndDuplicatingSwitchedOff)
{
	ExpectGoldenList(ListWith("bAllowDelete=False\nbAllowPython=False\nbAllowDuplicate=False\nMaxBatchItems=3\n"));
}

TEST(ToolAnnotations, FindEntriesEntriesIgnoringCaseAndReplaceEarlierOnes)
{
	TArray<TSharedPtr<FJsonValue>> Tools;
	Tools.Add(MakeShared<FJsonValueString>(TEXT("not an entry")));
	AddTool(Tools, TEXT("delete_actors"), TEXT("d"), FToolProperties());
	AddTool(Tools, TEXT("get_city_setup"), TEXT("g"), FToolProperties());
	const TSharedPtr<FJsonObject> Nameless = MakeShared<FJsonObject>();
	Tools.Add(MakeShared<FJsonValueObject>(Nameless));

	AddToolAnnotations(Tools, TEXT("DELETE_ACTORS"), TEXT("readOnlyHint"));
	AddToolAnnotations(Tools, TEXT("Delete_Actors"), TEXT("destructiveHint"));
	AddToolAnnotations(Tools, TEXT("no_such_tool"), TEXT("readOnlyHint"));
	EXPECT_EQ(Utf8(JsonToString(Tools[1]->AsObject().ToSharedRef())),
		R"({"name":"delete_actors","description":"d","inputSchema":{"type":"object","properties":{}},"annotations":{"destructiveHint":true}})");
	EXPECT_FALSE(Tools[2]->AsObject()->HasField(TEXT("annotations")));
	EXPECT_FALSE(Nameless->HasField(TEXT("annotations")));
}

// Whether a tool is part of this build is a fact of its declaration: it has a handler.
TEST_F(ToolCalls, EveryListedToolIsDispatchedAndThoseWithoutAHandlerAnswerUnavailable)
{
	const json Tools = Golden()["tools"];
	ASSERT_EQ(Tools.size(), (size_t)GetBuiltInTools().GetTools().Num());
	for (const json& Tool : Tools)
	{
		const std::string Name = Tool["name"];
		std::string Upper = Name;
		for (char& C : Upper)
			C = (char)std::toupper((unsigned char)C);
		const json Result = json::parse(Post(ToolCall(Upper)).Body)["result"]["structuredContent"];
		if (GetBuiltInTools().HasHandler(FString(Name.c_str())))
		{
			EXPECT_NE(Result.value("code", ""), "unavailable") << Name;
			continue;
		}
		EXPECT_EQ(Result, json({{"ok", false}, {"code", "unavailable"}, {"message", Name + " is not available in this build of the plug-in."}})) << Name;
	}
}

// tools/list and dispatch both come from the registered declarations: a tool registered but not
// listed, listed but not dispatched, or listed out of order fails here.
TEST_F(ToolCalls, ListedToolsAreExactlyTheRegisteredOnesAndEachIsDispatched)
{
	std::vector<std::string> Registered;
	for (const FCorvantisToolDescriptor& Tool : GetBuiltInTools().GetTools())
		Registered.push_back(Utf8(Tool.Name));
	std::vector<std::string> Listed;
	const json List = json::parse(Post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").Body);
	for (const json& Tool : List["result"]["tools"])
		Listed.push_back(Tool["name"]);
	EXPECT_EQ(Listed, Registered);
	for (const std::string& Name : Listed)
	{
		const json Result = json::parse(Post(ToolCall(Name)).Body)["result"]["structuredContent"];
		EXPECT_NE(Result.value("code", ""), "unknown_tool") << Name;
	}
}

namespace
{
const FName PcgModule(TEXT("CorvantisUnrealPcg"));

// The answer of a tool whose handler the PCG module lends, while nothing is lent for it.
json NeedsPcg(const std::string& Tool)
{
	return {{"ok", false}, {"code", "unavailable"}, {"message", Tool + " needs the PCG plug-in: enable PCG in Edit > Plugins and restart the editor."}};
}

// A stand-in for a handler another module lends: it answers its label and the "filter" it was given.
FCorvantisToolHandler LentHandler(const FString& Label)
{
	return [Label](const TSharedPtr<FJsonObject>& Args)
	{
		TSharedPtr<FJsonObject> Payload = MakeShared<FJsonObject>();
		Payload->SetStringField(TEXT("filter"), GetStringArg(Args, TEXT("filter")));
		Payload->SetStringField(TEXT("label"), Label);
		return MarkToolOk(Payload);
	};
}
} // namespace

// A tool whose handler needs PCG: the core declares it, the PCG module lends its handler while it is
// loaded. tools/list is the same throughout; once the module has shut down the tool answers
// "unavailable" again.
TEST_F(ToolCalls, AHandlerThePcgModuleLendsAnswersUntilTheModuleShutsDown)
{
	const std::string List = Post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").Body;
	ASSERT_TRUE(FModuleManager::Get().IsModuleLoaded(TEXT("CorvantisUnrealPcg")));
	TakeBackToolHandlers(PcgModule); // whatever the module lends of its own
	auto Answer = [this](const std::string& Arguments)
	{ return json::parse(Post(ToolCall("list_pcg_graphs", Arguments)).Body)["result"]["structuredContent"]; };
	EXPECT_EQ(Answer("{}"), NeedsPcg("list_pcg_graphs"));

	// As the module lends at start-up; the tool's name is found ignoring case.
	ASSERT_TRUE(LendToolHandler(PcgModule, TEXT("LIST_PCG_GRAPHS"), LentHandler(TEXT("lent"))));
	EXPECT_TRUE(GetBuiltInTools().HasHandler(TEXT("list_pcg_graphs")));
	EXPECT_EQ(Answer(R"({"filter":"City"})"), json({{"filter", "City"}, {"label", "lent"}, {"ok", true}}));
	EXPECT_EQ(Utf8(LogTexts().Last()), "list_pcg_graphs ok lent");
	EXPECT_EQ(Post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").Body, List);

	ASSERT_TRUE(FModuleManager::Get().UnloadModule(TEXT("CorvantisUnrealPcg")));
	EXPECT_FALSE(GetBuiltInTools().HasHandler(TEXT("list_pcg_graphs")));
	EXPECT_EQ(Answer(R"({"filter":"City"})"), NeedsPcg("list_pcg_graphs"));
	EXPECT_EQ(Utf8(LogTexts().Last()), "list_pcg_graphs failed: list_pcg_graphs needs the PCG plug-in: enable PCG in Edit > Plugins and restart the editor.");
	EXPECT_EQ(Post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").Body, List);
	ASSERT_TRUE(FModuleManager::Get().LoadModule(TEXT("CorvantisUnrealPcg")));
}

// A loan that would hide a tool's own handler or another loan, or name no tool, changes nothing; each
// module takes back only what it lent.
TEST_F(ToolCalls, ALoanIsRefusedUnlessTheToolIsDeclaredWithoutAHandler)
{
	FLogCapture Log;
	TakeBackToolHandlers(PcgModule);
	// The loan is process-wide: it goes with this test whatever happens.
	struct FTakeBack
	{
		~FTakeBack() { TakeBackToolHandlers(TEXT("OtherModule")); }
	} TakeBackOther;
	ASSERT_TRUE(LendToolHandler(TEXT("OtherModule"), TEXT("regenerate_pcg"), LentHandler(TEXT("other"))));
	struct FCase
	{
		const TCHAR* Tool;
		FCorvantisToolHandler Handler;
		const char* Why;
	};
	const FCase Cases[] = {
		{TEXT("no_such_tool"), LentHandler(TEXT("pcg")), "no tool has that name"},
		{TEXT("regenerate_pcg "), LentHandler(TEXT("pcg")), "no tool has that name"},
		{TEXT("ping_editor"), LentHandler(TEXT("pcg")), "the tool has a handler of its own"},
		{TEXT("Regenerate_Pcg"), LentHandler(TEXT("pcg")), "a handler is lent for it already"},
		{TEXT("build_pcg_city"), FCorvantisToolHandler(), "the handler is empty"},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(Utf8(C.Tool));
		EXPECT_FALSE(LendToolHandler(PcgModule, C.Tool, C.Handler));
		EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("LogCorvantis: CorvantisUnrealPcg cannot lend a handler to %s: %s."), C.Tool, *FString(C.Why))));
	}
	EXPECT_EQ(json::parse(Post(ToolCall("ping_editor")).Body)["result"]["structuredContent"]["ok"], true);
	EXPECT_EQ(json::parse(Post(ToolCall("build_pcg_city")).Body)["result"]["structuredContent"], NeedsPcg("build_pcg_city"));

	TakeBackToolHandlers(PcgModule);
	EXPECT_EQ(json::parse(Post(ToolCall("regenerate_pcg")).Body)["result"]["structuredContent"]["label"], "other");
	TakeBackToolHandlers(TEXT("OtherModule"));
	EXPECT_EQ(json::parse(Post(ToolCall("regenerate_pcg")).Body)["result"]["structuredContent"], NeedsPcg("regenerate_pcg"));
}

TEST_F(ToolCalls, NamesMatchWholeAndIgnoringCase)
{
	Answer(TEXT("ping_editor"), R"({"ok":true,"label":"L_Demo"})");
	struct FCase
	{
		std::string Name;
		int Runs;
		const char* Line;
	};
	for (const FCase& C : {FCase{"Ping_Editor", 1, "Ping_Editor ok L_Demo"},
			 FCase{"PING_EDITOR", 2, "PING_EDITOR ok L_Demo"},
			 FCase{"ping_editor ", 2, "ping_editor  failed: ping_editor "},
			 FCase{"ping", 2, "ping failed: ping"},
			 FCase{"", 2, " failed: "},
			 // The engine folds ASCII letters only: a dotted capital I is not an i.
			 FCase{"p\u0130ng_editor", 2, "p\u0130ng_editor failed: p\u0130ng_editor"}})
	{
		const json Result = json::parse(Post(ToolCall(C.Name)).Body)["result"];
		EXPECT_EQ(Runs, C.Runs) << C.Name;
		if (C.Runs == Runs && std::string(C.Line).find("failed") != std::string::npos)
		{
			EXPECT_EQ(Result["structuredContent"], json({{"ok", false}, {"code", "unknown_tool"}, {"message", C.Name}})) << C.Name;
		}
		EXPECT_EQ(Utf8(LogTexts().Last()), C.Line) << C.Name;
	}
	// An empty label still adds its blank.
	Answer(TEXT("ping_editor"), R"({"ok":true,"label":""})");
	Post(ToolCall("ping_editor"));
	EXPECT_EQ(Utf8(LogTexts().Last()), "ping_editor ok ");
	// A label that is not text is left out; a result without "ok" is a success.
	Answer(TEXT("ping_editor"), R"({"label":5})");
	Post(ToolCall("ping_editor"));
	EXPECT_EQ(Utf8(LogTexts().Last()), "ping_editor ok");
}

TEST_F(ToolCalls, ResultsBecomeContentErrorFlagAndStructuredContent)
{
	struct FCase
	{
		const char* Result;
		bool bIsError;
	};
	for (const FCase& C : {FCase{R"({"ok":true})", false},
			 FCase{R"({"ok":false,"code":"x","message":"m"})", true},
			 FCase{R"({"ok":true,"state":"PaRtIaL"})", true},
			 FCase{R"({"ok":true,"state":"completed"})", false},
			 FCase{R"({"state":"partial"})", true},
			 FCase{R"({"label":"no ok member"})", false}})
	{
		Answer(TEXT("get_selection"), C.Result);
		const json Result = json::parse(Post(ToolCall("get_selection")).Body)["result"];
		EXPECT_EQ(Result["isError"], C.bIsError) << C.Result;
		EXPECT_EQ(Result["content"], json::array({{{"type", "text"}, {"text", C.Result}}})) << C.Result;
		EXPECT_EQ(Result["structuredContent"], json::parse(C.Result)) << C.Result;
	}

	Answer(TEXT("build_kit_sample"), R"({"ok":true,"image_base64":"QUJD","label":"sample"})");
	json Result = json::parse(Post(ToolCall("build_kit_sample")).Body)["result"];
	EXPECT_EQ(Result["content"],
		json::parse(R"([{"type":"text","text":"{\"ok\":true,\"label\":\"sample\"}"},{"type":"image","data":"QUJD","mimeType":"image/jpeg"}])"));
	EXPECT_EQ(Result["structuredContent"]["image_base64"], "QUJD");

	Answer(TEXT("build_kit_sample"), R"({"ok":true,"image_mime":"image/png","image_base64":"QUJD"})");
	Result = json::parse(Post(ToolCall("build_kit_sample")).Body)["result"];
	EXPECT_EQ(Result["content"][0]["text"], R"({"ok":true,"image_mime":"image/png"})");
	EXPECT_EQ(Result["content"][1]["mimeType"], "image/png");

	Answer(TEXT("build_kit_sample"), R"({"ok":true,"image_base64":""})"); // no picture: no image block
	Result = json::parse(Post(ToolCall("build_kit_sample")).Body)["result"];
	EXPECT_EQ(Result["content"].size(), 1u);
	EXPECT_EQ(Result["content"][0]["text"], R"({"ok":true,"image_base64":""})");
}

// The engine's writer prints a number that is not finite as inf or nan, which no strict JSON reader
// takes: whatever tool lets one through, its reply holds null there, in the text block and the
// structured content alike, with or without a picture, and the tool's own object is left as it was.
TEST_F(ToolCalls, ARepliesNumbersAreFiniteOrNullWhateverTheToolAnswered)
{
	for (const TCHAR* Tool : {TEXT("create_landscape"), TEXT("build_kit_sample")})
	{
		TSharedPtr<FJsonObject> Bounds = MakeShared<FJsonObject>();
		Bounds->SetNumberField(TEXT("max_x"), std::numeric_limits<double>::infinity());
		Bounds->SetNumberField(TEXT("min_x"), -std::numeric_limits<double>::infinity());
		Bounds->SetNumberField(TEXT("z"), 12.5);
		TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetBoolField(TEXT("ok"), true);
		Object->SetObjectField(TEXT("bounds"), Bounds);
		Object->SetArrayField(TEXT("list"), {MakeShared<FJsonValueNumber>(std::nan("")), MakeShared<FJsonValueNumber>(2.0)});
		if (FString(Tool) == TEXT("build_kit_sample"))
			Object->SetStringField(TEXT("image_base64"), TEXT("QUJD"));
		ASSERT_TRUE(Server().OverrideToolHandler(Tool, [Object](const TSharedPtr<FJsonObject>&) { return FCorvantisToolResult::FromJson(Object); }));
		const std::string Body = Post(ToolCall(Utf8(Tool).c_str())).Body;
		EXPECT_EQ(Body.find("inf"), std::string::npos) << Body;
		EXPECT_EQ(Body.find("nan"), std::string::npos) << Body;
		const json Result = json::parse(Body)["result"];
		const json Expected = json::parse(R"({"max_x":null,"min_x":null,"z":12.5})");
		EXPECT_EQ(Result["structuredContent"]["bounds"], Expected) << Body;
		EXPECT_EQ(Result["structuredContent"]["list"], json::parse("[null,2]")) << Body;
		EXPECT_EQ(json::parse(Result["content"][0]["text"].get<std::string>())["bounds"], Expected) << Body;
		EXPECT_FALSE(FMath::IsFinite(Bounds->GetNumberField(TEXT("max_x"))));
	}
}

// The reply to a tools/call is written straight from the result, not through the reply's objects:
// its text must be theirs, whatever the id (large numbers are echoed as sent) and the result's text.
TEST_F(ToolCalls, ReplyTextIsWhatTheReplysObjectsWrite)
{
	const char* Ids[] = {"7", "-3", "12345678901234567890123", "1e400", R"("a\"b")", "null", R"("")", "2.50"};
	const char* Results[] = {R"({"ok":true})",
		R"({"ok":false,"code":"x","message":"line\nbreak \"quoted\" \\ / \u00e9 \u0001 \u2028"})",
		R"({"ok":true,"state":"partial","list":[1,2.5,{"a":null}]})",
		R"({"ok":true,"image_base64":"QUJD","label":"sample"})"};
	for (const char* Id : Ids)
	{
		for (const char* ResultText : Results)
		{
			const TSharedPtr<FJsonObject> Message = Parse(std::string(R"({"jsonrpc":"2.0","id":)") + Id + R"(,"method":"tools/call"})");
			ASSERT_TRUE(Message.IsValid()) << Id;
			const FCorvantisToolResult Result = Answered(ResultText);
			const TSharedPtr<FJsonObject> Reply = MakeShared<FJsonObject>();
			Reply->SetStringField(TEXT("jsonrpc"), TEXT("2.0"));
			Reply->SetField(TEXT("id"), Message->TryGetField(TEXT("id")));
			Reply->SetObjectField(TEXT("result"), FCorvantisMcpServer::ToolCallResult(Result));
			const FString RawId = UTF8_TO_TCHAR(Id);
			EXPECT_EQ(Utf8(FCorvantisMcpServer::ToolCallReplyText(Message, RawId, Result)), Utf8(ReplyToString(Reply, RawId))) << Id << " " << ResultText;
		}
	}
}

TEST_F(ToolCalls, LongRunningToolsAreExactlyTheTwentyOne)
{
	const std::set<std::string> Long = {"create_landscape",
		"add_foliage",
		"execute_python",
		"build_pcg_city",
		"regenerate_pcg",
		"set_pcg_params",
		"classify_assets",
		"make_building_grammar",
		"describe_kit",
		"set_kit_roles",
		"set_kit_placement",
		"build_district",
		"spawn_actors",
		"delete_actors",
		"set_transforms",
		"analyze_kit",
		"kit_contact_sheet",
		"learn_kit_layout",
		"build_kit_sample",
		"clear_kit_sample",
		"build_with_kit"};
	const json Tools = Golden()["tools"];
	for (const json& Tool : Tools)
	{
		const std::string Name = Tool["name"];
		const bool bLong = FCorvantisMcpServer::IsLongRunningTool(FString(Name.c_str()));
		EXPECT_EQ(bLong, Long.count(Name) == 1) << Name;
		EXPECT_EQ(Server().GetToolWaitMs(FString(Name.c_str())), bLong ? 240000 : 30000) << Name;
	}
	EXPECT_TRUE(FCorvantisMcpServer::IsLongRunningTool(TEXT("Build_PCG_City")));
	EXPECT_FALSE(FCorvantisMcpServer::IsLongRunningTool(TEXT("build_pcg_city ")));
}

TEST_F(ToolCalls, FortyOneCallsLeaveTheNewestForty)
{
	for (int I = 1; I <= 41; ++I)
		Server().DispatchTool(FString::Printf(TEXT("t%d"), I), MakeShared<FJsonObject>());
	const TArray<FString> Texts = LogTexts();
	ASSERT_EQ(Texts.Num(), 40);
	EXPECT_EQ(Utf8(Texts[0]), "t2 failed: t2");
	EXPECT_EQ(Utf8(Texts.Last()), "t41 failed: t41");
}

TEST_F(ToolCalls, OnTheGameThreadACallHasNoTimeLimit)
{
	Server().SetToolWaitScale(0.0001); // 3 ms, were the call handed over
	Server().OverrideToolHandler(TEXT("ping_editor"),
		[](const TSharedPtr<FJsonObject>&)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			return Answered(R"({"ok":true})");
		});
	EXPECT_EQ(json::parse(Post(ToolCall("ping_editor")).Body)["result"]["structuredContent"], json({{"ok", true}}));
	EXPECT_EQ(Utf8(LogTexts().Last()), "ping_editor ok");
}

namespace
{
class HandOver : public FPluginTest
{
protected:
	void SetUp() override { StartEditorAndServer(/*bWorkerDelivery=*/true); }

	// A handler that keeps the game thread busy until the caller has had its answer, so that the
	// answer can only be the time-out; it then finishes with a success.
	void SlowUntilAnswered(const TCHAR* Tool)
	{
		Server().OverrideToolHandler(Tool,
			[this](const TSharedPtr<FJsonObject>&)
			{
				const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
				while (!bAnswered && std::chrono::steady_clock::now() < Limit)
					std::this_thread::sleep_for(std::chrono::milliseconds(5));
				LogWhenFinished = LogTexts();
				return Answered(R"({"ok":true,"label":"done"})");
			});
	}

	// Sends on another thread and ticks the game thread until the answer is in and the tool has finished.
	json CallAndFinish(const std::string& Body)
	{
		std::future<FHttpReply> Reply = std::async(std::launch::async,
			[this, Body]
			{
				FHttpReply R = TestSupport::Post(Port, Body);
				LogWhenAnswered = LogTexts();
				bAnswered = true;
				return R;
			});
		while (Reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready || LogWhenFinished.IsEmpty())
			Loop.Tick(0.002);
		return json::parse(Reply.get().Body)["result"];
	}

	std::atomic<bool> bAnswered{false};
	TArray<FString> LogWhenAnswered;
	TArray<FString> LogWhenFinished;
};

// A request read on its own thread; the connection is cut when it goes, for answers the server may
// never get to write because its HTTP module has shut down.
class FCuttableRequest
{
public:
	FCuttableRequest(int Port, const std::string& Body) : Socket(Io)
	{
		Socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), (unsigned short)Port));
		http::request<http::string_body> Req(http::verb::post, "/mcp", 11);
		Req.set(http::field::host, "127.0.0.1:" + std::to_string(Port));
		Req.set(http::field::content_type, "application/json");
		Req.body() = Body;
		Req.prepare_payload();
		Req.keep_alive(false);
		http::write(Socket, Req);
		Reader = std::thread(
			[this]
			{
				beast::flat_buffer Buffer;
				http::response<http::string_body> Res;
				beast::error_code Ec;
				http::read(Socket, Buffer, Res, Ec);
			});
	}
	~FCuttableRequest()
	{
		::shutdown(Socket.native_handle(), SHUT_RDWR);
		Reader.join();
	}

private:
	asio::io_context Io;
	tcp::socket Socket;
	std::thread Reader;
};

const char* TimeoutText =
	" is still running on the Unreal game thread and will finish. Do not repeat it (no replace, no delete_actors); read the level in a moment (find_actors, get_level_summary) to see the result.";
} // namespace

// Once for a long-running tool and once for an ordinary one: each is waited for with its own wait
// (the two values themselves are pinned by LongRunningToolsAreExactlyTheTwentyOne).
TEST_F(HandOver, AnOutlastedCallAnswersTimeoutAndFinishesLater)
{
	Server().SetToolWaitScale(0.001); // 240 ms for a long-running tool, 30 ms for an ordinary one
	for (const char* Tool : {"build_pcg_city", "get_level_summary"})
	{
		SCOPED_TRACE(Tool);
		bAnswered = false;
		LogWhenAnswered.Empty();
		LogWhenFinished.Empty();
		const TArray<FString> Before = LogTexts();
		SlowUntilAnswered(*FString(Tool));
		const json Result = CallAndFinish(ToolCall(Tool));
		EXPECT_EQ(Result["isError"], true);
		EXPECT_EQ(Result["structuredContent"], json({{"ok", false}, {"code", "timeout"}, {"message", std::string(Tool) + TimeoutText}}));
		EXPECT_EQ(LogWhenAnswered, Before); // nothing finished when the answer went out
		EXPECT_EQ(Utf8(LogTexts().Last()), std::string(Tool) + " ok done");
	}

	// A quick tool handed over in time answers its own result.
	Server().OverrideToolHandler(TEXT("ping_editor"), [](const TSharedPtr<FJsonObject>&) { return Answered(R"({"ok":true})"); });
	EXPECT_EQ(json::parse(Post(ToolCall("ping_editor")).Body)["result"]["structuredContent"], json({{"ok", true}}));
}

namespace
{
// The game thread is not ticked in these: a call handed over stays queued until the test pumps it.
class HandOverAtShutdown : public HandOver
{
protected:
	void CountRuns(const TCHAR* Tool)
	{
		Server().OverrideToolHandler(Tool,
			[this](const TSharedPtr<FJsonObject>&)
			{
				++Runs;
				return Answered(R"({"ok":true})");
			});
	}

	// Returns once the call sent waits in the game thread's queue.
	std::future<FHttpReply> SendAndLeaveQueued(const std::string& Body)
	{
		UE::StandIn::PumpGameThreadTasks();
		std::future<FHttpReply> Reply = std::async(std::launch::async, [P = Port, Body] { return TestSupport::Post(P, Body); });
		UE::StandIn::WaitForGameThreadWork(120.0); // returns once the call is queued
		return Reply;
	}

	int Runs = 0;
	const json NoResult = {{"ok", false}, {"code", "empty"}, {"message", "No result from Unreal."}};
};
} // namespace

TEST_F(HandOverAtShutdown, ACallOutlastedBeforeTheModuleUnloadsNeverRuns)
{
	Server().SetToolWaitScale(0.0001); // 3 ms
	CountRuns(TEXT("get_level_summary"));
	std::future<FHttpReply> Reply = SendAndLeaveQueued(ToolCall("get_level_summary"));
	EXPECT_EQ(json::parse(Reply.get().Body)["result"]["structuredContent"]["code"], "timeout");

	FModuleManager::Get().UnloadModule(TEXT("CorvantisUnreal"));
	EXPECT_EQ(UE::StandIn::PumpGameThreadTasks(), 1);
	EXPECT_EQ(Runs, 0);
}

// The waits are the real ones: only the shut-down can end them before the test's patience does.
TEST_F(HandOverAtShutdown, UnloadingTheModuleAnswersACallerStillWaiting)
{
	CountRuns(TEXT("build_pcg_city"));
	std::future<FHttpReply> Reply = SendAndLeaveQueued(ToolCall("build_pcg_city"));
	FModuleManager::Get().UnloadModule(TEXT("CorvantisUnreal"));
	const FHttpReply Answer = Reply.get();
	EXPECT_EQ(Answer.Status, 200);
	EXPECT_EQ(json::parse(Answer.Body)["result"]["structuredContent"], NoResult);
	EXPECT_EQ(json::parse(Answer.Body)["result"]["isError"], true);

	EXPECT_EQ(UE::StandIn::PumpGameThreadTasks(), 1);
	EXPECT_EQ(Runs, 0);
}

// The HTTP module, loaded after the plug-in, shuts down before it and waits for its request threads:
// a caller still waiting then would hold the exit for the whole wait. Its answer is read from the
// engine log, as the connection may be gone by the time it is written.
TEST_F(HandOverAtShutdown, EngineExitAnswersACallerStillWaiting)
{
	FLogCapture Log;
	CountRuns(TEXT("build_pcg_city"));
	UE::StandIn::PumpGameThreadTasks();
	FCuttableRequest Request(Port, ToolCall("build_pcg_city"));
	UE::StandIn::WaitForGameThreadWork(120.0); // returns once the call is queued
	Loop.Exit();
	EXPECT_TRUE(Log.Contains(TEXT("LogCorvantis: Tool build_pcg_city -> empty: No result from Unreal.")));
	UE::StandIn::PumpGameThreadTasks();
	EXPECT_EQ(Runs, 0);
}
