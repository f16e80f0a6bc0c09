#include "Panels/CorvantisPanelStyle.h"

#include "Brushes/SlateRoundedBoxBrush.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace CorvantisPanelStyle
{
namespace
{
bool IsNeutralTone(EPanelTone Tone)
{
	return Tone != EPanelTone::Good && Tone != EPanelTone::Warn && Tone != EPanelTone::Accent;
}

// Text and icons on a coloured tone read in the full foreground; on the neutral one, subdued.
FSlateColor ForegroundOnTone(EPanelTone Tone)
{
	return IsNeutralTone(Tone) ? FSlateColor::UseSubduedForeground() : FSlateColor::UseForeground();
}

const FTextBlockStyle& ImportantTextStyle()
{
	return FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>("NormalText.Important");
}

struct FLayerRow
{
	const TCHAR* Layer;
	const TCHAR* Icon;
	const TCHAR* English;
	const TCHAR* Spanish;
};

// One row per layer name; a null label leaves the name as it is. Layers sharing an icon or a label
// have a row each so a lookup is one pass.
const FLayerRow LayerRows[] = {
	{TEXT("buildings"), TEXT("ClassIcon.StaticMeshActor"), TEXT("Buildings"), TEXT("Edificios")},
	{TEXT("roads"), TEXT("ClassIcon.SplineComponent"), TEXT("Roads"), TEXT("Calles")},
	{TEXT("sidewalks"), TEXT("ClassIcon.InstancedStaticMeshComponent"), TEXT("Sidewalks"), TEXT("Banquetas")},
	{TEXT("rooftops"), TEXT("ClassIcon.SkyLight"), TEXT("Rooftops"), TEXT("Azoteas")},
	{TEXT("ground"), TEXT("ClassIcon.Landscape"), TEXT("Ground"), TEXT("Suelo")},
	{TEXT("street_props"), TEXT("ClassIcon.PointLight"), TEXT("Street props"), TEXT("Mobiliario")},
	{TEXT("trees"), TEXT("ClassIcon.ProceduralFoliageVolume"), TEXT("Trees"), TEXT("\u00C1rboles")},
	{TEXT("facade_props"), TEXT("ClassIcon.GroupActor"), TEXT("Balconies, doors"), TEXT("Balcones, puertas")},
	{TEXT("tracks"), TEXT("ClassIcon.SplineComponent"), TEXT("Tracks"), TEXT("V\u00EDas")},
	{TEXT("platforms"), TEXT("ClassIcon.InstancedStaticMeshComponent"), TEXT("Platforms"), TEXT("Andenes")},
	{TEXT("floors"), TEXT("ClassIcon.InstancedStaticMeshComponent"), TEXT("Floors"), TEXT("Pisos")},
	{TEXT("structure"), TEXT("ClassIcon.StaticMeshActor"), TEXT("Structure"), TEXT("Estructura")},
	{TEXT("walls"), TEXT("ClassIcon.StaticMeshActor"), TEXT("Walls"), TEXT("Muros")},
	{TEXT("ceilings"), TEXT("ClassIcon.StaticMeshActor"), TEXT("Ceilings"), TEXT("Techos")},
	{TEXT("stairs"), TEXT("ClassIcon.LevelBounds"), TEXT("Stairs"), TEXT("Escaleras")},
	{TEXT("bushes"), TEXT("ClassIcon.ProceduralFoliageVolume"), TEXT("Bushes"), TEXT("Arbustos")},
	{TEXT("grass"), TEXT("ClassIcon.ProceduralFoliageVolume"), TEXT("Grass"), TEXT("Pasto")},
	{TEXT("debris"), TEXT("ClassIcon.ProceduralFoliageVolume"), TEXT("Logs, leaves"), TEXT("Troncos, hojas")},
	{TEXT("rocks"), TEXT("ClassIcon.Landscape"), TEXT("Rocks"), TEXT("Rocas")},
	{TEXT("doors"), TEXT("Icons.CircleArrowRight"), TEXT("Doors"), TEXT("Puertas")},
	{TEXT("station_props"), TEXT("ClassIcon.GroupActor"), TEXT("Station props"), TEXT("Mobiliario")},
	{TEXT("room_props"), TEXT("ClassIcon.GroupActor"), TEXT("Props"), TEXT("Props")},
	{TEXT("props"), TEXT("ClassIcon.GroupActor"), TEXT("Props"), TEXT("Props")},
	{TEXT("furniture"), TEXT("ClassIcon.StaticMesh"), TEXT("Furniture"), TEXT("Muebles")},
};

const FLayerRow* FindLayerRow(const FString& Layer)
{
	for (const FLayerRow& Row : LayerRows)
	{
		if (Layer.Equals(Row.Layer, ESearchCase::IgnoreCase))
			return &Row;
	}
	return nullptr;
}
} // namespace

FSlateBrush MakeRoundedBrush(const FSlateColor& FillColor, float Radius)
{
	return FSlateRoundedBoxBrush(FillColor, Radius, FStyleColors::Transparent, 0.0f);
}

const FSlateBrush* GetPillBrush()
{
	static const FSlateBrush Brush = MakeRoundedBrush(FStyleColors::White, 10.0f);
	return &Brush;
}

const FSlateBrush* GetCardBrush()
{
	static const FSlateBrush Brush = MakeRoundedBrush(FStyleColors::White, 6.0f);
	return &Brush;
}

const FSlateBrush* GetRowBrush()
{
	static const FSlateBrush Brush = MakeRoundedBrush(FStyleColors::White, 4.0f);
	return &Brush;
}

FSlateColor GetToneColor(EPanelTone Tone)
{
	switch (Tone)
	{
		case EPanelTone::Good:
			return FSlateColor(FLinearColor(0.15f, 0.62f, 0.36f, 0.2f));
		case EPanelTone::Warn:
			return FSlateColor(FLinearColor(0.95f, 0.62f, 0.12f, 0.2f));
		case EPanelTone::Accent:
			return FSlateColor(FLinearColor(0.05f, 0.45f, 1.0f, 0.26f));
		default:
			return FStyleColors::Recessed;
	}
}

TSharedRef<SWidget> MakeSectionLabel(const FText& Text)
{
	return SNew(STextBlock).Text(Text).TextStyle(&ImportantTextStyle());
}

TSharedRef<SWidget> MakeWrappedText(const FText& Text)
{
	return SNew(STextBlock).Text(Text).AutoWrapText(true);
}

TSharedRef<SWidget> MakeHintText(const FText& Text)
{
	return SNew(STextBlock).Text(Text).AutoWrapText(true).ColorAndOpacity(FSlateColor::UseSubduedForeground());
}

TSharedRef<SWidget> MakeIcon(FName BrushName, const FSlateColor& Color)
{
	return SNew(SImage).Image(FAppStyle::GetBrush(BrushName)).ColorAndOpacity(Color);
}

TSharedRef<SWidget> MakePill(const FText& Text, EPanelTone Tone, const FText& ToolTip)
{
	return SNew(SBorder)
		.BorderImage(GetPillBrush())
		.BorderBackgroundColor(GetToneColor(Tone))
		.Padding(FMargin(8.0f, 2.0f))
		.ToolTipText(ToolTip)[SNew(STextBlock).Text(Text).ColorAndOpacity(ForegroundOnTone(Tone))];
}

TSharedRef<SWidget> MakeSwatch(const FSlateColor& Color)
{
	return SNew(SBox).WidthOverride(8.0f).HeightOverride(8.0f)[SNew(SBorder).BorderImage(GetPillBrush()).BorderBackgroundColor(Color).Padding(0.0f)];
}

TSharedRef<SWidget> MakeRecessedCard(const TSharedRef<SWidget>& Content, const FMargin& Margin)
{
	return SNew(SBorder).BorderImage(GetCardBrush()).BorderBackgroundColor(FStyleColors::Recessed).Padding(Margin)[Content];
}

TSharedRef<SWidget> MakeStatTile(FName IconBrush, const FText& Value, const FText& Label, EPanelTone Tone, const FText& ToolTip)
{
	return SNew(SBox).MinDesiredWidth(
		132.0f)[SNew(SBorder)
					.BorderImage(GetCardBrush())
					.BorderBackgroundColor(GetToneColor(Tone))
					.Padding(FMargin(10.0f, 8.0f))
					.ToolTipText(ToolTip)[SNew(SHorizontalBox) +
						SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 10.0f, 0.0f)[MakeIcon(IconBrush, ForegroundOnTone(Tone))] +
						SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[SNew(SVerticalBox) +
							SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(Value).TextStyle(&ImportantTextStyle())] +
							SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(Label).ColorAndOpacity(FSlateColor::UseSubduedForeground())]]]];
}

