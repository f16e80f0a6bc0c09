#include "Server/CorvantisMcpServer.h"

#include "Base/CorvantisLog.h"
#include "Dom/JsonValue.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
const TCHAR* DefaultProtocolVersion = TEXT("2025-03-26");
const int32 MaxLoggedArgumentsChars = 300;

const TCHAR* InstructionsText = TEXT(
	"Corvantis for Unreal Editor. Call tools by their names (never call_tool). Distances are centimetres (landscape size is size_m, metres). "
	"Find the user's assets first with list_assets (path such as /Game/Environment_Set, type StaticMesh, Material or MaterialInstance). "
	"Terrain: ONE create_landscape call (size_m, height noise for hills, material from the user's assets); never a scaled plane. "
	"Change its material later with set_landscape_material. Forest, grass, bushes, rocks: ONE add_foliage call with all the meshes in one list, "
	"density per 100 m2 (2 to 4 is a dense forest), over the Landscape; never spawn_actors for vegetation. "
	"Lighting (sun, sky light, atmosphere, fog, clouds): ONE setup_lighting call, time_of_day preset then tune. "
	"A city or town at scale (districts, roads, lots, buildings): get_city_setup first (the kit and roads the user prepared in the Corvantis panel), "
	"then ONE build_pcg_city call (style circular or medieval, size_m, params), then pcg_job_status (job_id) until done; "
	"change it with set_pcg_params (names from describe_pcg_graph). On the user's own road layout (their splines, like City Sample's Spline Guides): "
	"list_road_splines, then build_pcg_city with road_splines: true; add_road_spline draws roads the user describes. "
	"With the developer's own models (any library, or several): build_pcg_city with assets_folder, assets_folders or kit "
	"(one call; analyze_kit first shows how the kit is understood and what is doubtful, learn_kit_layout once per kit learns where each piece goes "
	"from the kit's own Blueprints and maps, kit_contact_sheet shows the doubtful families in one picture, set_kit_roles fixes a role or a whole family, "
	"set_kit_placement fixes where a piece goes). City Sample projects: open L_CitySamplePCG_demo and adjust its volumes. "
	"Editing a graph's nodes is done with Epic's MCP (PCG Toolset). A street block-out with actors (no PCG): build_district, never together with build_pcg_city. "
	"Other placement: spawn_actors (one call for a whole grid). execute_python only for what no tool covers. Every call is one undo step.");

void CopyRpcId(const TSharedPtr<FJsonObject>& Message, const TSharedPtr<FJsonObject>& Response)
{
	// Copied unchanged whatever its JSON type, null included.
	if (Message->HasField(TEXT("id")))
	{
		Response->SetField(TEXT("id"), Message->TryGetField(TEXT("id")));
	}
}

TSharedPtr<FJsonObject> MakeRpcResult(const TSharedPtr<FJsonObject>& Message, const TSharedPtr<FJsonObject>& Result)
{
	TSharedPtr<FJsonObject> Response = MakeShared<FJsonObject>();
	Response->SetStringField(TEXT("jsonrpc"), TEXT("2.0"));
	CopyRpcId(Message, Response);
	Response->SetObjectField(TEXT("result"), Result);
	return Response;
}

TSharedPtr<FJsonObject> MakeRpcError(const TSharedPtr<FJsonObject>& Message, int32 Code, const FString& Text)
{
	TSharedPtr<FJsonObject> Error = MakeShared<FJsonObject>();
	Error->SetNumberField(TEXT("code"), Code);
	Error->SetStringField(TEXT("message"), Text);
	TSharedPtr<FJsonObject> Response = MakeShared<FJsonObject>();
	Response->SetStringField(TEXT("jsonrpc"), TEXT("2.0"));
	CopyRpcId(Message, Response);
	Response->SetObjectField(TEXT("error"), Error);
	return Response;
}

FString ReadText(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name)
{
	const TSharedPtr<FJsonValue> Value = Object->TryGetField(Name);
	return Value.IsValid() && Value->Type == EJson::String ? Value->AsString() : FString();
}

TSharedPtr<FJsonObject> ReadObject(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name)
{
	const TSharedPtr<FJsonObject>* Found = nullptr;
	if (Object->TryGetObjectField(Name, Found) && Found && Found->IsValid())
	{
		return *Found;
	}
	return MakeShared<FJsonObject>();
}

