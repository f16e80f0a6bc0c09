#pragma once

// No blanks and no line breaks between tokens.
template <typename CharType>
struct TCondensedJsonPrintPolicy
{
	static constexpr bool bPretty = false;
};
