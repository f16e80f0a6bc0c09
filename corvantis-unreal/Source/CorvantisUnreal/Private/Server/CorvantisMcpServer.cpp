#include "Server/CorvantisMcpServer.h"

#include "Server/CorvantisUnreal.h"
#include "HttpServerModule.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/ScopeLock.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
const TCHAR* McpPath = TEXT("/mcp");

bool IsLoopbackHostName(const FString& Host)
{
	return Host.Equals(TEXT("127.0.0.1"), ESearchCase::IgnoreCase) || Host.Equals(TEXT("localhost"), ESearchCase::IgnoreCase) ||
		Host.Equals(TEXT("[::1]"), ESearchCase::IgnoreCase);
}

// "host" or "host:port", where host is a name, an IPv4 address or a bracketed IPv6 address.
bool IsLoopbackAuthority(const FString& Authority)
{
	FString Host = Authority;
	FString PortPart;
	if (Authority.StartsWith(TEXT("[")))
	{
		int32 Close = INDEX_NONE;
		if (!Authority.FindChar(TEXT(']'), Close))
		{
			return false;
		}
		Host = Authority.Left(Close + 1);
		PortPart = Authority.Mid(Close + 1);
	}
	else
	{
		int32 Colon = INDEX_NONE;
		if (Authority.FindChar(TEXT(':'), Colon))
		{
			Host = Authority.Left(Colon);
			PortPart = Authority.Mid(Colon);
		}
	}
	if (!PortPart.IsEmpty())
	{
		const FString Digits = PortPart.Mid(1);
		if (!PortPart.StartsWith(TEXT(":")) || Digits.IsEmpty() || Digits.Len() > 5)
		{
			return false;
		}
		for (int32 Index = 0; Index < Digits.Len(); ++Index)
		{
			if (!FChar::IsDigit(Digits[Index]))
			{
				return false;
			}
		}
	}
	return IsLoopbackHostName(Host);
}

bool IsLoopbackOrigin(const FString& Origin)
{
	const FString Scheme = TEXT("http://");
	return Origin.StartsWith(Scheme, ESearchCase::IgnoreCase) && IsLoopbackAuthority(Origin.Mid(Scheme.Len()));
}

bool IsLoopbackPeer(const FHttpServerRequest& Request)
{
	if (!Request.PeerAddress.IsValid())
	{
		return false;
	}
	const TArray<uint8> Ip = Request.PeerAddress->GetRawIp();
	if (Ip.Num() == 4)
	{
		return Ip[0] == 127;
	}
	if (Ip.Num() == 16)
	{
		bool bZeroPrefix = true;
		for (int32 I = 0; I < 10; ++I)
		{
			bZeroPrefix = bZeroPrefix && Ip[I] == 0;
		}
		if (!bZeroPrefix)
		{
			return false;
		}
		// ::1, or an IPv4 loopback address mapped into IPv6 (::ffff:127.x.x.x)
		bool bOne = Ip[10] == 0 && Ip[11] == 0 && Ip[15] == 1;
		for (int32 I = 12; I < 15; ++I)
		{
			bOne = bOne && Ip[I] == 0;
		}
		return bOne || (Ip[10] == 0xFF && Ip[11] == 0xFF && Ip[12] == 127);
	}
	return false;
}

FString ReadTextMember(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name)
{
	const TSharedPtr<FJsonValue> Value = Object.IsValid() ? Object->TryGetField(Name) : nullptr;
	return Value.IsValid() && Value->Type == EJson::String ? Value->AsString() : FString();
}
} // namespace

bool FCorvantisMcpServer::Start(int32 InPort)
{
	Stop();
	LastError.Empty();
	{
		FScopeLock Lock(&LogLock);
		SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	}

	FHttpServerModule& HttpServerModule = FModuleManager::LoadModuleChecked<FHttpServerModule>(TEXT("HTTPServer"));
	// Bind now and fail when the port is taken: a port held by another process must not show as listening.
	TSharedPtr<IHttpRouter> NewRouter = HttpServerModule.GetHttpRouter(InPort, /*bFailOnBindFailure=*/true);
	if (!NewRouter.IsValid())
	{
		LastError = FString::Printf(TEXT("Could not bind HTTP port %d"), InPort);
		UE_LOG(LogCorvantis, Error, TEXT("%s"), *LastError);
		return false;
	}

	Router = NewRouter;
	const FHttpRequestHandler Handler = MakeRouteHandler(AsShared());
	PostRouteHandle = Router->BindRoute(FHttpPath(McpPath), EHttpServerRequestVerbs::VERB_POST, Handler);
	GetRouteHandle = Router->BindRoute(FHttpPath(McpPath), EHttpServerRequestVerbs::VERB_GET, Handler);
	DeleteRouteHandle = Router->BindRoute(FHttpPath(McpPath), EHttpServerRequestVerbs::VERB_DELETE, Handler);
	HttpServerModule.StartAllListeners();

	bRunning = true;
	Port = InPort;
	AppendLog(FString::Printf(TEXT("MCP listening on http://127.0.0.1:%d/mcp"), InPort));
	UE_LOG(LogCorvantis, Display, TEXT("Corvantis MCP listening on 127.0.0.1:%d/mcp"), InPort);
	return true;
}

