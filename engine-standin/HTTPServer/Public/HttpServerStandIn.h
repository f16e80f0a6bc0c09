#pragma once

#include "HttpServerConstants.h"

// Settings of the stand-in HTTP server that the real editor takes from its own configuration.
namespace UE::StandIn
{
enum class EHttpDelivery
{
	GameThread, // as in the editor: handlers run in the game-thread queue
	WorkerThread, // handlers run on a worker thread, so callers can wait for the game thread
};
HTTPSERVER_API void SetHttpRequestDelivery(EHttpDelivery Delivery);
HTTPSERVER_API EHttpDelivery GetHttpRequestDelivery();
// How long a connection may wait for its next request (60 s unless changed), and how many may be
// open at once (0: half the process's file-handle limit, at most 1024); past the bound a new
// connection takes the place of the one idle longest.
HTTPSERVER_API void SetHttpConnectionLimits(double IdleTimeoutSeconds, int32 MaxConnections);
// Address new listeners bind to; "127.0.0.1" unless changed.
HTTPSERVER_API void SetHttpListenAddress(const FString& Address);
} // namespace UE::StandIn
