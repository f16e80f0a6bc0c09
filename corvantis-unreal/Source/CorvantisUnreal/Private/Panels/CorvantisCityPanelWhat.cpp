// Step 3 of the city panel, "What to build", and the Build button under the steps.
#include "Panels/SCorvantisCityPanel.h"

#include "Panels/CorvantisPanelStyle.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SSegmentedControl.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace CityPanelWhat
{
struct FPurposeRow
{
	const TCHAR* Word;
	const TCHAR* Label[2];
	const TCHAR* Phrase[2];
	const TCHAR* Icon;
	const TCHAR* Description[2];
};

// In tile order; the first row also answers for any word that is none of the others.
const FPurposeRow Purposes[] = {
	{TEXT("city"),
		{TEXT("City"), TEXT("Ciudad")},
		{TEXT("city"), TEXT("una ciudad")},
		TEXT("ClassIcon.StaticMeshActor"),
		{TEXT("Blocks, buildings, streets and furniture."), TEXT("Manzanas, edificios, calles y mobiliario.")}},
	{TEXT("station"),
		{TEXT("Station"), TEXT("Estaci\u00f3n")},
		{TEXT("station"), TEXT("una estaci\u00f3n")},
		TEXT("ClassIcon.SplineComponent"),
		{TEXT("Tracks, platforms, canopies and stairs along a line."), TEXT("V\u00edas, andenes, techos y escaleras a lo largo de una l\u00ednea.")}},
	{TEXT("nature"),
		{TEXT("Forest"), TEXT("Bosque")},
		{TEXT("forest"), TEXT("un bosque")},
		TEXT("ClassIcon.ProceduralFoliageVolume"),
		{TEXT("Trees, bushes and rocks over an area, paths kept clear."), TEXT("\u00c1rboles, arbustos y rocas en una zona, con los senderos libres.")}},
	{TEXT("interior"),
		{TEXT("Interiors"), TEXT("Interiores")},
		{TEXT("room"), TEXT("interiores")},
		TEXT("ClassIcon.LevelBounds"),
		{TEXT("Floors, walls, doors and furniture in a room."), TEXT("Pisos, muros, puertas y muebles en un cuarto.")}},
	{TEXT("dressing"),
		{TEXT("Dressing"), TEXT("Decoraci\u00f3n")},
		{TEXT("dressing"), TEXT("la decoraci\u00f3n")},
		TEXT("ClassIcon.GroupActor"),
		{TEXT("Props next to what is already in the level."), TEXT("Props junto a lo que ya hay en el nivel.")}},
};

const FPurposeRow& FindPurpose(const FString& Word)
{
	for (const FPurposeRow& Row : Purposes)
	{
		if (Word.Equals(Row.Word, ESearchCase::IgnoreCase))
		{
			return Row;
		}
	}
	return Purposes[0];
}

bool IsPurpose(const FString& Purpose, const TCHAR* Word)
{
	return Purpose.Equals(Word, ESearchCase::IgnoreCase);
}

bool IsMedieval(const FString& Style)
{
	return Style.Equals(TEXT("medieval"), ESearchCase::IgnoreCase);
}

FText Say(const TCHAR* const (&Texts)[2])
{
	return PickLocalizedText(Texts[0], Texts[1]);
}

// The segment a set-up density selects: the middle one spans 0.75 to 1.4 both included.
int32 DensityToChoice(double Density)
{
	return Density < 0.75 ? 0 : Density > 1.4 ? 2 : 1;
}

double ChoiceToDensity(int32 Choice)
{
	return Choice == 0 ? 0.5 : Choice == 2 ? 1.8 : 1.0;
}

double NumberField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	double Value = 0.0;
	if (Object.IsValid())
	{
		Object->TryGetNumberField(Key, Value);
	}
	return Value;
}

FText WholeNumber(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	return FText::AsNumber((int64)FMath::FloorToDouble(NumberField(Object, Key) + 0.5));
}

TSharedRef<SWidget> LabelRow(const FText& Text)
{
	return CorvantisPanelStyle::MakeSectionLabel(Text);
}