void FCorvantisMcpServer::Stop()
{
	// The engine's listener stays open; only the routes go, so "/mcp" becomes an unknown route.
	if (Router.IsValid())
	{
		for (const FHttpRouteHandle* Handle : {&PostRouteHandle, &GetRouteHandle, &DeleteRouteHandle})
		{
			if (Handle->IsValid())
			{
				Router->UnbindRoute(*Handle);
			}
		}
	}
	Router.Reset();
	PostRouteHandle.Reset();
	GetRouteHandle.Reset();
	DeleteRouteHandle.Reset();
	if (bRunning)
	{
		AppendLog(TEXT("MCP stopped"));
	}
	Port = 0;
	bRunning = false;
}

FString FCorvantisMcpServer::GetSessionId() const
{
	// Requests may be answered off the game thread while a restart writes a new identifier.
	FScopeLock Lock(&LogLock);
	return SessionId;
}

bool FCorvantisMcpServer::HandleRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	if (!IsLoopbackRequest(Request))
	{
		OnComplete(MakeJsonResponse(403, TEXT("{\"error\":\"loopback only\"}")));
		return true;
	}

	// No event stream and no session deletion are offered.
	if (Request.Verb != EHttpServerRequestVerbs::VERB_POST)
	{
		OnComplete(FHttpServerResponse::Error(EHttpServerResponseCodes::BadMethod));
		return true;
	}

	const TSharedPtr<FJsonObject> Message = ParseJsonBody(Request.Body);
	if (!Message.IsValid())
	{
		OnComplete(MakeJsonResponse(400, TEXT("{\"error\":\"invalid json\"}")));
		return true;
	}

	const FString Method = ReadTextMember(Message, TEXT("method"));
	if (Message->HasField(TEXT("id")))
	{
		const TSharedPtr<FJsonObject> Reply = HandleRpc(Message);
		TUniquePtr<FHttpServerResponse> Response = MakeJsonResponse(200, JsonToString(Reply.ToSharedRef()));
		Response->Headers.Add(TEXT("mcp-session-id"), {GetSessionId()});
		OnComplete(MoveTemp(Response));
		return true;
	}

	// A notification: acknowledged, never executed.
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(FString(), TEXT("application/json"));
	Response->Code = EHttpServerResponseCodes::Accepted;
	Response->Headers.Add(TEXT("mcp-session-id"), {GetSessionId()});
	OnComplete(MoveTemp(Response));
	if (Method.Equals(TEXT("notifications/initialized"), ESearchCase::IgnoreCase))
	{
		AppendLog(TEXT("Norwenthal connected"));
	}
	return true;
}

FHttpRequestHandler MakeRouteHandler(const TWeakPtr<FCorvantisMcpServer>& Server)
{
	return FHttpRequestHandler::CreateLambda([Server](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) {
		// Kept alive until the request is answered, even when the module lets go of it meanwhile.
		const TSharedPtr<FCorvantisMcpServer> Pinned = Server.Pin();
		return Pinned.IsValid() && Pinned->HandleRequest(Request, OnComplete);
	});
}

bool IsLoopbackRequest(const FHttpServerRequest& Request)
{
	if (!IsLoopbackPeer(Request))
	{
		return false;
	}
	for (const auto& Header : Request.Headers)
	{
		if (Header.Key.Equals(TEXT("Host"), ESearchCase::IgnoreCase) && Header.Value.Num() > 0)
		{
			if (!IsLoopbackAuthority(Header.Value[0]))
			{
				return false;
			}
			break;
		}
	}
	for (const auto& Header : Request.Headers)
	{
		if (Header.Key.Equals(TEXT("Origin"), ESearchCase::IgnoreCase))
		{
			for (const FString& Origin : Header.Value)
			{
				if (!IsLoopbackOrigin(Origin))
				{
					return false;
				}
			}
		}
	}
	return true;
}

TUniquePtr<FHttpServerResponse> MakeJsonResponse(int32 Status, const FString& Body)
{
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(Body, TEXT("application/json"));
	Response->Code = static_cast<EHttpServerResponseCodes>(Status);
	Response->Headers.Add(TEXT("Cache-Control"), {TEXT("no-store")});
	return Response;
}

FString JsonToString(const TSharedRef<FJsonObject>& Object)
{
	FString Out;
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
	FJsonSerializer::Serialize(Object, Writer);
	return Out;
}

TSharedPtr<FJsonObject> ParseJsonBody(const TArray<uint8>& Body)
{
	FString Text;
	FFileHelper::BufferToString(Text, Body.GetData(), Body.Num());
	TSharedPtr<FJsonObject> Object;
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Object) || !Object.IsValid())
	{
		return nullptr;
	}
	return Object;
}
