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
// Address new listeners bind to; "127.0.0.1" unless changed.
HTTPSERVER_API void SetHttpListenAddress(const FString& Address);
} // namespace UE::StandIn
