// Step 2 of the city panel, "Where": drawing the zone and lines of the next build, marking splines,
// and the list of every spline of the level with its kind.
#include "Panels/SCorvantisCityPanel.h"

#include "Components/SplineComponent.h"
#include "EngineUtils.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "GameFramework/Actor.h"
#include "Panels/CorvantisPanelStyle.h"
#include "Menus/CorvantisEditorMenus.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Tools/CorvantisToolArgs.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace CityPanelWhere
{
// The list shows this many lines; the rest are only counted.
constexpr int32 MaxLineRows = 60;

struct FLine
{
	AActor* Actor = nullptr;
	ERoadKind Kind = ERoadKind::None;
	FString Label;
};

// By kind code, then by label ignoring case. Used with a stable sort, so lines of equal kind and
// label stay in the order the actor walk met them.
bool CompareLinesByKindAndLabel(const FLine& A, const FLine& B)
{
	if (A.Kind != B.Kind)
	{
		return (uint8)A.Kind < (uint8)B.Kind;
	}
	return A.Label.Compare(B.Label, ESearchCase::IgnoreCase) < 0;
}

// "999.6 m" stays in metres (1,000 m); from 1000 m on, kilometres with one decimal.
FText FormatLength(double Centimetres)
{
	const double Metres = Centimetres / 100.0;
	if (Metres >= 1000.0)
	{
		return FText::Format(FText::FromString(TEXT("{0} km")), FText::AsNumber(FMath::FloorToDouble(Metres / 100.0 + 0.5) / 10.0));
	}
	return FText::Format(FText::FromString(TEXT("{0} m")), FText::AsNumber((int64)FMath::FloorToDouble(Metres + 0.5)));
}

FText Lowered(const FText& Text)
{
	return FText::FromString(Text.ToString().ToLower());
}

bool HasSpline(const AActor* Actor)
{
	return GetActorSplineComponent(Actor) != nullptr;
}
} // namespace CityPanelWhere

FText GetZoneKindLabel(const FString& Purpose)
{
	const FKitPurposeRow* Row = FindKitPurposeRow(Purpose);
	return Row ? PickLocalizedText(Row->Panel.Zone[0], Row->Panel.Zone[1]) : PickLocalizedText(TEXT("Limit"), TEXT("L\u00edmite"));
}

FText GetRoadKindLabel(ERoadKind Kind, const FString& Purpose, bool bPlural)
{
	switch (Kind)
	{
		case ERoadKind::Avenue:
			return bPlural ? PickLocalizedText(TEXT("Avenues"), TEXT("Avenidas")) : PickLocalizedText(TEXT("Avenue"), TEXT("Avenida"));
		case ERoadKind::Street:
			return bPlural ? PickLocalizedText(TEXT("Streets"), TEXT("Calles")) : PickLocalizedText(TEXT("Street"), TEXT("Calle"));
		case ERoadKind::Area:
			return GetZoneKindLabel(Purpose);
		case ERoadKind::Track:
			return bPlural ? PickLocalizedText(TEXT("Tracks"), TEXT("V\u00edas")) : PickLocalizedText(TEXT("Track"), TEXT("V\u00eda"));
		case ERoadKind::Trail:
			return bPlural ? PickLocalizedText(TEXT("Trails"), TEXT("Senderos")) : PickLocalizedText(TEXT("Trail"), TEXT("Sendero"));
		case ERoadKind::Stream:
			return bPlural ? PickLocalizedText(TEXT("Streams"), TEXT("Arroyos")) : PickLocalizedText(TEXT("Stream"), TEXT("Arroyo"));
		case ERoadKind::Corridor:
			return bPlural ? PickLocalizedText(TEXT("Corridors"), TEXT("Pasillos")) : PickLocalizedText(TEXT("Corridor"), TEXT("Pasillo"));
		default:
			return PickLocalizedText(TEXT("Not marked"), TEXT("Sin marcar"));
	}
}

