// The stand-in editor host as a user runs it (./dev editor): a separate process serving MCP.
#include "TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>

extern char** environ;

using namespace TestSupport;

namespace
{
class FHostProcess
{
public:
	explicit FHostProcess(std::vector<std::string> Args)
	{
		LogPath =
			(std::filesystem::temp_directory_path() / ("corvantis-host-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++) + ".log")).string();
		Args.insert(Args.begin(), CORVANTIS_EDITOR_HOST);
		std::vector<char*> Argv;
		for (std::string& A : Args)
			Argv.push_back(A.data());
		Argv.push_back(nullptr);
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		posix_spawn_file_actions_addopen(&Actions, 1, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_adddup2(&Actions, 1, 2);
		posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
		posix_spawn_file_actions_destroy(&Actions);
	}
	~FHostProcess()
	{
		if (Pid > 0)
		{
			kill(Pid, SIGKILL);
			waitpid(Pid, nullptr, 0);
		}
		std::filesystem::remove(LogPath);
	}
	// The host's start-up (plug-ins, the embedded Python) takes seconds under the sanitizers on a small,
	// busy machine: both waits allow a minute and end as soon as the host is there or has exited.
	bool WaitListening(int Port)
	{
		for (int I = 0; I < 1200; ++I)
		{
			if (IsListening(Port))
				return true;
			if (Exited())
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return false;
	}
	bool WaitOutput(const std::string& Line)
	{
		for (int I = 0; I < 1200; ++I)
		{
			if (Output().find(Line) != std::string::npos)
				return true;
			if (Exited())
				return Output().find(Line) != std::string::npos;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return false;
	}
	bool Exited()
	{
		if (Pid <= 0)
			return true;
		if (waitpid(Pid, &Status, WNOHANG) == Pid)
		{
			Pid = -1;
			return true;
		}
		return false;
	}
	int Stop()
	{
		if (Pid > 0)
		{
			kill(Pid, SIGTERM);
			waitpid(Pid, &Status, 0);
			Pid = -1;
		}
		return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
	}
	int WaitExit()
	{
		if (Pid > 0)
		{
			waitpid(Pid, &Status, 0);
			Pid = -1;
		}
		return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
	}
	// Lowers the process's file-handle limit, as a user's shell or service manager might.
	bool LimitFileHandles(rlim_t Limit)
	{
		const rlimit New{Limit, Limit};
		return Pid > 0 && ::prlimit(Pid, RLIMIT_NOFILE, &New, nullptr) == 0;
	}
	std::string Output() const
	{
		std::ifstream In(LogPath);
		return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
	}

private:
	static inline int Counter = 0;
	pid_t Pid = -1;
	int Status = 0;
	std::string LogPath;
};
} // namespace

// Uses the real default port; ctest serialises it with anything else that takes 8001.
TEST(EditorHostDefaultPort, ServesTheSampleProjectOn8001AndShutsDownCleanly)
{
	if (IsListening(8001))
		GTEST_SKIP() << "something already listens on 8001";
	FHostProcess Host({});
	ASSERT_TRUE(Host.WaitListening(8001)) << Host.Output();
	const FHttpReply Reply = Post(8001, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
	EXPECT_EQ(Reply.Status, 200);
	const auto Result = nlohmann::json::parse(Reply.Body)["result"];
	EXPECT_EQ(Result["serverInfo"]["name"], "corvantis-unreal");
	EXPECT_EQ(Result["protocolVersion"], "2025-06-18");
	EXPECT_EQ(Host.Stop(), 0);
	const std::string Output = Host.Output();
	EXPECT_NE(Output.find("LogInit: Loading module CorvantisUnreal"), std::string::npos) << Output;
	EXPECT_NE(Output.find("LogCorvantis: Display: Corvantis MCP listening on 127.0.0.1:8001/mcp"), std::string::npos) << Output;
	EXPECT_FALSE(IsListening(8001));
}

TEST(EditorHost, PortAndProjectFlags)
{
	const int Port = FreePort();
	FHostProcess Host({"--port", std::to_string(Port), "--worker-delivery", "-culture=es_MX"});
	ASSERT_TRUE(Host.WaitListening(Port)) << Host.Output();
	EXPECT_TRUE(Host.WaitOutput("LogInit: Culture: es-MX")) << Host.Output();
	std::ifstream Golden(CORVANTIS_TOOLS_GOLDEN);
	EXPECT_EQ(nlohmann::json::parse(Post(Port, R"({"id":1,"method":"tools/list"})").Body)["result"], nlohmann::json::parse(Golden));
	EXPECT_EQ(Host.Stop(), 0);

	FHostProcess NoProject({"--project", "/nonexistent/corvantis-project"});
	EXPECT_EQ(NoProject.WaitExit(), 1);
	EXPECT_NE(NoProject.Output().find("No project folder at /nonexistent/corvantis-project"), std::string::npos);

	FHostProcess BadPort({"--port", "70000"});
	EXPECT_EQ(BadPort.WaitExit(), 2);
}

namespace
{
// A ping over a connection of its own whose every step gives up after a bounded wait; false when
// no answer came.
bool PingAnswered(int Port)
{
	const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
	if (Fd < 0)
		return false;
	timeval Limit{15, 0};
	setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof(Limit));
	setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &Limit, sizeof(Limit));
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_port = htons((uint16_t)Port);
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	const std::string Body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
	const std::string Request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) +
		"\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
	std::string Answer;
	if (::connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
		::send(Fd, Request.data(), Request.size(), MSG_NOSIGNAL) == (ssize_t)Request.size())
	{
		char Buffer[4096];
		ssize_t Got = 0;
		while ((Got = ::recv(Fd, Buffer, sizeof(Buffer), 0)) > 0)
			Answer.append(Buffer, (size_t)Got);
	}
	::close(Fd);
	return Answer.rfind("HTTP/1.1 200", 0) == 0 && Answer.find(R"("result":{})") != std::string::npos;
}
} // namespace

// Thousands of idle connections against a host with a small file-handle limit: the server neither
// runs out of handles for good nor spins, and ping is answered during the load and after it.
TEST(EditorHost, PingIsAnsweredUnderIdleConnectionsWithFewFileHandles)
{
	const int Port = FreePort();
	FHostProcess Host({"--port", std::to_string(Port)});
	ASSERT_TRUE(Host.LimitFileHandles(256));
	ASSERT_TRUE(Host.WaitListening(Port)) << Host.Output();
	ASSERT_TRUE(PingAnswered(Port));

	std::vector<int> Idle;
	for (int I = 0; I < 3000; ++I)
	{
		const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
		if (Fd < 0)
			break;
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons((uint16_t)Port);
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		Idle.push_back(Fd);
	}
	EXPECT_GT(Idle.size(), 1000u);
	EXPECT_TRUE(PingAnswered(Port)) << "during the load";
	EXPECT_TRUE(PingAnswered(Port)) << "during the load, again";
	for (const int Fd : Idle)
		::close(Fd);
	EXPECT_TRUE(PingAnswered(Port)) << "after the load";
	EXPECT_FALSE(Host.Exited()) << Host.Output();
	EXPECT_EQ(Host.Stop(), 0);
}

TEST(EditorHost, NoAutostartLeavesThePortFree)
{
	const int Port = FreePort();
	FHostProcess Host({"--port", std::to_string(Port), "--no-autostart"});
	EXPECT_TRUE(Host.WaitOutput("LogInit: Loading module CorvantisUnreal")) << Host.Output();
	// Past the module's start-up, where an autostart would have opened the port.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	EXPECT_FALSE(Host.Exited()) << Host.Output();
	EXPECT_FALSE(IsListening(Port));
	EXPECT_EQ(Host.Stop(), 0);
}

namespace
{
// A copy of the sample project that tests may change (the checkout's own stays as it is).
class FSampleProjectCopy : public FTempProject
{
public:
	FSampleProjectCopy()
	{
		std::filesystem::copy(CORVANTIS_SAMPLE_PROJECT, Dir, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
	}
	std::string PathText() const { return Dir.string(); }
};

nlohmann::json CallTool(int Port, const std::string& Name, const nlohmann::json& Arguments)
{
	const nlohmann::json Request = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", Name}, {"arguments", Arguments}}}};
	const FHttpReply Reply = Post(Port, Request.dump());
	return nlohmann::json::parse(Reply.Body)["result"]["structuredContent"];
}
} // namespace

// An anchor measures both meshes' bounds, which makes the plug-in listen to the asset registry's
// events; the registry outlives the plug-in, so the host must still end with 0 after it.
TEST(EditorHost, EndsCleanlyAfterAPlacementWithAnAnchor)
{
	FSampleProjectCopy Project;
	const int Port = FreePort();
	FHostProcess Host({"--port", std::to_string(Port), "--project", Project.PathText()});
	ASSERT_TRUE(Host.WaitListening(Port)) << Host.Output();
	const nlohmann::json Placed = CallTool(Port,
		"set_kit_placement",
		{{"folder", "/Game/Kits/Town"},
			{"kit", "Town"},
			{"companions", nlohmann::json::array({{{"host", "SM_Town_Window"}, {"mesh", "SM_Town_Balcony"}, {"anchor", {{"side", "front"}}}}})}});
	EXPECT_EQ(Placed["changed"], 1) << Placed.dump();
	EXPECT_EQ(Host.Stop(), 0) << Host.Output();
}

// Without the Toolset Registry the core module cannot load (it imports it): the log says why and no
// endpoint is served. Without PCG it loads, and its PCG module stays out.
TEST(EditorHost, WithoutTheToolsetRegistryNothingIsServed)
{
	const int Port = FreePort();
	FHostProcess Host({"--port", std::to_string(Port), "--no-toolset"});
	EXPECT_TRUE(Host.WaitOutput("Not loading module CorvantisUnreal: it needs the plug-in ToolsetRegistry, which is not enabled")) << Host.Output();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	EXPECT_FALSE(Host.Exited()) << Host.Output();
	EXPECT_FALSE(IsListening(Port));
	EXPECT_EQ(Host.Stop(), 0) << Host.Output();
	EXPECT_EQ(Host.Output().find("Loading module CorvantisUnreal"), std::string::npos) << Host.Output();

	const int PcgPort = FreePort();
	FHostProcess NoPcg({"--port", std::to_string(PcgPort), "--no-pcg"});
	ASSERT_TRUE(NoPcg.WaitListening(PcgPort)) << NoPcg.Output();
	const nlohmann::json Setup = CallTool(PcgPort, "get_city_setup", nlohmann::json::object());
	EXPECT_EQ(Setup["ok"], true) << Setup.dump();
	EXPECT_EQ(Setup["cities"], nlohmann::json::array());
	EXPECT_EQ(NoPcg.Stop(), 0) << NoPcg.Output();
}
