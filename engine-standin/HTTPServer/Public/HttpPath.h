#pragma once

#include "HttpServerConstants.h"

struct FHttpPath
{
	FHttpPath() = default;
	FHttpPath(const FString& InPath) : Path(InPath) {}
	const FString& GetPath() const { return Path; }
	bool IsValidPath() const { return Path.StartsWith(TEXT("/")); }

private:
	FString Path;
};
