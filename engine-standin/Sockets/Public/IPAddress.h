#pragma once

#include "CoreMinimal.h"

// A network address as the socket layer reports it.
class FInternetAddr
{
public:
	virtual ~FInternetAddr() = default;
	// 4 bytes for IPv4, 16 for IPv6, network order.
	virtual TArray<uint8> GetRawIp() const = 0;
	virtual int32 GetPort() const = 0;
	virtual FString ToString(bool bAppendPort) const = 0;
};
