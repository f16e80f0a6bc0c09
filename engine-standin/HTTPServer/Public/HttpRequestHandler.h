#pragma once

#include "HttpResultCallback.h"
#include "HttpServerRequest.h"

// Returns true when it handled the request (and calls the callback).
using FHttpRequestHandler = TDelegate<bool(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)>;
