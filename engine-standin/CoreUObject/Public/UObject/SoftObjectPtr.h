#pragma once

#include "UObject/SoftObjectPath.h"

class UObject;

// A reference to an asset by its path that does not load it.
template <typename T = UObject>
class TSoftObjectPtr
{
public:
	TSoftObjectPtr() = default;
	explicit TSoftObjectPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	bool IsNull() const { return Path.IsNull(); }

private:
	FSoftObjectPath Path;
};