// The text before the first ". use_setup" (any case); the whole text when it is missing or first.
FString WithoutUseSetupTail(const FString& Uses)
{
	const int32 At = Uses.Find(TEXT(". use_setup"), ESearchCase::IgnoreCase);
	return At > 0 ? Uses.Left(At) : Uses;
}

// The sentence a kit build's counts make, by purpose; any purpose the table does not name is a station.
FText KitBuildSentence(const FString& Purpose, const TSharedPtr<FJsonObject>& Result)
{
	if (IsPurpose(Purpose, TEXT("dressing")))
	{
		return FText::Format(PickLocalizedText(TEXT("{0} props placed next to {1} pieces: Outliner Norwenthal/Dressing."),
								 TEXT("{0} props junto a {1} piezas: Outliner Norwenthal/Dressing.")),
			WholeNumber(Result, TEXT("instances")),
			WholeNumber(Result, TEXT("hosts_dressed")));
	}
	if (IsPurpose(Purpose, TEXT("interior")))
	{
		return FText::Format(PickLocalizedText(TEXT("{0} {0}|plural(one=room,other=rooms) built with {1} doors: Outliner Norwenthal/Rooms."),
								 TEXT("{0} {0}|plural(one=cuarto,other=cuartos) con {1} puertas: Outliner Norwenthal/Rooms.")),
			(int64)FMath::FloorToDouble(NumberField(Result, TEXT("rooms")) + 0.5),
			WholeNumber(Result, TEXT("doors")));
	}
	if (IsPurpose(Purpose, TEXT("nature")))
	{
		return FText::Format(PickLocalizedText(TEXT("Forest of {0} m2 built. Paint or erase it with the Foliage tool."),
								 TEXT("Bosque de {0} m2 listo. P\u00edntalo o b\u00f3rralo con la herramienta Foliage.")),
			WholeNumber(Result, TEXT("area_m2")));
	}
	return FText::Format(PickLocalizedText(TEXT("Station built along {0} {0}|plural(one=track,other=tracks): Outliner Norwenthal/Station."),
							 TEXT("Estaci\u00f3n lista a lo largo de {0} {0}|plural(one=v\u00eda,other=v\u00edas): Outliner Norwenthal/Station.")),
		(int64)FMath::FloorToDouble(NumberField(Result, TEXT("lines")) + 0.5));
}
} // namespace CityPanelWhat

FText GetPurposeLabel(const FString& Purpose)
{
	return CityPanelWhat::Say(CityPanelWhat::FindPurpose(Purpose).Label);
}

FText GetPurposePhrase(const FString& Purpose)
{
	return CityPanelWhat::Say(CityPanelWhat::FindPurpose(Purpose).Phrase);
}

bool SCorvantisCityPanel::CanBuild() const
{
	if (bGenerating)
	{
		return false;
	}
	for (const CityPanelWhat::FPurposeRow& Row : CityPanelWhat::Purposes)
	{
		if (CityPanelWhat::IsPurpose(Purpose, Row.Word))
		{
			return true;
		}
	}
	return false;
}

FText SCorvantisCityPanel::GetBuildLabel() const
{
	if (bGenerating)
	{
		return PickLocalizedText(TEXT("Generating..."), TEXT("Generando..."));
	}
	if (CityPanelWhat::IsPurpose(Purpose, TEXT("city")))
	{
		return bCityBuilt ? PickLocalizedText(TEXT("Update city"), TEXT("Actualizar ciudad")) : PickLocalizedText(TEXT("Build city"), TEXT("Construir ciudad"));
	}
	return FText::Format(PickLocalizedText(TEXT("Build {0}"), TEXT("Construir {0}")), GetPurposePhrase(Purpose));
}

void SCorvantisCityPanel::OnPurposeChosen(FString Word)
{
	FCitySetup Setup = LoadCitySetup();
	Setup.Purpose = Word;
	SaveCitySetup(Setup);
}

void SCorvantisCityPanel::OnStyleChosen(FString Word)
{
	FCitySetup Setup = LoadCitySetup();
	Setup.Style = Word;
	SaveCitySetup(Setup);
}

