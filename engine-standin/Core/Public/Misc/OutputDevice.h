#pragma once

#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

class CORE_API FOutputDevice
{
public:
	virtual ~FOutputDevice() = default;
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
};

// The global log: every UE_LOG line goes to each added device (and to standard error).
class CORE_API FOutputDeviceRedirector : public FOutputDevice
{
public:
	void AddOutputDevice(FOutputDevice* Device);
	void RemoveOutputDevice(FOutputDevice* Device);
	bool IsRedirectingTo(FOutputDevice* Device) const;
	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
};

extern CORE_API FOutputDeviceRedirector* GLog;