// A browser page on this computer reaches the loopback port too; scripts are for MCP clients only.
FCorvantisToolResult RefusePageScript(const FString& Name)
{
	return MakeToolError(CorvantisToolCode::Forbidden,
		FString::Printf(TEXT("%s does not run for requests sent by a web page (they carry an Origin header); only MCP clients may run scripts."), *Name));
}

TSharedPtr<FJsonObject> ListResult(const TCHAR* Member, const TArray<TSharedPtr<FJsonValue>>& Items)
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetArrayField(Member, Items);
	return Result;
}

// The engine's writer prints a number that is not finite as inf or nan, which no strict JSON reader
// takes: a reply holds null in its place, whichever tool let one through.
bool HoldsNonFiniteNumber(const TSharedPtr<FJsonValue>& Value)
{
	if (!Value.IsValid())
	{
		return false;
	}
	switch (Value->Type)
	{
		case EJson::Number:
			return !FMath::IsFinite(Value->AsNumber());
		case EJson::Array:
			for (const TSharedPtr<FJsonValue>& Item : Value->AsArray())
			{
				if (HoldsNonFiniteNumber(Item))
				{
					return true;
				}
			}
			return false;
		case EJson::Object:
			for (const auto& Member : Value->AsObject()->Values)
			{
				if (HoldsNonFiniteNumber(Member.Value))
				{
					return true;
				}
			}
			return false;
		default:
			return false;
	}
}

// A copy with null for every number that is not finite; values without one are shared, not copied.
TSharedPtr<FJsonValue> WithFiniteNumbers(const TSharedPtr<FJsonValue>& Value)
{
	if (!HoldsNonFiniteNumber(Value))
	{
		return Value;
	}
	if (Value->Type == EJson::Number)
	{
		return MakeShared<FJsonValueNull>();
	}
	if (Value->Type == EJson::Array)
	{
		TArray<TSharedPtr<FJsonValue>> Items;
		for (const TSharedPtr<FJsonValue>& Item : Value->AsArray())
		{
			Items.Add(WithFiniteNumbers(Item));
		}
		return MakeShared<FJsonValueArray>(Items);
	}
	TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	for (const auto& Member : Value->AsObject()->Values)
	{
		Object->SetField(Member.Key, WithFiniteNumbers(Member.Value));
	}
	return MakeShared<FJsonValueObject>(Object);
}

// The result object as a reply may print it: the tool's own object when all its numbers are finite.
TSharedRef<FJsonObject> WithFiniteNumbers(const TSharedRef<FJsonObject>& Object)
{
	const TSharedPtr<FJsonValue> Value = MakeShared<FJsonValueObject>(Object);
	return HoldsNonFiniteNumber(Value) ? WithFiniteNumbers(Value)->AsObject().ToSharedRef() : Object;
}
} // namespace

TSharedPtr<FJsonObject> FCorvantisMcpServer::HandleRpc(const TSharedPtr<FJsonObject>& Message, ECorvantisCaller Caller)
{
	const FString Method = ReadText(Message, TEXT("method"));
	const TSharedPtr<FJsonObject> Params = ReadObject(Message, TEXT("params"));

	if (Method.Equals(TEXT("initialize"), ESearchCase::IgnoreCase))
	{
		return MakeRpcResult(Message, BuildInitializeResult(Params));
	}
	if (Method.Equals(TEXT("ping"), ESearchCase::IgnoreCase))
	{
		return MakeRpcResult(Message, MakeShared<FJsonObject>());
	}
	if (Method.Equals(TEXT("notifications/initialized"), ESearchCase::IgnoreCase))
	{
		AppendLog(TEXT("Norwenthal connected"));
		return MakeRpcResult(Message, MakeShared<FJsonObject>());
	}
	if (Method.Equals(TEXT("tools/list"), ESearchCase::IgnoreCase))
	{
		return MakeRpcResult(Message, BuildToolList());
	}
	if (Method.Equals(TEXT("tools/call"), ESearchCase::IgnoreCase))
	{
		return MakeRpcResult(Message, HandleToolsCall(Params, Caller));
	}
	if (Method.Equals(TEXT("resources/list"), ESearchCase::IgnoreCase))
	{
		return MakeRpcResult(Message, ListResult(TEXT("resources"), {}));
	}
	if (Method.Equals(TEXT("prompts/list"), ESearchCase::IgnoreCase))
	{
		return MakeRpcResult(Message, ListResult(TEXT("prompts"), {}));
	}
	return MakeRpcError(Message, -32601, FString::Printf(TEXT("Method not found: %s"), *Method));
}