FSlateColor GetRoadKindColor(ERoadKind Kind)
{
	switch (Kind)
	{
		case ERoadKind::Avenue:
			return FSlateColor(FLinearColor(1.0f, 0.55f, 0.2f, 1.0f));
		case ERoadKind::Street:
			return FSlateColor(FLinearColor(0.35f, 0.65f, 1.0f, 1.0f));
		case ERoadKind::Area:
			return FSlateColor(FLinearColor(0.35f, 0.85f, 0.45f, 1.0f));
		case ERoadKind::Track:
			return FSlateColor(FLinearColor(0.75f, 0.45f, 1.0f, 1.0f));
		case ERoadKind::Trail:
			return FSlateColor(FLinearColor(0.85f, 0.7f, 0.4f, 1.0f));
		case ERoadKind::Stream:
			return FSlateColor(FLinearColor(0.2f, 0.8f, 0.95f, 1.0f));
		case ERoadKind::Corridor:
			return FSlateColor(FLinearColor(0.95f, 0.85f, 0.3f, 1.0f));
		default:
			return FSlateColor::UseSubduedForeground();
	}
}

void SCorvantisCityPanel::BuildWhereSection()
{
	using namespace CityPanelWhere;
	WhereBody->ClearChildren();

	int32 Counts[RoadKindCount + 1] = {};
	TArray<FLine> Marked;
	TArray<FLine> Unmarked;
	if (UWorld* World = GetEditorWorld())
	{
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			AActor* Actor = *It;
			if (!Actor || Actor->IsActorBeingDestroyed() || !HasSpline(Actor))
			{
				continue;
			}
			const ERoadKind Kind = GetActorRoadKind(Actor);
			const int32 Code = FMath::Clamp((int32)Kind, 0, RoadKindCount);
			++Counts[Code];
			(Code == 0 ? Unmarked : Marked).Add({Actor, Kind, Actor->GetActorLabel()});
		}
	}
	Marked.StableSort(&CompareLinesByKindAndLabel);

	const TArray<ERoadKind> LineKinds = GetPurposeLineKinds(Purpose);
	const bool bHasZone = Counts[(int32)ERoadKind::Area] > 0;
	TArray<FString> Parts;
	int32 Total = 0;
	for (const ERoadKind Kind : LineKinds)
	{
		const int32 Count = Counts[(int32)Kind];
		Total += Count;
		if (Count >= 1)
		{
			Parts.Add(
				FText::Format(FText::FromString(TEXT("{0} {1}")), FText::AsNumber(Count), GetRoadKindLabel(Kind, Purpose, Count != 1)).ToString().ToLower());
		}
	}
	if (bHasZone)
	{
		Parts.Add(GetZoneKindLabel(Purpose).ToString().ToLower());
	}
	bWhereDone = Total >= 1 || bHasZone;
	WhereTitle = bWhereDone ? FText::Format(PickLocalizedText(TEXT("Where  \u00b7  {0}"), TEXT("D\u00f3nde  \u00b7  {0}")),
								  FText::FromString(FString::Join(Parts, TEXT("  \u00b7  "))))
							: PickLocalizedText(TEXT("Where  \u00b7  optional"), TEXT("D\u00f3nde  \u00b7  opcional"));

	const FText Intro = IsCityPurpose(Purpose)
		? PickLocalizedText(TEXT("Draw on the ground where it goes and the roads it follows. Optional: without anything drawn the city makes "
								 "its own roads, as big as the size you choose."),
			  TEXT("Dibuja en el suelo d\u00f3nde va y las calles que sigue. Opcional: sin nada dibujado, la ciudad hace sus propias calles, "
				   "del tama\u00f1o que elijas."))
		: PickLocalizedText(TEXT("Draw on the ground where it goes and the lines it follows. Optional: without anything drawn it goes in front "
								 "of the camera, as big as the size you choose."),
			  TEXT("Dibuja en el suelo d\u00f3nde va y las l\u00edneas que sigue. Opcional: sin nada dibujado, va frente a la c\u00e1mara, del "
				   "tama\u00f1o que elijas."));
	WhereBody->AddSlot().AutoHeight().Padding(FMargin(0, 0, 0, 8))[CorvantisPanelStyle::MakeHintText(Intro)];

	const FText DrawFormat = PickLocalizedText(TEXT("Draw {0}"), TEXT("Dibujar {0}"));
	const TSharedRef<SWrapBox> DrawRow = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(6, 6));
	DrawRow->AddSlot()[MakeDrawButton(ERoadKind::Area,
		FText::Format(DrawFormat, Lowered(GetZoneKindLabel(Purpose))),
		PickLocalizedText(TEXT("A closed shape on the ground in front of the camera: drag its corners to where it should go (a spline in the editor)."),
			TEXT("Una forma cerrada en el suelo frente a la c\u00e1mara: arrastra sus esquinas a donde debe ir (una spline en el editor).")))];
	for (const ERoadKind Kind : LineKinds)
	{
		DrawRow->AddSlot()[MakeDrawButton(Kind,
			FText::Format(DrawFormat, Lowered(GetRoadKindLabel(Kind, Purpose, false))),
			PickLocalizedText(
				TEXT("A line on the ground in front of the camera, selected: drag its points, Alt+drag a point to add one (a spline in the editor)."),
				TEXT(
					"Una l\u00ednea en el suelo frente a la c\u00e1mara, seleccionada: arrastra sus puntos, Alt+arrastrar un punto a\u00f1ade otro (una spline "
					"en el editor).")))];
	}
	WhereBody->AddSlot().AutoHeight()[DrawRow];

	const TSharedRef<SWrapBox> MarkRow = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(6, 6));
	for (const ERoadKind Kind : LineKinds)
	{
		MarkRow->AddSlot()[MakeMarkKindButton(Kind, GetRoadKindLabel(Kind, Purpose, false))];
	}
	MarkRow->AddSlot()[MakeMarkKindButton(ERoadKind::Area, GetZoneKindLabel(Purpose))];
	MarkRow->AddSlot()[MakeMarkKindButton(ERoadKind::None, PickLocalizedText(TEXT("Nothing (unmark)"), TEXT("Nada (quitar)")))];
	// clang-format off
	WhereBody->AddSlot().AutoHeight().Padding(FMargin(0, 10, 0, 0))
	[
		SNew(SBox)
		.Visibility_Lambda([this] { return GetSelectionCardVisibility(); })
		[
			CorvantisPanelStyle::MakeRecessedCard(
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 0, 0, 6))
				[
					SNew(STextBlock)
					.TextStyle(&FAppStyle::Get(), "NormalText.Important")
					.AutoWrapText(true)
					.Text_Lambda([this] { return GetSelectionCardText(); })
				]
				+ SVerticalBox::Slot().AutoHeight()[MarkRow],
				FMargin(12, 10))
		]
	];
	// clang-format on

	const TSharedRef<FSelectedLineKinds> Context = MakeShared<FSelectedLineKinds>();
	Context->Panel = this;
	Context->Purpose = Purpose;
	Context->Kinds = LineKinds;

	const int32 Lines = Marked.Num() + Unmarked.Num();
	if (Lines >= 1)
	{
		WhereBody->AddSlot().AutoHeight().Padding(FMargin(0, 12, 0, 6))[CorvantisPanelStyle::MakeSectionLabel(
			FText::Format(PickLocalizedText(TEXT("Lines in the level ({0})"), TEXT("L\u00edneas en el nivel ({0})")), FText::AsNumber(Lines)))];
	}
	int32 Shown = 0;
	for (const TArray<FLine>* Group : {&Marked, &Unmarked})
	{
		for (const FLine& Line : *Group)
		{
			if (Shown == MaxLineRows)
			{
				break;
			}
			++Shown;
			WhereBody->AddSlot().AutoHeight().Padding(FMargin(0, 0, 0, 4))[MakeLineRow(Context, Line.Actor, Group == &Marked)];
		}
	}
	if (Lines > MaxLineRows)
	{
		WhereBody->AddSlot().AutoHeight()[CorvantisPanelStyle::MakeHintText(
			FText::Format(PickLocalizedText(TEXT("...and {0} more"), TEXT("...y {0} m\u00e1s")), FText::AsNumber(Lines - MaxLineRows)))];
	}
}

