#include "Server/CorvantisMcpServer.h"

#include "Base/CorvantisLog.h"
#include "Dom/JsonValue.h"
#include "HttpServerModule.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "IPAddress.h"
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

// The largest JSON-RPC message the endpoint parses. A request announcing more is refused on its
// Content-Length without being parsed; the engine's server has read the body by then, up to its own limit.
const int64 MaxBodyBytes = 16 * 1024 * 1024;

// The first protocol version without JSON-RPC batches; a client that names it (or a later one) in
// its "MCP-Protocol-Version" header gets its batch refused as the single message it is not.
const TCHAR* FirstVersionWithoutBatches = TEXT("2025-06-18");

// All values of the headers named Name (ignoring case), however the server grouped them.
TArray<FString> HeaderValues(const FHttpServerRequest& Request, const TCHAR* Name)
{
	TArray<FString> Values;
	for (const auto& Header : Request.Headers)
	{
		if (Header.Key.Equals(Name, ESearchCase::IgnoreCase))
		{
			Values.Append(Header.Value);
		}
	}
	return Values;
}

bool IsBodyTooLarge(const FHttpServerRequest& Request)
{
	for (const FString& Length : HeaderValues(Request, TEXT("Content-Length")))
	{
		const FString Digits = Length.TrimStartAndEnd();
		if (Digits.Len() > 12 || FCString::Atoi64(*Digits) > MaxBodyBytes)
		{
			return true;
		}
	}
	return Request.Body.Num() > MaxBodyBytes;
}

bool AcceptsBatches(const FHttpServerRequest& Request)
{
	for (const FString& Version : HeaderValues(Request, TEXT("MCP-Protocol-Version")))
	{
		if (Version.TrimStartAndEnd().Compare(FirstVersionWithoutBatches, ESearchCase::CaseSensitive) >= 0)
		{
			return false;
		}
	}
	return true;
}

// Reads the JSON text of a message just far enough to find where values begin and end, so that an
// id can be echoed exactly as sent: the engine's JSON values hold numbers as doubles, which would
// change a large integer id and turn 1e400 into a number that cannot be written back.
class FRawJsonScanner
{
public:
	// Read through a pointer: the text is scanned a character at a time, and a message is read once.
	explicit FRawJsonScanner(const FString& InText) : Text(InText), Chars(*InText), Length(InText.Len()) {}

	void SkipBlanks(int32& Pos) const
	{
		while (Pos < Length && (Chars[Pos] == TEXT(' ') || Chars[Pos] == TEXT('\t') || Chars[Pos] == TEXT('\n') || Chars[Pos] == TEXT('\r')))
		{
			++Pos;
		}
	}

	// Past the value that starts at Pos; INDEX_NONE when the text ends first.
	int32 SkipValue(int32 Pos) const
	{
		if (Pos >= Length)
		{
			return INDEX_NONE;
		}
		if (Chars[Pos] == TEXT('"'))
		{
			for (++Pos; Pos < Length; ++Pos)
			{
				if (Chars[Pos] == TEXT('\\'))
				{
					++Pos;
				}
				else if (Chars[Pos] == TEXT('"'))
				{
					return Pos + 1;
				}
			}
			return INDEX_NONE;
		}
		if (Chars[Pos] == TEXT('{') || Chars[Pos] == TEXT('['))
		{
			int32 Depth = 0;
			while (Pos < Length)
			{
				const TCHAR C = Chars[Pos];
				if (C == TEXT('"'))
				{
					Pos = SkipValue(Pos);
					if (Pos == INDEX_NONE)
					{
						return INDEX_NONE;
					}
					continue;
				}
				Depth += (C == TEXT('{') || C == TEXT('[')) ? 1 : (C == TEXT('}') || C == TEXT(']')) ? -1 : 0;
				++Pos;
				if (Depth == 0)
				{
					return Pos;
				}
			}
			return INDEX_NONE;
		}
		while (Pos < Length && Chars[Pos] != TEXT(',') && Chars[Pos] != TEXT('}') && Chars[Pos] != TEXT(']') && Chars[Pos] != TEXT(' ') &&
			Chars[Pos] != TEXT('\t') && Chars[Pos] != TEXT('\n') && Chars[Pos] != TEXT('\r'))
		{
			++Pos;
		}
		return Pos;
	}