TSharedPtr<FJsonObject> FCorvantisMcpServer::BuildInitializeResult(const TSharedPtr<FJsonObject>& Params)
{
	// No list of supported versions: the client's own version is echoed.
	FString ProtocolVersion = DefaultProtocolVersion;
	const TSharedPtr<FJsonValue> Requested = Params.IsValid() ? Params->TryGetField(TEXT("protocolVersion")) : nullptr;
	if (Requested.IsValid() && Requested->Type == EJson::String)
	{
		ProtocolVersion = Requested->AsString();
	}

	TSharedPtr<FJsonObject> Tools = MakeShared<FJsonObject>();
	Tools->SetBoolField(TEXT("listChanged"), false);
	TSharedPtr<FJsonObject> Capabilities = MakeShared<FJsonObject>();
	Capabilities->SetObjectField(TEXT("tools"), Tools);
	TSharedPtr<FJsonObject> ServerInfo = MakeShared<FJsonObject>();
	ServerInfo->SetStringField(TEXT("name"), TEXT("corvantis-unreal"));
	ServerInfo->SetStringField(TEXT("version"), TEXT("0.1.0"));

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("protocolVersion"), ProtocolVersion);
	Result->SetObjectField(TEXT("capabilities"), Capabilities);
	Result->SetObjectField(TEXT("serverInfo"), ServerInfo);
	Result->SetStringField(TEXT("instructions"), InstructionsText);
	return Result;
}

TSharedPtr<FJsonObject> FCorvantisMcpServer::HandleToolsCall(const TSharedPtr<FJsonObject>& Params, ECorvantisCaller Caller)
{
	return ToolCallResult(CallTool(ReadText(Params, TEXT("name")), ReadObject(Params, TEXT("arguments")), Caller, nullptr));
}

FCorvantisToolResult FCorvantisMcpServer::CallTool(
	const FString& Name, const TSharedPtr<FJsonObject>& Arguments, ECorvantisCaller Caller, TFunction<void(const FCorvantisToolResult&)> OnAnswer)
{
	// A log line is a write to the log file: the call's is written while the tool runs, and the
	// outcome's once the answer is given, so that neither holds up the answer or the game thread, and
	// they still come in their order.
	FCorvantisToolResult Result;
	if (const FCorvantisToolDescriptor* PageScript = FindPageScript(Name, Caller))
	{
		LogToolCall(Name, Arguments);
		Result = RefusePageScript(PageScript->Name);
		if (OnAnswer)
		{
			OnAnswer(Result);
		}
	}
	else
	{
		Result = RunToolOnGameThread(Name, Arguments, MoveTemp(OnAnswer), [this, &Name, &Arguments]() { LogToolCall(Name, Arguments); });
	}
	LogToolOutcome(Name, Result);
	return Result;
}

const FCorvantisToolDescriptor* FCorvantisMcpServer::FindPageScript(const FString& Name, ECorvantisCaller Caller) const
{
	const FCorvantisToolDescriptor* Tool = Caller == ECorvantisCaller::WebPage ? Tools.Find(Name) : nullptr;
	return Tool && Tool->Gate == ECorvantisToolGate::Python ? Tool : nullptr;
}

void FCorvantisMcpServer::AnswerToolCall(
	const TSharedPtr<FJsonObject>& Message, const FString& RawId, ECorvantisCaller Caller, const FHttpResultCallback& OnComplete)
{
	// This thread stays in the call until the answer is given, so what the reply needs outlives it.
	const TSharedPtr<FJsonObject> Params = ReadObject(Message, TEXT("params"));
	CallTool(ReadText(Params, TEXT("name")),
		ReadObject(Params, TEXT("arguments")),
		Caller,
		[this, &Message, &RawId, &OnComplete](const FCorvantisToolResult& Answer)
		{ CompleteWithReply(OnComplete, ToolCallReplyText(Message, RawId, Answer)); });
}

void FCorvantisMcpServer::LogToolCall(const FString& Name, const TSharedPtr<FJsonObject>& Arguments) const
{
	if (UE_LOG_ACTIVE(LogCorvantis, Display))
	{
		FString ArgumentsText = JsonToString(Arguments.ToSharedRef());
		if (ArgumentsText.Len() > MaxLoggedArgumentsChars)
		{
			ArgumentsText = ArgumentsText.Left(MaxLoggedArgumentsChars) + TEXT("...");
		}
		UE_LOG(LogCorvantis, Display, TEXT("Tool %s %s"), *Name, *ArgumentsText);
	}
}

