#pragma once

// One member per line, tab indentation, the platform's line terminator.
template <typename CharType>
struct TPrettyJsonPrintPolicy
{
	static constexpr bool bPretty = true;
};