	// The text of the member "id" (its last occurrence, as the parsed object keeps it) of the object
	// that starts at Pos; empty when there is none.
	FString FindIdText(int32 Pos) const
	{
		FString Found;
		if (Pos >= Length || Chars[Pos] != TEXT('{'))
		{
			return Found;
		}
		++Pos;
		while (true)
		{
			SkipBlanks(Pos);
			const int32 KeyEnd = SkipValue(Pos);
			if (KeyEnd == INDEX_NONE || Chars[Pos] != TEXT('"'))
			{
				return Found;
			}
			const bool bIdKey = IsIdKey(Pos, KeyEnd);
			Pos = KeyEnd;
			SkipBlanks(Pos);
			if (Pos >= Length || Chars[Pos] != TEXT(':'))
			{
				return Found;
			}
			++Pos;
			SkipBlanks(Pos);
			const int32 ValueEnd = SkipValue(Pos);
			if (ValueEnd == INDEX_NONE)
			{
				return Found;
			}
			if (bIdKey)
			{
				Found = Text.Mid(Pos, ValueEnd - Pos);
			}
			Pos = ValueEnd;
			SkipBlanks(Pos);
			if (Pos >= Length || Chars[Pos] != TEXT(','))
			{
				return Found;
			}
			++Pos;
		}
	}

	// Where each element of the top-level array begins.
	TArray<int32> ArrayElementStarts() const
	{
		TArray<int32> Starts;
		int32 Pos = 0;
		SkipBlanks(Pos);
		if (Pos >= Length || Chars[Pos] != TEXT('['))
		{
			return Starts;
		}
		++Pos;
		while (true)
		{
			SkipBlanks(Pos);
			if (Pos >= Length || Chars[Pos] == TEXT(']'))
			{
				return Starts;
			}
			Starts.Add(Pos);
			Pos = SkipValue(Pos);
			if (Pos == INDEX_NONE)
			{
				return Starts;
			}
			SkipBlanks(Pos);
			if (Pos >= Length || Chars[Pos] != TEXT(','))
			{
				return Starts;
			}
			++Pos;
		}
	}

	int32 FirstValueStart() const
	{
		int32 Pos = 0;
		SkipBlanks(Pos);
		return Pos;
	}

private:
	// Whether the quoted key from Start to End names "id", as the parsed object reads its keys (in any
	// letter case); one without escapes is told from its characters, without a copy.
	bool IsIdKey(int32 Start, int32 End) const
	{
		for (int32 Pos = Start + 1; Pos < End - 1; ++Pos)
		{
			if (Chars[Pos] == TEXT('\\'))
			{
				return DecodeKey(Text.Mid(Start, End - Start)).Equals(TEXT("id"), ESearchCase::IgnoreCase);
			}
		}
		return End - Start == 4 && (Chars[Start + 1] == TEXT('i') || Chars[Start + 1] == TEXT('I')) &&
			(Chars[Start + 2] == TEXT('d') || Chars[Start + 2] == TEXT('D'));
	}

	// A key with escapes is read by the engine's own reader, so that it names what the parsed object has.
	static FString DecodeKey(const FString& Quoted)
	{
		if (!Quoted.Contains(TEXT("\\")))
		{
			return Quoted.Mid(1, Quoted.Len() - 2);
		}
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(TEXT("{") + Quoted + TEXT(":0}"));
		if (!FJsonSerializer::Deserialize(Reader, Object) || !Object.IsValid() || Object->Values.Num() != 1)
		{
			return FString();
		}
		for (const auto& Pair : Object->Values)
		{
			return Pair.Key;
		}
		return FString();
	}

	const FString& Text;
	const TCHAR* Chars;
	int32 Length;
};

} // namespace

