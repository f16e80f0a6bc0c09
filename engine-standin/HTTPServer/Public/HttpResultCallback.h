#pragma once

#include "HttpServerResponse.h"

// Completes a request; may be called from any thread, exactly once.
using FHttpResultCallback = TFunction<void(TUniquePtr<FHttpServerResponse>&& Response)>;
