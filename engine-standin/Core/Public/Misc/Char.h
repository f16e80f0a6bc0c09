#pragma once

#include "CoreTypes.h"

// Unicode-aware character classes (Spanish names with ñ or á must classify as letters).
struct CORE_API FChar
{
	static bool IsAlpha(TCHAR C);
	static bool IsAlnum(TCHAR C);
	static bool IsDigit(TCHAR C) { return C >= u'0' && C <= u'9'; }
	static bool IsUpper(TCHAR C);
	static bool IsLower(TCHAR C);
	static bool IsWhitespace(TCHAR C);
	static bool IsPunct(TCHAR C);
	static TCHAR ToUpper(TCHAR C);
	static TCHAR ToLower(TCHAR C);
};
