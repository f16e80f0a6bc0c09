#pragma once

#include "HttpRequestHandler.h"
#include "HttpRouteHandle.h"

class IHttpRouter
{
public:
	virtual ~IHttpRouter() = default;
	// Empty when the path and verb are bound already.
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) = 0;
	virtual void UnbindRoute(const FHttpRouteHandle& RouteHandle) = 0;
};
