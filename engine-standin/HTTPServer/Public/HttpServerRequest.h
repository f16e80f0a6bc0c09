#pragma once

#include "HttpPath.h"
#include "IPAddress.h"

struct FHttpServerRequest
{
	EHttpServerRequestVerbs Verb = EHttpServerRequestVerbs::VERB_NONE;
	FHttpPath RelativePath;
	// Header names are FString keys, so they compare ignoring case.
	TMap<FString, TArray<FString>> Headers;
	TMap<FString, FString> QueryParams;
	TMap<FString, FString> PathParams;
	TArray<uint8> Body;
	TSharedPtr<FInternetAddr> PeerAddress;
};