void FCorvantisMcpServer::LogToolOutcome(const FString& Name, const FCorvantisToolResult& Result) const
{
	if (Result.IsOk())
	{
		UE_LOG(LogCorvantis, Display, TEXT("Tool %s -> ok"), *Name);
	}
	else
	{
		UE_LOG(LogCorvantis, Warning, TEXT("Tool %s -> %s: %s"), *Name, *Result.GetCode(), *Result.GetMessage().Left(MaxLoggedArgumentsChars));
	}
}

FString FCorvantisMcpServer::ToolCallReplyText(const TSharedPtr<FJsonObject>& Message, const FString& RawId, const FCorvantisToolResult& Result)
{
	// With a picture the text block and the structured content differ: the objects write it.
	if (Result.HasImage())
	{
		return ReplyToString(MakeRpcResult(Message, ToolCallResult(Result)), RawId);
	}
	const FString Structured = JsonToString(WithFiniteNumbers(Result.ToJson()));
	// The string value as the engine's writer quotes it, read back out of a one-element array.
	FString Quoted;
	FJsonSerializer::Serialize(
		TArray<TSharedPtr<FJsonValue>>{MakeShared<FJsonValueString>(Structured)}, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Quoted));
	// The reply's head as the whole reply would begin: its id written as ReplyToString writes it. A
	// number is echoed as sent, so the usual id needs no object written on the game thread.
	FString Text;
	if (IsIdEchoedAsSent(Message->TryGetField(TEXT("id")), RawId))
	{
		Text = TEXT("{\"jsonrpc\":\"2.0\",\"id\":") + RawId;
	}
	else
	{
		const TSharedPtr<FJsonObject> Head = MakeShared<FJsonObject>();
		Head->SetStringField(TEXT("jsonrpc"), TEXT("2.0"));
		CopyRpcId(Message, Head);
		Text = ReplyToString(Head, RawId).LeftChop(1);
	}
	Text.Reserve(Text.Len() + Quoted.Len() + Structured.Len() + 96);
	Text += TEXT(",\"result\":{\"content\":[{\"type\":\"text\",\"text\":");
	Text += Quoted.Mid(1, Quoted.Len() - 2);
	Text += Result.IsError() ? TEXT("}],\"isError\":true,\"structuredContent\":") : TEXT("}],\"isError\":false,\"structuredContent\":");
	Text += Structured;
	Text += TEXT("}}");
	return Text;
}

TSharedPtr<FJsonObject> FCorvantisMcpServer::ToolCallResult(const FCorvantisToolResult& Result)
{
	// The picture travels as its own content block; the text block carries everything else.
	const TSharedRef<FJsonObject> Structured = WithFiniteNumbers(Result.ToJson());
	TSharedRef<FJsonObject> TextObject = Structured;
	if (Result.HasImage())
	{
		TextObject = MakeShared<FJsonObject>();
		for (const auto& Pair : Structured->Values)
		{
			if (!Pair.Key.Equals(TEXT("image_base64"), ESearchCase::IgnoreCase))
			{
				TextObject->SetField(Pair.Key, Pair.Value);
			}
		}
	}

	TArray<TSharedPtr<FJsonValue>> Content;
	TSharedPtr<FJsonObject> TextBlock = MakeShared<FJsonObject>();
	TextBlock->SetStringField(TEXT("type"), TEXT("text"));
	TextBlock->SetStringField(TEXT("text"), JsonToString(TextObject));
	Content.Add(MakeShared<FJsonValueObject>(TextBlock));
	if (Result.HasImage())
	{
		TSharedPtr<FJsonObject> ImageBlock = MakeShared<FJsonObject>();
		ImageBlock->SetStringField(TEXT("type"), TEXT("image"));
		ImageBlock->SetStringField(TEXT("data"), Result.GetImageBase64());
		ImageBlock->SetStringField(TEXT("mimeType"), Result.GetImageMime().IsEmpty() ? FString(TEXT("image/jpeg")) : Result.GetImageMime());
		Content.Add(MakeShared<FJsonValueObject>(ImageBlock));
	}

	TSharedPtr<FJsonObject> CallResult = MakeShared<FJsonObject>();
	CallResult->SetArrayField(TEXT("content"), Content);
	CallResult->SetBoolField(TEXT("isError"), Result.IsError());
	CallResult->SetObjectField(TEXT("structuredContent"), Structured);
	return CallResult;
}
