#include "Styling/StyleColors.h"

#include <map>

namespace
{
std::map<EStyleColor, FLinearColor>& ThemeTable()
{
	static std::map<EStyleColor, FLinearColor> Table = {
		{EStyleColor::Black, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f)},
		{EStyleColor::White, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)},
		{EStyleColor::Foreground, FLinearColor(0.75f, 0.75f, 0.75f, 1.0f)},
	};
	return Table;
}
} // namespace

FLinearColor FSlateColor::GetSpecifiedColor() const
{
	if (ColorTableId == EStyleColor::User)
		return SpecifiedColor;
	const auto Found = ThemeTable().find(ColorTableId);
	return Found == ThemeTable().end() ? SpecifiedColor : Found->second;
}

void UE::StandIn::SetThemeColor(EStyleColor Id, const FLinearColor& Color)
{
	ThemeTable()[Id] = Color;
}

const FSlateColor FStyleColors::Black(EStyleColor::Black);
const FSlateColor FStyleColors::White(EStyleColor::White);
const FSlateColor FStyleColors::Foreground(EStyleColor::Foreground);
