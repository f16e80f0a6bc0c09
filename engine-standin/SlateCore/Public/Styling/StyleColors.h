#pragma once

#include "Styling/SlateColor.h"

// The editor theme's named colours; each reads the theme's table when used.
struct SLATECORE_API FStyleColors
{
	static const FSlateColor Black;
	static const FSlateColor White;
	static const FSlateColor Foreground;
};