void SCorvantisCityPanel::OnDensityChosen(int32 Value)
{
	DensityChoice = Value;
	FCitySetup Setup = LoadCitySetup();
	Setup.Density = CityPanelWhat::ChoiceToDensity(Value);
	SaveCitySetup(Setup);
}

void SCorvantisCityPanel::OnSizeChosen(int32 Value)
{
	SizeChoice = Value;
	FCitySetup Setup = LoadCitySetup();
	Setup.SizeM = Value;
	SaveCitySetup(Setup);
}

void SCorvantisCityPanel::BuildWhatSection()
{
	using namespace CityPanelWhat;
	WhatBody->ClearChildren();
	const FCitySetup Setup = LoadCitySetup();

	bCityBuilt = false;
	bGenerating = false;
	const TArray<TSharedPtr<FJsonValue>>* Cities = nullptr;
	if (Summary.IsValid() && Summary->TryGetArrayField(TEXT("cities"), Cities) && Cities && Cities->Num() > 0)
	{
		bCityBuilt = true;
		for (const TSharedPtr<FJsonValue>& City : *Cities)
		{
			bool bCityGenerating = false;
			if (City.IsValid() && City->Type == EJson::Object && City->AsObject()->TryGetBoolField(TEXT("generating"), bCityGenerating) && bCityGenerating)
			{
				bGenerating = true;
			}
		}
	}
	else
	{
		Cities = nullptr;
	}
	SizeChoice = (int32)FMath::FloorToDouble(Setup.SizeM + 0.5);

	const bool bCity = IsPurpose(Purpose, TEXT("city"));
	const FText SizeText = Setup.SizeM > 0 ? FText::Format(FText::FromString(TEXT("{0} km")), FText::AsNumber(Setup.SizeM / 1000.0))
										   : PickLocalizedText(TEXT("from what you drew"), TEXT("seg\u00fan lo dibujado"));
	const FText Suffix = bGenerating ? PickLocalizedText(TEXT("  \u00b7  generating"), TEXT("  \u00b7  generando"))
		: bCityBuilt && bCity        ? PickLocalizedText(TEXT("  \u00b7  ready"), TEXT("  \u00b7  lista"))
									 : FText::GetEmpty();
	const FText StyleLabel = IsMedieval(Setup.Style) ? FText::FromString(TEXT("Medieval")) : PickLocalizedText(TEXT("Modern"), TEXT("Moderna"));
	const FText Middle = bCity ? FText::Format(FText::FromString(TEXT("{0}  \u00b7  {1}")), StyleLabel, SizeText) : SizeText;
	WhatTitle = FText::Format(PickLocalizedText(TEXT("Build  \u00b7  {0}  \u00b7  {1}{2}"), TEXT("Construir  \u00b7  {0}  \u00b7  {1}{2}")),
		GetPurposeLabel(Purpose),
		Middle,
		Suffix);

	WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 0, 0, 6))[LabelRow(PickLocalizedText(TEXT("What to build"), TEXT("Qu\u00e9 construir")))];
	const TSharedRef<SWrapBox> Tiles = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(6, 6));
	for (const FPurposeRow& Row : Purposes)
	{
		const FString Word = Row.Word;
		const bool bOffered = KitPurposes.ContainsByPredicate([&Word](const FString& Id) { return Id.Equals(Word, ESearchCase::IgnoreCase); }) ||
			(KitPurposes.Num() == 0 && Word == TEXT("city"));
		Tiles->AddSlot()[SNew(SBox).MinDesiredWidth(150).IsEnabled(bOffered).ToolTipText(bOffered
				? FText::GetEmpty()
				: PickLocalizedText(TEXT("This kit has no pieces for it."), TEXT("Este kit no tiene piezas para esto.")))[BuildChoiceTile(
			FName(Row.Icon), Say(Row.Label), Say(Row.Description), IsPurpose(Purpose, Row.Word), [this, Word] { OnPurposeChosen(Word); })]];
	}
	WhatBody->AddSlot().AutoHeight()[Tiles];

	if (bCity)
	{
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 14, 0, 6))[LabelRow(PickLocalizedText(TEXT("Style"), TEXT("Estilo")))];
		const bool bMedieval = IsMedieval(Setup.Style);
		WhatBody->AddSlot().AutoHeight()[SNew(SHorizontalBox) +
			SHorizontalBox::Slot().FillWidth(1.0f).Padding(FMargin(0, 0, 4, 0))[BuildChoiceTile(FName(TEXT("Icons.Layout")),
				PickLocalizedText(TEXT("Modern"), TEXT("Moderna")),
				PickLocalizedText(TEXT("Grid blocks, wide arteries."), TEXT("Manzanas en ret\u00edcula, arterias anchas.")),
				!bMedieval,
				[this] { OnStyleChosen(TEXT("circular")); })] +
			SHorizontalBox::Slot().FillWidth(1.0f).Padding(FMargin(4, 0, 0, 0))[BuildChoiceTile(FName(TEXT("ClassIcon.Landscape")),
				FText::FromString(TEXT("Medieval")),
				PickLocalizedText(TEXT("Organic streets, an old town."), TEXT("Calles org\u00e1nicas, casco antiguo.")),
				bMedieval,
				[this] { OnStyleChosen(TEXT("medieval")); })]];
	}
	else if (IsPurpose(Purpose, TEXT("interior")) || IsPurpose(Purpose, TEXT("station")))
	{
		const bool bInterior = IsPurpose(Purpose, TEXT("interior"));
		const FText Hint = bInterior
			? PickLocalizedText(TEXT("Each room you drew (a closed zone) gets its floor, walls with doors and windows, ceiling and furniture; "
									 "without one, a room as wide as the size in front of the camera. Building again replaces them."),
				  TEXT("Cada cuarto que dibujaste (una zona cerrada) recibe piso, muros con puertas y ventanas, techo y muebles; sin dibujo, "
					   "un cuarto del ancho del tama\u00f1o frente a la c\u00e1mara. Construir otra vez los reemplaza."))
			: PickLocalizedText(TEXT("It goes along each track you drew (or a straight one in front of the camera, as long as the size), with "
									 "the platforms, pillars, canopies and stairs where the kit's examples put them. Building again replaces it."),
				  TEXT("Va a lo largo de cada v\u00eda que dibujaste (o una recta frente a la c\u00e1mara, del largo del tama\u00f1o), con "
					   "andenes, columnas, techos y escaleras donde los ponen los ejemplos del kit. Construir otra vez la reemplaza."));
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 12, 0, 0))[CorvantisPanelStyle::MakeHintText(Hint)];
	}
	else if (IsPurpose(Purpose, TEXT("nature")) || IsPurpose(Purpose, TEXT("dressing")))
	{
		const bool bNature = IsPurpose(Purpose, TEXT("nature"));
		DensityChoice = DensityToChoice(Setup.Density);
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(
			0, 14, 0, 6))[LabelRow(bNature ? PickLocalizedText(TEXT("Density"), TEXT("Densidad")) : PickLocalizedText(TEXT("Amount"), TEXT("Cantidad")))];
		WhatBody->AddSlot().AutoHeight()[SNew(SSegmentedControl<int32>)
											 .Value_Lambda([this] { return DensityChoice; })
											 .OnValueChanged_Lambda([this](int32 Value) { OnDensityChosen(Value); }) +
			SSegmentedControl<int32>::Slot(0).Text(PickLocalizedText(TEXT("Less"), TEXT("Menos"))) +
			SSegmentedControl<int32>::Slot(1)
				.Text(PickLocalizedText(TEXT("As the kit"), TEXT("Como el kit")))
				.ToolTip(PickLocalizedText(TEXT("As dense and spaced as the kit's own examples (or defaults by kind)."),
					TEXT("Tan denso y espaciado como los ejemplos del kit (o los valores por tipo)."))) +
			SSegmentedControl<int32>::Slot(2).Text(PickLocalizedText(TEXT("More"), TEXT("M\u00e1s")))];
		const FText Hint = bNature
			? PickLocalizedText(TEXT("It goes inside the forest limit you drew (or a square in front of the camera), the trails and streams kept clear. It "
									 "is foliage: paint or erase it with the Foliage tool. Building again replaces it."),
				  TEXT("Va dentro del l\u00edmite del bosque que dibujaste (o un cuadro frente a la c\u00e1mara), con los senderos y arroyos libres. Es "
					   "foliage: p\u00edntalo o b\u00f3rralo con la herramienta Foliage. Construir otra vez lo reemplaza."))
			: PickLocalizedText(TEXT("Props go next to what already stands in the zone you drew (or in front of the camera): by the walls, platforms, "
									 "trees they go with in the kit's examples. Dressing again replaces it."),
				  TEXT("Los props van junto a lo que ya hay en la zona que dibujaste (o frente a la c\u00e1mara): junto a los muros, andenes o "
					   "\u00e1rboles con los que van en los ejemplos del kit. Decorar otra vez lo reemplaza."));
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 10, 0, 0))[CorvantisPanelStyle::MakeHintText(Hint)];
	}
	else
	{
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 12, 0, 0))[CorvantisPanelStyle::MakeRecessedCard(SNew(SHorizontalBox) +
				SHorizontalBox::Slot()
					.AutoWidth()
					.VAlign(VAlign_Center)
					.Padding(FMargin(0, 0, 10, 0))[CorvantisPanelStyle::MakeIcon(FName(TEXT("Icons.Info")), FSlateColor::UseForeground())] +
				SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[CorvantisPanelStyle::MakeHintText(
					FText::Format(PickLocalizedText(TEXT("Building a {0} comes in the next update. You can already draw where "
														 "it goes and teach the kit where its pieces go."),
									  TEXT("Construir {0} llega en la pr\u00f3xima actualizaci\u00f3n. Ya puedes dibujar "
										   "d\u00f3nde va y ense\u00f1arle al kit d\u00f3nde va cada pieza.")),
						GetPurposePhrase(Purpose)))],
			FMargin(12, 10))];
	}

	WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 14, 0, 6))[LabelRow(PickLocalizedText(TEXT("Size"), TEXT("Tama\u00f1o")))];
	WhatBody->AddSlot().AutoHeight()[SNew(SSegmentedControl<int32>)
										 .Value_Lambda([this] { return SizeChoice; })
										 .OnValueChanged_Lambda([this](int32 Value) { OnSizeChosen(Value); }) +
		SSegmentedControl<int32>::Slot(100).Text(FText::FromString(TEXT("0.1 km"))) +
		SSegmentedControl<int32>::Slot(500).Text(FText::FromString(TEXT("0.5 km"))) +
		SSegmentedControl<int32>::Slot(1000).Text(FText::FromString(TEXT("1 km"))) +
		SSegmentedControl<int32>::Slot(2000).Text(FText::FromString(TEXT("2 km"))) +
		SSegmentedControl<int32>::Slot(0)
			.Text(PickLocalizedText(TEXT("Drawn"), TEXT("Dibujado")))
			.ToolTip(PickLocalizedText(TEXT("As big as the zone and lines you drew."), TEXT("Del tama\u00f1o de la zona y las l\u00edneas que dibujaste.")))];

	FString Uses;
	if (bCity && Summary.IsValid() && Summary->TryGetStringField(TEXT("build_pcg_city_uses"), Uses))
	{
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 10, 0, 0))[CorvantisPanelStyle::MakeHintText(
			FText::Format(PickLocalizedText(TEXT("Your AI and the Build button use {0}."), TEXT("Tu IA y el bot\u00f3n Construir usan {0}.")),
				FText::FromString(WithoutUseSetupTail(Uses))))];
	}

	if (LayerCounts.IsValid() && LayerCounts->Values.Num() > 0)
	{
		const bool bInShape = StretchedCount == 0 && ShrunkCount == 0;
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 16, 0, 6))[SNew(SHorizontalBox) +
			SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[LabelRow(
				FText::Format(PickLocalizedText(TEXT("What came out  \u00b7  {0}"), TEXT("Lo que sali\u00f3  \u00b7  {0}")), FText::FromString(OutputLabel)))] +
			SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[CorvantisPanelStyle::MakePill(bInShape
					? PickLocalizedText(TEXT("No stretched pieces"), TEXT("Sin piezas deformadas"))
					: FText::Format(PickLocalizedText(TEXT("{0} pieces off size"), TEXT("{0} piezas fuera de tama\u00f1o")),
						  FText::AsNumber(StretchedCount + ShrunkCount)),
				bInShape ? CorvantisPanelStyle::EPanelTone::Good : CorvantisPanelStyle::EPanelTone::Warn,
				FText::GetEmpty())]];
		WhatBody->AddSlot().AutoHeight()[MakeLayerTiles()];
	}

	if (!WarningText.IsEmpty())
	{
		WhatBody->AddSlot().AutoHeight().Padding(
			FMargin(0, 8, 0, 0))[CorvantisPanelStyle::MakeExpandableSection(PickLocalizedText(TEXT("Warnings"), TEXT("Avisos")),
			true,
			SNew(STextBlock).AutoWrapText(true).Text(WarningText).ColorAndOpacity(FStyleColors::Warning))];
	}

	if (bCityBuilt && Cities)
	{
		WhatBody->AddSlot().AutoHeight().Padding(
			FMargin(0, 16, 0, 6))[LabelRow(PickLocalizedText(TEXT("Built in this level"), TEXT("Construido en este nivel")))];
		for (const TSharedPtr<FJsonValue>& City : *Cities)
		{
			if (City.IsValid() && City->Type == EJson::Object)
			{
				WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 0, 0, 4))[MakeCityRow(City->AsObject())];
			}
		}
	}
}