bool IsIdEchoedAsSent(const TSharedPtr<FJsonValue>& Id, const FString& RawId)
{
	return Id.IsValid() && Id->Type == EJson::Number && !RawId.IsEmpty() && (RawId[0] == TEXT('-') || FChar::IsDigit(RawId[0]));
}

FString ReplyToString(const TSharedPtr<FJsonObject>& Reply, const FString& RawId)
{
	if (!IsIdEchoedAsSent(Reply->TryGetField(TEXT("id")), RawId))
	{
		return JsonToString(Reply.ToSharedRef());
	}
	FString Out = TEXT("{");
	for (const auto& Pair : Reply->Values)
	{
		if (Out.Len() > 1)
		{
			Out += TEXT(",");
		}
		TSharedRef<FJsonObject> Member = MakeShared<FJsonObject>();
		Member->SetField(Pair.Key, Pair.Key.Equals(TEXT("id"), ESearchCase::IgnoreCase) ? MakeShared<FJsonValueNull>() : Pair.Value);
		FString MemberText = JsonToString(Member);
		MemberText = MemberText.Mid(1, MemberText.Len() - 2);
		if (Pair.Key.Equals(TEXT("id"), ESearchCase::IgnoreCase))
		{
			MemberText = MemberText.LeftChop(4) + RawId;
		}
		Out += MemberText;
	}
	return Out + TEXT("}");
}

namespace
{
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
	// The HTTP module binds a port only once listeners are enabled, and at the editor's first start
	// they are not yet: enabled first, the router's port is bound right here, so a port held by another
	// process fails now instead of showing as listening.
	HttpServerModule.StartAllListeners();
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
	// The engine hands over only a request whose body it has read whole (up to its own limit), so the
	// earliest refusal is here: on what the headers say, before the body is decoded or parsed.
	if (!IsLoopbackRequest(Request))
	{
		OnComplete(MakeJsonResponse(403, TEXT("{\"error\":\"loopback only\"}")));
		return true;
	}
	if (IsBodyTooLarge(Request))
	{
		OnComplete(MakeJsonResponse(413, TEXT("{\"error\":\"request too large\"}")));
		return true;
	}

	// No event stream and no session deletion are offered.
	if (Request.Verb != EHttpServerRequestVerbs::VERB_POST)
	{
		OnComplete(FHttpServerResponse::Error(EHttpServerResponseCodes::BadMethod));
		return true;
	}

	const ECorvantisCaller Caller = HeaderValues(Request, TEXT("Origin")).Num() > 0 ? ECorvantisCaller::WebPage : ECorvantisCaller::Client;
	FString Text;
	FFileHelper::BufferToString(Text, Request.Body.GetData(), Request.Body.Num());
	const FRawJsonScanner Scanner(Text);
	const TSharedPtr<FJsonObject> Message = ParseJsonText(Text);
	if (!Message.IsValid())
	{
		if (AcceptsBatches(Request))
		{
			TArray<TSharedPtr<FJsonValue>> Batch;
			if (FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Batch))
			{
				TArray<FString> RawIds;
				for (const int32 Start : Scanner.ArrayElementStarts())
				{
					RawIds.Add(Scanner.FindIdText(Start));
				}
				HandleBatch(Batch, RawIds, Caller, OnComplete);
				return true;
			}
		}
		OnComplete(MakeJsonResponse(400, TEXT("{\"error\":\"invalid json\"}")));
		return true;
	}

	const FString RawId = Scanner.FindIdText(Scanner.FirstValueStart());
	if (!IsInGameThread() && Message->HasField(TEXT("id")) && ReadTextMember(Message, TEXT("method")).Equals(TEXT("tools/call"), ESearchCase::IgnoreCase))
	{
		AnswerToolCall(Message, RawId, Caller, OnComplete);
		return true;
	}
	FString Reply;
	if (AnswerMessage(Message, RawId, Reply, Caller))
	{
		CompleteWithReply(OnComplete, Reply);
		return true;
	}
	CompleteAccepted(OnComplete);
	return true;
}

