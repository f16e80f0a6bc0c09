#pragma once

#include "Containers/UnrealString.h"

class CORE_API FFileHelper
{
public:
	enum class EEncodingOptions
	{
		AutoDetect, // plain ANSI when every character is below 128, otherwise UTF-16 with a byte-order mark
		ForceAnsi,
		ForceUnicode, // UTF-16 little endian with a byte-order mark
		ForceUTF8, // with a byte-order mark
		ForceUTF8WithoutBOM,
	};

	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename);
	static bool LoadFileToString(FString& Result, const TCHAR* Filename);
	static bool SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename);
	static bool SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions Encoding = EEncodingOptions::AutoDetect);
	// Text from bytes: a UTF-8 or UTF-16 (either order) byte-order mark is honoured, UTF-8 otherwise.
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);
};
