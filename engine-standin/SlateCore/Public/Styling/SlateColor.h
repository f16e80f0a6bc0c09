#pragma once

#include "CoreMinimal.h"

#ifndef SLATECORE_API
#define SLATECORE_API DLLEXPORT
#endif

// The entries of the editor theme's colour table that the stand-in knows.
enum class EStyleColor : uint8
{
	Black,
	White,
	Foreground,
	User1,
	User = 255,
};

// A colour given directly or by an entry of the editor theme's colour table.
class SLATECORE_API FSlateColor
{
public:
	FSlateColor() = default;
	FSlateColor(const FLinearColor& InColor) : SpecifiedColor(InColor) {}
	FSlateColor(EStyleColor InColorTableId) : ColorTableId(InColorTableId) {}

	// The theme table's colour when this colour names an entry, else the colour given.
	FLinearColor GetSpecifiedColor() const;
	bool IsColorSpecified() const { return true; }

private:
	FLinearColor SpecifiedColor = FLinearColor::White;
	EStyleColor ColorTableId = EStyleColor::User;
};

namespace UE::StandIn
{
// Changes one entry of the theme's colour table, as choosing another editor theme does.
SLATECORE_API void SetThemeColor(EStyleColor Id, const FLinearColor& Color);
} // namespace UE::StandIn