TSharedRef<SWidget> SCorvantisCityPanel::MakeDrawButton(ERoadKind Kind, const FText& Text, const FText& ToolTip)
{
	// clang-format off
	return SNew(SButton)
		.ContentPadding(FMargin(12, 6))
		.ToolTipText(ToolTip)
		.OnClicked_Lambda([this, Kind] { return CreateZoneSpline(Kind); })
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0, 0, 8, 0))[CorvantisPanelStyle::MakeSwatch(GetRoadKindColor(Kind))]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(STextBlock).Text(Text)]
		];
	// clang-format on
}

FReply SCorvantisCityPanel::CreateZoneSpline(ERoadKind Kind)
{
	if (!CreateRoadFromDrawing(Kind))
	{
		ShowEditorNotification(PickLocalizedText(TEXT("Could not create the spline."), TEXT("No se pudo crear la spline.")), false);
	}
	return FReply::Handled();
}

TSharedRef<SWidget> SCorvantisCityPanel::MakeMarkKindButton(ERoadKind Kind, const FText& Text)
{
	const TSharedRef<SWidget> Swatch = Kind == ERoadKind::None ? StaticCastSharedRef<SWidget>(SNew(SBox).WidthOverride(8).HeightOverride(8))
															   : CorvantisPanelStyle::MakeSwatch(GetRoadKindColor(Kind));
	// clang-format off
	return SNew(SButton)
		.OnClicked_Lambda([this, Kind] { return MarkSelectedSplines(Kind); })
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0, 0, 6, 0))[Swatch]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(STextBlock).Text(Text)]
		];
	// clang-format on
}