TSharedRef<SWidget> SCorvantisCityPanel::MakeLayerTiles() const
{
	const TSharedRef<SWrapBox> Tiles = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(6, 6));
	for (const auto& Field : LayerCounts->Values)
	{
		double Count = 0.0;
		if (Field.Value.IsValid())
		{
			Field.Value->TryGetNumber(Count);
		}
		const int64 Whole = (int64)FMath::FloorToDouble(Count + 0.5);
		const bool bPlaced = Whole >= 1;
		Tiles->AddSlot()[CorvantisPanelStyle::MakeStatTile(CorvantisPanelStyle::GetLayerIcon(Field.Key),
			FText::AsNumber(Whole),
			CorvantisPanelStyle::GetLayerLabel(Field.Key),
			bPlaced ? CorvantisPanelStyle::EPanelTone::Good : CorvantisPanelStyle::EPanelTone::Warn,
			bPlaced ? PickLocalizedText(TEXT("Pieces of your kit placed in this layer."), TEXT("Piezas de tu kit en esta capa."))
					: PickLocalizedText(TEXT("None of the kit's pieces came out in this layer."), TEXT("No sali\u00f3 ninguna pieza del kit en esta capa.")))];
	}
	return Tiles;
}

TSharedRef<SWidget> SCorvantisCityPanel::MakeCityRow(const TSharedPtr<FJsonObject>& City)
{
	FString Label;
	City->TryGetStringField(TEXT("label"), Label);
	bool bCityGenerating = false;
	City->TryGetBoolField(TEXT("generating"), bCityGenerating);
	// clang-format off
	return SNew(SBorder)
		.BorderImage(CorvantisPanelStyle::GetRowBrush())
		.BorderBackgroundColor(FStyleColors::Recessed)
		.Padding(FMargin(8, 4))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0, 0, 8, 0))
			[
				CorvantisPanelStyle::MakeIcon(FName(TEXT("ClassIcon.World")), FSlateColor::UseForeground())
			]
			+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight()[CorvantisPanelStyle::MakeWrappedText(FText::FromString(Label))]
				+ SVerticalBox::Slot().AutoHeight()
				[
					CorvantisPanelStyle::MakeHintText(FText::Format(FText::FromString(TEXT("{0} m")), CityPanelWhat::WholeNumber(City, TEXT("size_m"))))
				]
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(8, 0))
			[
				bCityGenerating ? CorvantisPanelStyle::MakePill(PickLocalizedText(TEXT("Generating"), TEXT("Generando")), CorvantisPanelStyle::EPanelTone::Warn, FText::GetEmpty())
								: CorvantisPanelStyle::MakePill(PickLocalizedText(TEXT("Ready"), TEXT("Lista")), CorvantisPanelStyle::EPanelTone::Good, FText::GetEmpty())
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0, 0, 4, 0))
			[
				SNew(SButton)
				.Text(PickLocalizedText(TEXT("Result"), TEXT("Resultado")))
				.ToolTipText(PickLocalizedText(TEXT("Count what came out, by layer."), TEXT("Contar lo que sali\u00f3, por capa.")))
				.IsEnabled(!bCityGenerating)
				.OnClicked_Lambda([this, Label]
				{
					PollCityJob(Label);
					BuildWhatSection();
					return FReply::Handled();
				})
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
			[
				SNew(SButton)
				.ToolTipText(PickLocalizedText(TEXT("Select it and go to it"), TEXT("Seleccionarla e ir a ella")))
				.OnClicked_Lambda([Label]
				{
					SelectAndFocusActorByLabel(Label);
					return FReply::Handled();
				})
				[
					CorvantisPanelStyle::MakeIconTextRow(FName(TEXT("Icons.CircleArrowRight")), PickLocalizedText(TEXT("Go"), TEXT("Ir")))
				]
			]
		];
	// clang-format on
}

