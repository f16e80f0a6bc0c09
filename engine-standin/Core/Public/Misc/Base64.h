#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"

enum class EBase64Mode : uint8
{
	// "+" and "/", padded with "=".
	Standard,
	// "-" and "_", unpadded.
	UrlSafe,
};

struct CORE_API FBase64
{
	static FString Encode(const uint8* Source, uint32 Length, EBase64Mode Mode = EBase64Mode::Standard);
	static FString Encode(const TArray<uint8>& Source, EBase64Mode Mode = EBase64Mode::Standard);
	// False on a character outside the mode's alphabet or a length no encoding gives; Dest is then empty.
	static bool Decode(const FString& Source, TArray<uint8>& Dest, EBase64Mode Mode = EBase64Mode::Standard);
};
