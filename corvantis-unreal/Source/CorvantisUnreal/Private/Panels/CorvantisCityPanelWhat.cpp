// Step 3 of the city panel, "What to build", and the Build button under the steps.
#include "Panels/SCorvantisCityPanel.h"

#include "Panels/CorvantisPanelStyle.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SSegmentedControl.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace CityPanelWhat
{
// The row of the word; the first row (the city) also answers for any word that is none of the others.
const FKitPurposeRow& FindPurpose(const FString& Word)
{
	const FKitPurposeRow* Row = FindKitPurposeRow(Word);
	return Row ? *Row : GetDefaultKitPurpose();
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

// The sentence a kit build's counts make, from the purpose's row; empty for a word without one.
FText KitBuildSentence(const FString& Purpose, const TSharedPtr<FJsonObject>& Result)
{
	const FKitPurposeRow* Row = FindKitPurposeRow(Purpose);
	if (!Row || !Row->Panel.Built[0])
	{
		return FText::GetEmpty();
	}
	FFormatOrderedArguments Counts;
	for (const TCHAR* Key : Row->Panel.BuiltCounts)
	{
		if (Key)
		{
			Counts.Add((int64)FMath::FloorToDouble(NumberField(Result, Key) + 0.5));
		}
	}
	return FText::Format(Say(Row->Panel.Built), Counts);
}
} // namespace CityPanelWhat

FText GetPurposeLabel(const FString& Purpose)
{
	return CityPanelWhat::Say(CityPanelWhat::FindPurpose(Purpose).Panel.Label);
}

FText GetPurposePhrase(const FString& Purpose)
{
	return CityPanelWhat::Say(CityPanelWhat::FindPurpose(Purpose).Panel.Phrase);
}

bool SCorvantisCityPanel::CanBuild() const
{
	if (bGenerating)
	{
		return false;
	}
	return FindKitPurposeRow(Purpose) != nullptr;
}

FText SCorvantisCityPanel::GetBuildLabel() const
{
	if (bGenerating)
	{
		return PickLocalizedText(TEXT("Generating..."), TEXT("Generando..."));
	}
	if (IsCityPurpose(Purpose))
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

	const FKitPurposeRow* Chosen = FindKitPurposeRow(Purpose);
	const bool bCity = IsCityPurpose(Purpose);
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
	for (const FKitPurposeRow& Row : GetKitPurposeRows())
	{
		const FString Word = Row.Word;
		const bool bOffered = KitPurposes.ContainsByPredicate([&Word](const FString& Id) { return Id.Equals(Word, ESearchCase::IgnoreCase); }) ||
			(KitPurposes.Num() == 0 && &Row == &GetDefaultKitPurpose());
		Tiles->AddSlot()[SNew(SBox).MinDesiredWidth(150).IsEnabled(bOffered).ToolTipText(bOffered
				? FText::GetEmpty()
				: PickLocalizedText(TEXT("This kit has no pieces for it."), TEXT("Este kit no tiene piezas para esto.")))[BuildChoiceTile(FName(Row.Panel.Icon),
			Say(Row.Panel.Label),
			Say(Row.Panel.Description),
			&Row == FindKitPurposeRow(Purpose),
			[this, Word] { OnPurposeChosen(Word); })]];
	}
	WhatBody->AddSlot().AutoHeight()[Tiles];

	if (Chosen && Chosen->Panel.Choice == EKitPurposeChoice::Style)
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
	else if (Chosen && Chosen->Panel.Choice == EKitPurposeChoice::None)
	{
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 12, 0, 0))[CorvantisPanelStyle::MakeHintText(Say(Chosen->Panel.Hint))];
	}
	else if (Chosen && Chosen->Panel.Choice == EKitPurposeChoice::Density)
	{
		DensityChoice = DensityToChoice(Setup.Density);
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 14, 0, 6))[LabelRow(Say(Chosen->Panel.ChoiceLabel))];
		WhatBody->AddSlot().AutoHeight()[SNew(SSegmentedControl<int32>)
											 .Value_Lambda([this] { return DensityChoice; })
											 .OnValueChanged_Lambda([this](int32 Value) { OnDensityChosen(Value); }) +
			SSegmentedControl<int32>::Slot(0).Text(PickLocalizedText(TEXT("Less"), TEXT("Menos"))) +
			SSegmentedControl<int32>::Slot(1)
				.Text(PickLocalizedText(TEXT("As the kit"), TEXT("Como el kit")))
				.ToolTip(PickLocalizedText(TEXT("As dense and spaced as the kit's own examples (or defaults by kind)."),
					TEXT("Tan denso y espaciado como los ejemplos del kit (o los valores por tipo)."))) +
			SSegmentedControl<int32>::Slot(2).Text(PickLocalizedText(TEXT("More"), TEXT("M\u00e1s")))];
		WhatBody->AddSlot().AutoHeight().Padding(FMargin(0, 10, 0, 0))[CorvantisPanelStyle::MakeHintText(Say(Chosen->Panel.Hint))];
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
	if (IsCityPurpose(Purpose))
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