FReply SCorvantisCityPanel::MarkSelectedSplines(ERoadKind Kind)
{
	const TArray<AActor*> Selected = GetSelectedActors();
	const int32 Marked = MarkSelectedRoadKind(Selected, Kind);
	if (Marked == 0)
	{
		ShowEditorNotification(PickLocalizedText(TEXT("Select one or more splines in the viewport or the Outliner first."),
								   TEXT("Primero selecciona una o m\u00e1s splines en el viewport o el Outliner.")),
			false);
	}
	else if (Marked < Selected.Num())
	{
		ShowEditorNotification(FText::Format(PickLocalizedText(TEXT("{0} marked; {1} selected actors are not splines."),
												 TEXT("{0} marcadas; {1} actores seleccionados no son splines.")),
								   FText::AsNumber(Marked),
								   FText::AsNumber(Selected.Num() - Marked)),
			true);
	}
	return FReply::Handled();
}

EVisibility SCorvantisCityPanel::GetSelectionCardVisibility() const
{
	for (const AActor* Actor : GetSelectedActors())
	{
		if (CityPanelWhere::HasSpline(Actor))
		{
			return EVisibility::Visible;
		}
	}
	return EVisibility::Collapsed;
}

FText SCorvantisCityPanel::GetSelectionCardText() const
{
	int32 Splines = 0;
	for (const AActor* Actor : GetSelectedActors())
	{
		Splines += CityPanelWhere::HasSpline(Actor) ? 1 : 0;
	}
	return FText::Format(PickLocalizedText(TEXT("You selected {0} {0}|plural(one=line,other=lines): what {0}|plural(one=is it,other=are they)?"),
							 TEXT("Seleccionaste {0} {0}|plural(one=l\u00ednea,other=l\u00edneas): \u00bfqu\u00e9 {0}|plural(one=es,other=son)?")),
		Splines);
}

