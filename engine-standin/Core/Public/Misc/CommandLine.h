#pragma once

#include "Containers/UnrealString.h"

struct CORE_API FCommandLine
{
	static void Set(const FString& CommandLine);
	static const TCHAR* Get();
};

struct CORE_API FParse
{
	// Finds "Match" (such as "-project=") and reads the value after it, quoted or up to the next blank.
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& Value);
	static bool Param(const TCHAR* Stream, const TCHAR* Param);
};