TSharedRef<SWidget> MakeIconTextRow(FName IconBrush, const FText& Text)
{
	return SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeIcon(IconBrush, FSlateColor::UseForeground())] +
		SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(6.0f, 0.0f, 0.0f, 0.0f)[SNew(STextBlock).Text(Text)];
}

TSharedRef<SWidget> MakeExpandableSection(const FText& Title, bool bInitiallyExpanded, const TSharedRef<SWidget>& Body)
{
	return SNew(SExpandableArea)
		.AreaTitle(Title)
		.InitiallyCollapsed(!bInitiallyExpanded)
		.BorderImage(GetCardBrush())
		.BorderBackgroundColor(FStyleColors::Recessed)
		.BodyBorderImage(FAppStyle::GetBrush("NoBorder"))
		.BodyBorderBackgroundColor(FStyleColors::Transparent)
		.BodyContent()[Body];
}

FName GetLayerIcon(const FString& Layer)
{
	const FLayerRow* Row = FindLayerRow(Layer);
	return FName(Row ? Row->Icon : TEXT("ClassIcon.StaticMesh"));
}

FText GetLayerLabel(const FString& Layer)
{
	const FLayerRow* Row = FindLayerRow(Layer);
	return Row ? PickLocalizedText(Row->English, Row->Spanish) : FText::FromString(Layer);
}
} // namespace CorvantisPanelStyle