FReply SCorvantisCityPanel::OnBuildClicked()
{
	using namespace CityPanelWhat;
	if (IsPurpose(Purpose, TEXT("city")))
	{
		const FCorvantisToolResult Result = GetBuiltInTools().Run(TEXT("build_pcg_city"), MakeShared<FJsonObject>());
		bResultFailed = !Result.IsOk();
		WarningText = FText::GetEmpty();
		LayerCounts.Reset();
		if (!Result.IsOk())
		{
			ResultText = FText::FromString(Result.GetMessage());
		}
		else
		{
			FString Label;
			Result.ToJson()->TryGetStringField(TEXT("label"), Label);
			if (Label.TrimStartAndEnd().IsEmpty())
			{
				// Without a label there is no job to follow: "Building..." would never end.
				FString Message;
				Result.ToJson()->TryGetStringField(TEXT("message"), Message);
				bResultFailed = true;
				PendingJobId.Reset();
				ResultText = Message.TrimStartAndEnd().IsEmpty()
					? PickLocalizedText(TEXT("The build answered without a city label."), TEXT("La construcci\u00F3n respondi\u00F3 sin etiqueta de ciudad."))
					: FText::FromString(Message);
			}
			else
			{
				PendingJobId = Label;
				ResultText = FText::Format(PickLocalizedText(TEXT("Building {0}..."), TEXT("Construyendo {0}...")), FText::FromString(Label));
				bWhatExpanded = true;
			}
		}
	}
	else
	{
		const FCorvantisToolResult Result = GetBuiltInTools().Run(TEXT("build_with_kit"), MakeShared<FJsonObject>());
		bResultFailed = !Result.IsOk();
		WarningText = FText::GetEmpty();
		if (!Result.IsOk())
		{
			LayerCounts.Reset();
			ResultText = FText::FromString(Result.GetMessage());
		}
		else
		{
			const TSharedPtr<FJsonObject> Json = Result.ToJson();
			const TSharedPtr<FJsonObject>* Layers = nullptr;
			LayerCounts = Json->TryGetObjectField(TEXT("kit_instances_by_layer"), Layers) && Layers ? *Layers : nullptr;
			OutputLabel = GetPurposeLabel(Purpose).ToString();
			StretchedCount = 0;
			ShrunkCount = 0;
			bWhatExpanded = true;
			ResultText = KitBuildSentence(Purpose, Json);
		}
	}
	ApplyExpandedFlags();
	bRefreshPending = true;
	NextRefreshTime = Now() + 0.3;
	return FReply::Handled();
}