TSharedRef<SWidget> SCorvantisCityPanel::MakeLineRow(const TSharedRef<FSelectedLineKinds>& Context, AActor* Actor, bool bMarked)
{
	const ERoadKind Kind = GetActorRoadKind(Actor);
	const bool bApplies = Kind == ERoadKind::Area || Context->Kinds.Contains(Kind);
	const FText Badge = Kind == ERoadKind::Area ? GetZoneKindLabel(Context->Purpose) : GetRoadKindLabel(Kind, Context->Purpose, false);
	const FText BadgeTip =
		bMarked && !bApplies ? PickLocalizedText(TEXT("Used when building something else."), TEXT("Se usa al construir otra cosa.")) : FText::GetEmpty();
	const USplineComponent* Spline = GetActorSplineComponent(Actor);
	const TWeakObjectPtr<AActor> Weak(Actor);

	const TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
	// clang-format off
	Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0, 0, 8, 0))[CorvantisPanelStyle::MakeSwatch(GetRoadKindColor(Kind))];
	Row->AddSlot().FillWidth(1.0f).VAlign(VAlign_Center)
	[
		SNew(SButton)
		.ButtonStyle(&FAppStyle::Get(), "SimpleButton")
		.Text(FText::FromString(Actor->GetActorLabel()))
		.ToolTipText(PickLocalizedText(TEXT("Select it and go to it"), TEXT("Seleccionarla e ir a ella")))
		.OnClicked_Lambda([Weak]
		{
			SelectAndFocusActor(Weak);
			return FReply::Handled();
		})
	];
	Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(6, 0))
	[
		CorvantisPanelStyle::MakePill(Badge, bMarked && bApplies ? CorvantisPanelStyle::EPanelTone::Accent : CorvantisPanelStyle::EPanelTone::Neutral, BadgeTip)
	];
	Row->AddSlot().AutoWidth().VAlign(VAlign_Center)
	[
		SNew(SBox)
		.WidthOverride(56)
		.HAlign(HAlign_Right)
		[
			SNew(STextBlock)
			.Text(CityPanelWhere::FormatLength(Spline ? Spline->GetSplineLength() : 0.0))
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
		]
	];
	if (!bMarked)
	{
		Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(6, 0, 0, 0))
		[
			SNew(SComboButton)
			.OnGetMenuContent_Lambda([Context, Weak] { return BuildLineKindMenu(Context, Weak); })
			.ButtonContent()
			[
				SNew(STextBlock).Text(PickLocalizedText(TEXT("What is it?"), TEXT("\u00bfQu\u00e9 es?")))
			]
		];
	}
	return SNew(SBorder)
		.BorderImage(CorvantisPanelStyle::GetRowBrush())
		.BorderBackgroundColor(FStyleColors::Recessed)
		.Padding(FMargin(8, 4))
		[
			Row
		];
	// clang-format on
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildLineKindMenu(const TSharedRef<FSelectedLineKinds>& Context, TWeakObjectPtr<AActor> Actor)
{
	FMenuBuilder Menu(true, nullptr);
	TArray<ERoadKind> Kinds = Context->Kinds;
	Kinds.Add(ERoadKind::Area);
	for (const ERoadKind Kind : Kinds)
	{
		Menu.AddMenuEntry(GetRoadKindLabel(Kind, Context->Purpose, false),
			FText::GetEmpty(),
			FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda([Actor, Kind] { MarkLineAs(Actor, Kind); })));
	}
	return Menu.MakeWidget();
}

void SCorvantisCityPanel::MarkLineAs(TWeakObjectPtr<AActor> Actor, ERoadKind Kind)
{
	if (AActor* Target = Actor.Get())
	{
		MarkSelectedRoadKind({Target}, Kind);
	}
}
