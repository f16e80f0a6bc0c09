#pragma once

#include "Internationalization/Culture.h"

// The engine's current culture. The editor sets it at start-up from its "-culture=" switch; the
// stand-in's default is "en". Readable from any thread.
class CORE_API FInternationalization
{
public:
	static FInternationalization& Get();
	FCultureRef GetCurrentCulture() const;
	// False, leaving the culture as it was, for a name that is not a language tag.
	bool SetCurrentCulture(const FString& Name);
};
