#pragma once

#include "HttpPath.h"

struct FHttpRouteHandleInternal
{
	FString Path;
	EHttpServerRequestVerbs Verbs = EHttpServerRequestVerbs::VERB_NONE;
};

using FHttpRouteHandle = TSharedPtr<FHttpRouteHandleInternal>;