void FCorvantisMcpServer::CompleteWithReply(const FHttpResultCallback& OnComplete, const FString& Reply)
{
	TUniquePtr<FHttpServerResponse> Response = MakeJsonResponse(200, Reply);
	Response->Headers.Add(TEXT("mcp-session-id"), {GetSessionId()});
	OnComplete(MoveTemp(Response));
}

bool FCorvantisMcpServer::AnswerMessage(const TSharedPtr<FJsonObject>& Message, const FString& RawId, FString& OutReply, ECorvantisCaller Caller)
{
	if (Message->HasField(TEXT("id")))
	{
		OutReply = ReplyToString(HandleRpc(Message, Caller), RawId);
		return true;
	}
	// A notification: acknowledged, never executed.
	if (ReadTextMember(Message, TEXT("method")).Equals(TEXT("notifications/initialized"), ESearchCase::IgnoreCase))
	{
		AppendLog(TEXT("Norwenthal connected"));
	}
	return false;
}

void FCorvantisMcpServer::CompleteAccepted(const FHttpResultCallback& OnComplete)
{
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(FString(), TEXT("application/json"));
	Response->Code = EHttpServerResponseCodes::Accepted;
	Response->Headers.Add(TEXT("mcp-session-id"), {GetSessionId()});
	OnComplete(MoveTemp(Response));
}

// A JSON-RPC batch: every message answered as if sent alone, the replies in one array; an element
// that is not a message gets the protocol's invalid-request error, an empty batch one such error.
void FCorvantisMcpServer::HandleBatch(
	const TArray<TSharedPtr<FJsonValue>>& Batch, const TArray<FString>& RawIds, ECorvantisCaller Caller, const FHttpResultCallback& OnComplete)
{
	static const TCHAR* InvalidRequest = TEXT("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32600,\"message\":\"Invalid Request\"}}");
	if (Batch.Num() == 0)
	{
		CompleteWithReply(OnComplete, InvalidRequest);
		return;
	}
	TArray<FString> Replies;
	for (int32 Index = 0; Index < Batch.Num(); ++Index)
	{
		const TSharedPtr<FJsonValue>& Element = Batch[Index];
		if (!Element.IsValid() || Element->Type != EJson::Object || !Element->AsObject().IsValid())
		{
			Replies.Add(InvalidRequest);
			continue;
		}
		FString Reply;
		if (AnswerMessage(Element->AsObject(), RawIds.IsValidIndex(Index) ? RawIds[Index] : FString(), Reply, Caller))
		{
			Replies.Add(Reply);
		}
	}
	if (Replies.Num() == 0)
	{
		CompleteAccepted(OnComplete);
		return;
	}
	CompleteWithReply(OnComplete, TEXT("[") + FString::Join(Replies, TEXT(",")) + TEXT("]"));
}

FHttpRequestHandler MakeRouteHandler(const TWeakPtr<FCorvantisMcpServer>& Server)
{
	return FHttpRequestHandler::CreateLambda(
		[Server](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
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
	// Two Host headers, or Origins that disagree, could each be read by a different party: the
	// request is refused rather than judged by one of them, even when one of the Host headers is empty.
	TArray<FString> Hosts = HeaderValues(Request, TEXT("Host"));
	if (Hosts.Num() > 1 || (Hosts.Num() == 1 && !IsLoopbackAuthority(Hosts[0])))
	{
		return false;
	}
	const TArray<FString> Origins = HeaderValues(Request, TEXT("Origin"));
	for (const FString& Origin : Origins)
	{
		if (!Origin.Equals(Origins[0], ESearchCase::CaseSensitive) || !IsLoopbackOrigin(Origin))
		{
			return false;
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
	return ParseJsonText(Text);
}

TSharedPtr<FJsonObject> ParseJsonText(const FString& Text)
{
	TSharedPtr<FJsonObject> Object;
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Object) || !Object.IsValid())
	{
		return nullptr;
	}
	return Object;
}
