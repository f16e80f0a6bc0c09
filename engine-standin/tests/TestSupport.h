// Helpers shared by the stand-in and plug-in tests: a loopback HTTP client, free ports, temporary
// projects and a capture of the engine log.
#pragma once

#include <cstring>

// Boost before the engine headers (their check() macro clashes with Boost's functions).
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "CoreMinimal.h"
#include "Misc/OutputDevice.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport
{
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct FHttpReply
{
	int Status = 0;
	std::map<std::string, std::string> Headers; // lower-case names
	std::string Body;
	bool HasHeader(const std::string& Name) const { return Headers.count(Name) > 0; }
	std::string Header(const std::string& Name) const
	{
		auto It = Headers.find(Name);
		return It == Headers.end() ? std::string() : It->second;
	}
};

struct FRequest
{
	std::string Method = "POST";
	std::string Path = "/mcp";
	std::string Body;
	// Host is sent as "127.0.0.1:<port>" unless given here; an empty optional sends no Host at all.
	std::optional<std::string> Host = std::string("default");
	std::vector<std::pair<std::string, std::string>> Headers;
	std::string Address = "127.0.0.1";
};

inline FHttpReply Send(int Port, const FRequest& R)
{
	asio::io_context Io;
	tcp::socket Socket(Io);
	Socket.connect(tcp::endpoint(asio::ip::make_address(R.Address), (unsigned short)Port));
	http::request<http::string_body> Req(http::string_to_verb(R.Method), R.Path, 11);
	if (R.Host)
		Req.set(http::field::host, *R.Host == "default" ? R.Address + ":" + std::to_string(Port) : *R.Host);
	for (const auto& [K, V] : R.Headers)
		Req.insert(K, V);
	if (R.Method == "POST" || !R.Body.empty())
	{
		Req.set(http::field::content_type, "application/json");
		Req.body() = R.Body;
		Req.prepare_payload();
	}
	Req.keep_alive(false);
	http::write(Socket, Req);
	beast::flat_buffer Buffer;
	http::response<http::string_body> Res;
	http::read(Socket, Buffer, Res);
	FHttpReply Reply;
	Reply.Status = (int)Res.result_int();
	for (const auto& Field : Res)
	{
		std::string Name(Field.name_string());
		for (char& C : Name)
			C = (char)std::tolower((unsigned char)C);
		Reply.Headers[Name] = std::string(Field.value());
	}
	Reply.Body = Res.body();
	return Reply;
}

inline FHttpReply Post(int Port, const std::string& Body)
{
	FRequest R;
	R.Body = Body;
	return Send(Port, R);
}

// A port nothing listens on right now.
inline int FreePort()
{
	asio::io_context Io;
	tcp::acceptor Acceptor(Io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
	return Acceptor.local_endpoint().port();
}

inline bool IsListening(int Port)
{
	asio::io_context Io;
	tcp::socket Socket(Io);
	boost::system::error_code Ec;
	Socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), (unsigned short)Port), Ec);
	return !Ec;
}

// A project folder with an optional Config/DefaultEditor.ini, removed afterwards.
class FTempProject
{
public:
	explicit FTempProject(const std::string& EditorIni = std::string())
	{
		std::string Pattern = (std::filesystem::temp_directory_path() / "corvantis-project-XXXXXX").string();
		Dir = mkdtemp(Pattern.data());
		std::filesystem::create_directories(Dir / "Config");
		if (!EditorIni.empty())
			std::ofstream(Dir / "Config" / "DefaultEditor.ini") << EditorIni;
	}
	~FTempProject()
	{
		std::error_code Ec;
		std::filesystem::remove_all(Dir, Ec);
	}
	FString Path() const { return FString(Dir.string().c_str()); }
	std::filesystem::path Dir;
};

// Collects engine log lines while it lives.
class FLogCapture : public FOutputDevice
{
public:
	FLogCapture() { GLog->AddOutputDevice(this); }
	~FLogCapture() override { GLog->RemoveOutputDevice(this); }
	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
	{
		std::lock_guard<std::mutex> Guard(Mutex);
		Lines.push_back(Category.ToString() + TEXT(": ") + V);
	}
	bool Contains(const FString& Line) const
	{
		std::lock_guard<std::mutex> Guard(Mutex);
		for (const FString& L : Lines)
			if (L.Equals(Line, ESearchCase::CaseSensitive))
				return true;
		return false;
	}
	std::vector<FString> All() const
	{
		std::lock_guard<std::mutex> Guard(Mutex);
		return Lines;
	}

private:
	mutable std::mutex Mutex;
	std::vector<FString> Lines;
};

inline std::string Utf8(const FString& S)
{
	return TCHAR_TO_UTF8(*S);
}

// Runs Work on another thread while the calling (game) thread keeps ticking, as the editor would.
template <typename T>
T WhileTicking(const std::function<void(double)>& Tick, std::function<T()> Work)
{
	std::future<T> Result = std::async(std::launch::async, std::move(Work));
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (Result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
	{
		if (std::chrono::steady_clock::now() > Deadline)
			break;
		Tick(0.002);
	}
	return Result.get();
}
// The generator exactly as the engine defines it, written here from that definition.
struct FReferenceStream
{
	uint32_t State;
	explicit FReferenceStream(int32_t Seed) : State((uint32_t)Seed) {}
	float Draw()
	{
		State = State * 196314165u + 907633515u;
		const uint32_t Bits = 0x3F800000u | (State >> 9);
		float F;
		std::memcpy(&F, &Bits, 4);
		return F - 1.0f;
	}
};

// The engine's case-insensitive string hash worked out bit by bit, as a reference for the table the
// stand-in uses: each character's low byte then high byte (ASCII letters upper-cased) through the
// remainders of the CRC-32 polynomial, most significant bit first.
inline uint32 ReferenceStringHash(const std::u16string& Text)
{
	const auto Entry = [](uint32 Byte)
	{
		uint32 Crc = Byte << 24;
		for (int Bit = 0; Bit < 8; ++Bit)
			Crc = (Crc << 1) ^ ((Crc >> 31) ? 0x04C11DB7u : 0u);
		return Crc;
	};
	uint32 Hash = 0;
	for (char16_t C : Text)
	{
		const uint32 Upper = (C >= u'a' && C <= u'z') ? C - 32 : C;
		for (uint32 Byte : {Upper & 0xFFu, Upper >> 8})
			Hash = (Hash >> 8) ^ Entry((Hash ^ Byte) & 0xFFu);
	}
	return Hash;
}
} // namespace TestSupport
