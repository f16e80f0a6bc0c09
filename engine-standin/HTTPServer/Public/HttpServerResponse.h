#pragma once

#include "HttpServerConstants.h"

struct HTTPSERVER_API FHttpServerResponse
{
	EHttpServerResponseCodes Code = EHttpServerResponseCodes::Ok;
	TMap<FString, TArray<FString>> Headers;
	TArray<uint8> Body;

	// The text as UTF-8 with the given content type.
	static TUniquePtr<FHttpServerResponse> Create(const FString& Text, const FString& ContentType);
	static TUniquePtr<FHttpServerResponse> Create(TArray<uint8>&& RawBytes, const FString& ContentType);
	static TUniquePtr<FHttpServerResponse> Ok();
	// The module's standard error answer: a JSON body {"errorCode":...,"errorMessage":...}.
	static TUniquePtr<FHttpServerResponse> Error(EHttpServerResponseCodes Code, const FString& ErrorCode = FString(), const FString& ErrorMessage = FString());
};
