#include "HttpServerResponse.h"
#include "Serialization/JsonWriter.h"

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(const FString& Text, const FString& ContentType)
{
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	TArray<uint8> Bytes(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	return Create(MoveTemp(Bytes), ContentType);
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(TArray<uint8>&& RawBytes, const FString& ContentType)
{
	auto Response = MakeUnique<FHttpServerResponse>();
	Response->Code = EHttpServerResponseCodes::Ok;
	Response->Headers.Add(TEXT("content-type"), TArray<FString>{ContentType});
	Response->Body = MoveTemp(RawBytes);
	return Response;
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Ok()
{
	auto Response = MakeUnique<FHttpServerResponse>();
	Response->Code = EHttpServerResponseCodes::NoContent;
	return Response;
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Error(EHttpServerResponseCodes Code, const FString& ErrorCode, const FString& ErrorMessage)
{
	FString Body = TEXT("{\"errorCode\":");
	UE::StandIn::Json::WriteString(Body, ErrorCode);
	Body += TEXT(",\"errorMessage\":");
	UE::StandIn::Json::WriteString(Body, ErrorMessage);
	Body += TEXT("}");
	auto Response = Create(Body, TEXT("application/json"));
	Response->Code = Code;
	return Response;
}
