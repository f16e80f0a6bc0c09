// Step 1 of the city panel, "Kit": which kit the builders use, what the analysis understood of it,
// the teaching menu and the review of the families the analyzer is not sure about.
#include "Panels/SCorvantisCityPanel.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "AssetThumbnail.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Modules/ModuleManager.h"
#include "Panels/CorvantisKitActions.h"
#include "Panels/CorvantisKitSectionActions.h"
#include "Panels/CorvantisPanelStyle.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace CityPanelKit
{
using CorvantisPanelStyle::EPanelTone;

// The review shows this many rows; its title counts them all.
constexpr int32 MaxReviewRows = 12;
constexpr float ThumbnailSize = 48.0f;

using CityPanelFrame::ObjectField;
using CityPanelFrame::StringField;

double NumberField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	double Value = 0.0;
	return Object.IsValid() && Object->TryGetNumberField(Key, Value) && FMath::IsFinite(Value) ? Value : 0.0;
}

TArray<TSharedPtr<FJsonValue>> ArrayField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	const TArray<TSharedPtr<FJsonValue>>* Found = nullptr;
	return Object.IsValid() && Object->TryGetArrayField(Key, Found) && Found ? *Found : TArray<TSharedPtr<FJsonValue>>();
}

TSharedPtr<FJsonObject> AsObject(const TSharedPtr<FJsonValue>& Value)
{
	return Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
}

// Rounded half up to a whole number, saturating, and written with the culture's grouping.
FText WholeNumber(double Value)
{
	const double Rounded = FMath::Clamp(FMath::FloorToDouble(Value + 0.5), -9.0e15, 9.0e15);
	return FText::AsNumber(static_cast<int64>(Rounded));
}

TSharedRef<SWidget> MakeEmphasised(const FText& Text)
{
	return SNew(STextBlock).TextStyle(&FAppStyle::Get(), "NormalText.Important").Text(Text);
}

// A text button that opens a menu built when it opens.
TSharedRef<SWidget> MakeMenuButton(const TSharedRef<SWidget>& Content, const FText& ToolTip, TFunction<TSharedRef<SWidget>()> MakeMenu)
{
	return SNew(SComboButton).ToolTipText(ToolTip).OnGetMenuContent_Lambda([MakeMenu] { return MakeMenu(); }).ButtonContent()[Content];
}
} // namespace CityPanelKit

void SCorvantisCityPanel::BuildKitSection()
{
	using namespace CityPanelKit;
	KitBody->ClearChildren();
	Thumbnails.Reset();
	if (!ThumbnailPool.IsValid())
	{
		ThumbnailPool = MakeShared<FAssetThumbnailPool>(24);
	}
	const TSharedPtr<FJsonObject> Setup = ObjectField(KitSummary, TEXT("setup"));
	const TSharedPtr<FJsonObject> Kit = ObjectField(KitSummary, TEXT("kit"));
	const FString KitName = StringField(Setup, TEXT("kit"));
	bKitDone = !KitName.IsEmpty() && Kit.IsValid();

	KitPurposes.Reset();
	Purpose = StringField(Setup, TEXT("purpose"));
	if (bKitDone)
	{
		for (const TSharedPtr<FJsonValue>& Entry : ArrayField(Kit, TEXT("purposes")))
		{
			KitPurposes.Add(StringField(AsObject(Entry), TEXT("id")));
		}
		FString KitPurpose;
		if (Kit->TryGetStringField(TEXT("purpose"), KitPurpose))
		{
			Purpose = KitPurpose;
		}
	}
	if (Purpose.IsEmpty())
	{
		Purpose = GetDefaultKitPurpose().Word;
	}
	KitTitle = bKitDone ? FText::Format(FText::FromString(TEXT("Kit  \u00b7  {0}")), FText::FromString(KitName))
						: PickLocalizedText(TEXT("Kit  \u00b7  not chosen"), TEXT("Kit  \u00b7  sin elegir"));
	if (bKitDone)
	{
		BuildKitView(KitName, Kit);
	}
	else
	{
		BuildChooseKitCard(StringField(KitSummary, TEXT("kit_error")));
	}
}

void SCorvantisCityPanel::BuildChooseKitCard(const FString& KitError)
{
	using namespace CityPanelKit;
	const FText Hint = !KitError.IsEmpty()
		? FText::FromString(KitError)
		: PickLocalizedText(TEXT("Select it in the Content Browser, or right-click the folder > Corvantis. Without a kit the city uses Epic's sample pieces."),
			  TEXT("Selecci\u00f3nala en el Content Browser, o clic derecho en la carpeta > Corvantis. Sin kit, la ciudad usa las piezas de ejemplo de Epic."));
	const TSharedRef<SVerticalBox> Column = SNew(SVerticalBox);
	Column->AddSlot().AutoHeight().HAlign(HAlign_Center)[SNew(SBox).WidthOverride(32.0f).HeightOverride(
		32.0f)[SNew(SImage).Image(FAppStyle::GetBrush("Icons.FolderOpen")).ColorAndOpacity(FSlateColor::UseSubduedForeground())]];
	Column->AddSlot()
		.AutoHeight()
		.HAlign(HAlign_Center)
		.Padding(FMargin(0, 6, 0, 0))[MakeEmphasised(PickLocalizedText(TEXT("Choose your models' folder"), TEXT("Elige la carpeta de tus modelos")))];
	Column->AddSlot()
		.AutoHeight()
		.HAlign(HAlign_Center)
		.Padding(FMargin(0,
			4,
			0,
			0))[SNew(STextBlock).AutoWrapText(true).Justification(ETextJustify::Center).ColorAndOpacity(FSlateColor::UseSubduedForeground()).Text(Hint)];
	Column->AddSlot()
		.AutoHeight()
		.HAlign(HAlign_Center)
		.Padding(FMargin(0, 10, 0, 0))[SNew(SHorizontalBox) +
			SHorizontalBox::Slot()
				.AutoWidth()[SNew(SButton)
								 .ButtonStyle(&FAppStyle::Get(), "PrimaryButton")
								 .OnClicked_Lambda([this] { return UseSelectedFolderAsKit(); })[CorvantisPanelStyle::MakeIconTextRow(
									 "Icons.FolderOpen", PickLocalizedText(TEXT("Use selected folder"), TEXT("Usar carpeta seleccionada")))]] +
			SHorizontalBox::Slot().AutoWidth().Padding(
				FMargin(6, 0, 0, 0))[MakeMenuButton(SNew(STextBlock).Text(PickLocalizedText(TEXT("Saved kits"), TEXT("Kits guardados"))),
				FText::GetEmpty(),
				[this] { return BuildKitChooserMenu(); })]];
	KitBody->AddSlot().AutoHeight()[CorvantisPanelStyle::MakeRecessedCard(Column, FMargin(12))];
}

void SCorvantisCityPanel::BuildKitView(const FString& KitName, const TSharedPtr<FJsonObject>& Kit)
{
	using namespace CityPanelKit;
	const FMargin Indent(36, 4, 0, 0);
	// 1. Header.
	KitBody->AddSlot().AutoHeight()[SNew(SHorizontalBox) +
		SHorizontalBox::Slot().AutoWidth().VAlign(
			VAlign_Center)[SNew(SBox).WidthOverride(28.0f).HeightOverride(28.0f)[SNew(SImage).Image(FAppStyle::GetBrush("Icons.FolderOpen"))]] +
		SHorizontalBox::Slot().FillWidth(1.0f).Padding(
			FMargin(8, 0, 0, 0))[SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[MakeEmphasised(FText::FromString(KitName))] +
			SVerticalBox::Slot().AutoHeight()[CorvantisPanelStyle::MakeHintText(FText::FromString(StringField(Kit, TEXT("folder"))))]] +
		SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeMenuButton(
			SNew(STextBlock).Text(PickLocalizedText(TEXT("Change"), TEXT("Cambiar"))), FText::GetEmpty(), [this] { return BuildKitChooserMenu(); })]];

	// 2. Measures: both badges, or neither.
	const TSharedPtr<FJsonObject> Analysis = ObjectField(Kit, TEXT("analysis"));
	const TSharedRef<SHorizontalBox> Measures = SNew(SHorizontalBox);
	if (NumberField(Analysis, TEXT("storey_cm")) > 0.0)
	{
		Measures->AddSlot().AutoWidth()[CorvantisPanelStyle::MakePill(
			FText::Format(PickLocalizedText(TEXT("Storey {0} cm"), TEXT("Piso {0} cm")), WholeNumber(NumberField(Analysis, TEXT("storey_cm")))),
			EPanelTone::Neutral,
			FText::GetEmpty())];
		Measures->AddSlot().AutoWidth().Padding(FMargin(6, 0, 0, 0))[CorvantisPanelStyle::MakePill(
			FText::Format(PickLocalizedText(TEXT("Module {0} cm"), TEXT("M\u00f3dulo {0} cm")), WholeNumber(NumberField(Analysis, TEXT("module_cm")))),
			EPanelTone::Neutral,
			FText::GetEmpty())];
	}
	KitBody->AddSlot().AutoHeight().Padding(Indent)[Measures];

	// 3. Purposes.
	const TSharedRef<SWrapBox> Purposes = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(6, 4));
	Purposes->AddSlot().VAlign(VAlign_Center)[CorvantisPanelStyle::MakeHintText(PickLocalizedText(TEXT("Made for"), TEXT("Sirve para")))];
	for (const TSharedPtr<FJsonValue>& Entry : ArrayField(Kit, TEXT("purposes")))
	{
		const FString Id = StringField(AsObject(Entry), TEXT("id"));
		Purposes->AddSlot()[CorvantisPanelStyle::MakePill(GetPurposeLabel(Id),
			Id.Equals(Purpose, ESearchCase::IgnoreCase) ? EPanelTone::Accent : EPanelTone::Neutral,
			FText::FromString(StringField(AsObject(Entry), TEXT("why"))))];
	}
	if (KitPurposes.Num() == 0)
	{
		Purposes->AddSlot()[CorvantisPanelStyle::MakePill(
			PickLocalizedText(TEXT("not clear yet"), TEXT("a\u00fan no est\u00e1 claro")), EPanelTone::Warn, FText::GetEmpty())];
	}
	KitBody->AddSlot().AutoHeight().Padding(Indent)[Purposes];

	// 4. Layers.
	if (const TSharedPtr<FJsonObject> Layers = ObjectField(Kit, TEXT("layers")))
	{
		KitBody->AddSlot().AutoHeight().Padding(FMargin(0,
			12,
			0,
			4))[MakeEmphasised(FText::Format(PickLocalizedText(TEXT("What the {0} gets from it"), TEXT("Lo que toma para {0}")), GetPurposePhrase(Purpose)))];
		const TSharedRef<SWrapBox> Tiles = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(6, 6));
		for (const auto& Layer : Layers->Values)
		{
			const TSharedPtr<FJsonObject> Entry = AsObject(Layer.Value);
			const bool bKit = StringField(Entry, TEXT("uses")).Equals(TEXT("kit"), ESearchCase::IgnoreCase);
			const FText Count = bKit ? WholeNumber(NumberField(Entry, TEXT("pieces"))) : FText::FromString(TEXT("Epic"));
			const FText ToolTip = bKit
				? PickLocalizedText(TEXT("Pieces of your kit for this layer."), TEXT("Piezas de tu kit para esta capa."))
				: FText::Format(PickLocalizedText(TEXT("Epic's pieces: the kit has no {0}."), TEXT("Piezas de Epic: el kit no tiene {0}.")),
					  FText::FromString(StringField(Entry, TEXT("missing_role"))));
			Tiles->AddSlot()[CorvantisPanelStyle::MakeStatTile(CorvantisPanelStyle::GetLayerIcon(Layer.Key),
				Count,
				CorvantisPanelStyle::GetLayerLabel(Layer.Key),
				bKit ? EPanelTone::Good : EPanelTone::Neutral,
				ToolTip)];
		}
		KitBody->AddSlot().AutoHeight()[Tiles];
	}

	// 5. Placement card.
	KitBody->AddSlot().AutoHeight().Padding(FMargin(0, 12, 0, 0))[BuildPlacementCard(StringField(Kit, TEXT("placement_status")))];

	// 6. Review.
	const TArray<TSharedPtr<FJsonValue>> Review = ArrayField(Kit, TEXT("review"));
	if (Review.Num() > 0)
	{
		KitBody->AddSlot().AutoHeight().Padding(FMargin(0, 8, 0, 0))[CorvantisPanelStyle::MakeExpandableSection(
			FText::Format(PickLocalizedText(TEXT("To review ({0})"), TEXT("Revisar ({0})")), FText::AsNumber(Review.Num())),
			true,
			BuildReviewBlock(KitName, Review))];
	}

	// 7. Details.
	const FString UnitsWarning = StringField(Kit, TEXT("units_warning"));
	const TSharedRef<SVerticalBox> Details = SNew(SVerticalBox);
	for (const TSharedPtr<FJsonValue>& Line : ArrayField(Analysis, TEXT("summary")))
	{
		FString Text;
		if (Line.IsValid() && Line->TryGetString(Text))
		{
			Details->AddSlot().AutoHeight()[CorvantisPanelStyle::MakeHintText(FText::FromString(Text))];
		}
	}
	if (Kit->HasField(TEXT("units_warning")))
	{
		Details->AddSlot().AutoHeight().Padding(
			FMargin(0, 4, 0, 0))[SNew(STextBlock).AutoWrapText(true).ColorAndOpacity(FStyleColors::Warning).Text(FText::FromString(UnitsWarning))];
	}
	KitBody->AddSlot().AutoHeight().Padding(FMargin(
		0, 8, 0, 0))[CorvantisPanelStyle::MakeExpandableSection(PickLocalizedText(TEXT("Details"), TEXT("Detalles")), !UnitsWarning.IsEmpty(), Details)];
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildPlacementCard(const FString& Status)
{
	using namespace CityPanelKit;
	int32 Rules = 0;
	const EKitPlacementKind Kind = ParsePlacementStatus(Status, Rules);
	const bool bLearned = Kind == EKitPlacementKind::Learned;
	FText Badge, Text;
	switch (Kind)
	{
		case EKitPlacementKind::Learned:
			Badge = PickLocalizedText(TEXT("Learned"), TEXT("Aprendido"));
			Text = FText::Format(
				PickLocalizedText(TEXT("Learned from the kit's own examples: {0} rules."), TEXT("Aprendido de los ejemplos del kit: {0} reglas.")),
				FText::AsNumber(Rules));
			break;
		case EKitPlacementKind::Proposed:
			Badge = PickLocalizedText(TEXT("Proposed"), TEXT("Propuesto"));
			Text = FText::Format(PickLocalizedText(TEXT("The kit has no example: {0} rules proposed, check them on the sample."),
									 TEXT("El kit no trae ejemplos: {0} reglas propuestas, rev\u00edsalas en la muestra.")),
				FText::AsNumber(Rules));
			break;
		default:
			Badge = PickLocalizedText(TEXT("Pending"), TEXT("Pendiente"));
			Text = PickLocalizedText(TEXT("Not learned yet: the kit's levels and Blueprints can show where balconies, doors and lamps go."),
				TEXT("A\u00fan no aprendido: los niveles y blueprints del kit pueden mostrar d\u00f3nde van balcones, puertas y postes."));
			break;
	}
	const TSharedRef<SWrapBox> Buttons = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(6, 6));
	Buttons
		->AddSlot()[SNew(SButton)
						.ButtonStyle(&FAppStyle::Get(), "PrimaryButton")
						.ToolTipText(PickLocalizedText(TEXT("Reads the kit's own levels and Blueprints and learns what goes with each piece, and how often."),
							TEXT("Lee los niveles y blueprints del kit y aprende qu\u00e9 va con cada pieza, y qu\u00e9 tan seguido.")))
						.OnClicked_Lambda(
							[this] { return OnKitActionClicked(EKitAction::LearnFromExamples); })[CorvantisPanelStyle::MakeIconTextRow("Icons.Refresh",
							bLearned ? PickLocalizedText(TEXT("Learn again"), TEXT("Volver a aprender"))
									 : PickLocalizedText(TEXT("Learn from the kit"), TEXT("Aprender del kit")))]];
	Buttons->AddSlot()[MakeMenuButton(CorvantisPanelStyle::MakeIconTextRow("Icons.Edit", PickLocalizedText(TEXT("Teach the kit"), TEXT("Ense\u00f1ar al kit"))),
		PickLocalizedText(TEXT("Show the kit where pieces go yourself: with a selection, a sample you fix, or one of your levels."),
			TEXT("Ens\u00e9\u00f1ale t\u00fa al kit d\u00f3nde va cada pieza: con una selecci\u00f3n, una muestra que corriges o uno de tus niveles.")),
		[this] { return BuildTeachSection(); })];
	return CorvantisPanelStyle::MakeRecessedCard(SNew(SVerticalBox) +
			SVerticalBox::Slot().AutoHeight()[SNew(SHorizontalBox) +
				SHorizontalBox::Slot().FillWidth(1.0f).VAlign(
					VAlign_Center)[MakeEmphasised(PickLocalizedText(TEXT("Where each piece goes"), TEXT("D\u00f3nde va cada pieza")))] +
				SHorizontalBox::Slot()
					.AutoWidth()[CorvantisPanelStyle::MakePill(Badge, bLearned ? EPanelTone::Good : EPanelTone::Warn, FText::FromString(Status))]] +
			SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 4, 0, 0))[CorvantisPanelStyle::MakeHintText(Text)] +
			SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 8, 0, 0))[Buttons],
		FMargin(10));
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildKitChooserMenu()
{
	FMenuBuilder Menu(true, nullptr);
	Menu.AddMenuEntry(PickLocalizedText(TEXT("Use selected folder"), TEXT("Usar carpeta seleccionada")),
		PickLocalizedText(TEXT("The folder selected in the Content Browser becomes the city's kit."),
			TEXT("La carpeta seleccionada en el Content Browser pasa a ser el kit de la ciudad.")),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.FolderOpen"),
		FUIAction(FExecuteAction::CreateLambda([this] { UseSelectedFolderAsKit(); })));
	Menu.BeginSection(TEXT("Saved"), PickLocalizedText(TEXT("Saved kits"), TEXT("Kits guardados")));
	const TArray<FString> Profiles = ListKitProfiles();
	for (const FString& Name : Profiles)
	{
		Menu.AddMenuEntry(FText::FromString(Name),
			FText::GetEmpty(),
			FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda(
				[Name]
				{
					FString Error;
					if (!SetKitFromProfile(Name, Error))
					{
						ShowEditorNotification(FText::FromString(Error), false);
					}
				})));
	}
	if (Profiles.Num() == 0)
	{
		Menu.AddMenuEntry(PickLocalizedText(TEXT("No saved kits yet"), TEXT("A\u00fan no hay kits guardados")),
			FText::GetEmpty(),
			FSlateIcon(),
			FUIAction(FExecuteAction(), FCanExecuteAction::CreateLambda([] { return false; })));
	}
	Menu.EndSection();
	if (bKitDone)
	{
		Menu.AddMenuSeparator();
		Menu.AddMenuEntry(PickLocalizedText(TEXT("No kit (Epic's pieces)"), TEXT("Sin kit (piezas de Epic)")),
			FText::GetEmpty(),
			FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda(
				[]
				{
					// The panel re-reads the set-up either way: a choice that was not saved must say so.
					if (!ForgetCityKit())
					{
						ShowEditorNotification(
							PickLocalizedText(TEXT("Could not save Norwenthal/CitySetup.json."), TEXT("No se pudo guardar Norwenthal/CitySetup.json.")), false);
					}
				})));
	}
	return Menu.MakeWidget();
}

FReply SCorvantisCityPanel::UseSelectedFolderAsKit()
{
	UseSelectedContentBrowserFoldersAsKit();
	return FReply::Handled();
}

FReply SCorvantisCityPanel::OnKitActionClicked(EKitAction Action)
{
	bool bOk = false;
	const FText Text = RunKitAction(Action, bOk);
	ShowEditorNotification(Text, bOk);
	ScheduleRefresh(true);
	return FReply::Handled();
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildTeachSection()
{
	FMenuBuilder Menu(true, nullptr);
	Menu.BeginSection(TEXT("Teach"), PickLocalizedText(TEXT("Show it yourself"), TEXT("Ens\u00e9\u00f1ale t\u00fa")));
	AddTeachMenuEntry(Menu,
		EKitAction::LearnFromSelection,
		"Icons.Check",
		PickLocalizedText(TEXT("Learn from selection"), TEXT("Aprender de la selecci\u00f3n")),
		PickLocalizedText(TEXT("Place a few pieces the way they go (a window with its balcony), select them, then this."),
			TEXT("Coloca unas piezas como deben ir (una ventana con su balc\u00f3n), selecci\u00f3nalas y luego esto.")));
	AddTeachMenuEntry(Menu,
		EKitAction::MarkLevelAsExample,
		"Icons.Visible",
		PickLocalizedText(TEXT("This level is an example"), TEXT("Este nivel es ejemplo")),
		PickLocalizedText(TEXT("The open level is always read when the kit learns."), TEXT("El nivel abierto se lee siempre que el kit aprende.")));
	Menu.EndSection();
	Menu.BeginSection(TEXT("Sample"), PickLocalizedText(TEXT("Kit sample"), TEXT("Muestra del kit")));
	AddTeachMenuEntry(Menu,
		EKitAction::BuildSample,
		"Icons.Plus",
		PickLocalizedText(TEXT("Build sample"), TEXT("Armar muestra")),
		PickLocalizedText(TEXT("A small building and sidewalk with the kit's rules, in front of the camera."),
			TEXT("Un edificio y una banqueta peque\u00f1os con las reglas del kit, frente a la c\u00e1mara.")));
	AddTeachMenuEntry(Menu,
		EKitAction::LearnFromSample,
		"Icons.Refresh",
		PickLocalizedText(TEXT("Learn from sample"), TEXT("Aprender de la muestra")),
		PickLocalizedText(TEXT("After fixing the sample by hand: the kit learns it as you left it."),
			TEXT("Despu\u00e9s de corregir la muestra a mano: el kit la aprende como la dejaste.")));
	AddTeachMenuEntry(Menu,
		EKitAction::RemoveSample,
		"Icons.Delete",
		PickLocalizedText(TEXT("Remove sample"), TEXT("Quitar muestra")),
		PickLocalizedText(TEXT("Removes the sample from the level (one undo step)."), TEXT("Quita la muestra del nivel (un paso de deshacer).")));
	Menu.EndSection();
	return Menu.MakeWidget();
}

void SCorvantisCityPanel::AddTeachMenuEntry(FMenuBuilder& Menu, EKitAction Action, FName Icon, const FText& Label, const FText& ToolTip)
{
	Menu.AddMenuEntry(Label,
		ToolTip,
		FSlateIcon(FAppStyle::GetAppStyleSetName(), Icon),
		FUIAction(FExecuteAction::CreateLambda([this, Action] { OnTeachMenuEntryChosen(Action); })));
}

void SCorvantisCityPanel::OnTeachMenuEntryChosen(EKitAction Action)
{
	OnKitActionClicked(Action);
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildReviewBlock(const FString& KitName, const TArray<TSharedPtr<FJsonValue>>& Review)
{
	const TSharedRef<SVerticalBox> Block = SNew(SVerticalBox);
	Block->AddSlot().AutoHeight()[CorvantisPanelStyle::MakeHintText(
		PickLocalizedText(TEXT("The analyzer is not sure about these. Accept its guess, pick another role, or ask your AI to review the kit."),
			TEXT("El analizador no est\u00e1 seguro de estas. Acepta su suposici\u00f3n, elige otro rol o pide a tu IA que revise el kit.")))];
	for (int32 Index = 0; Index < Review.Num() && Index < CityPanelKit::MaxReviewRows; ++Index)
	{
		Block->AddSlot().AutoHeight().Padding(FMargin(0, 4, 0, 0))[MakeReviewRow(KitName, CityPanelKit::AsObject(Review[Index]))];
	}
	return Block;
}

TSharedRef<SWidget> SCorvantisCityPanel::MakeReviewRow(const FString& KitName, const TSharedPtr<FJsonObject>& Entry)
{
	using namespace CityPanelKit;
	const FString Family = StringField(Entry, TEXT("family"));
	const FString Guess = StringField(Entry, TEXT("guess"));
	TArray<FString> Names;
	for (const TSharedPtr<FJsonValue>& Name : ArrayField(Entry, TEXT("names")))
	{
		FString Text;
		if (Name.IsValid() && Name->TryGetString(Text))
		{
			Names.Add(Text);
		}
	}
	const FText ToolTip = FText::FromString(Family + TEXT("\n") + FString::Join(Names, TEXT(", ")) + TEXT("\n") + StringField(Entry, TEXT("why")));

	TSharedRef<SWidget> Picture = SNew(SImage).Image(FAppStyle::GetBrush("ClassIcon.StaticMesh"));
	const FString FirstMesh = StringField(Entry, TEXT("first_mesh"));
	// Only a full object path is looked up: the engine's path parser complains about a bare name.
	if (FirstMesh.StartsWith(TEXT("/")))
	{
		const IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		const FAssetData Asset = Registry.GetAssetByObjectPath(FSoftObjectPath(FirstMesh));
		if (!Asset.PackageName.IsNone() && !Asset.AssetName.IsNone())
		{
			const TSharedRef<FAssetThumbnail> Thumbnail = MakeShared<FAssetThumbnail>(Asset, uint32(ThumbnailSize), uint32(ThumbnailSize), ThumbnailPool);
			Thumbnails.Add(Thumbnail);
			Picture = Thumbnail->MakeThumbnailWidget();
		}
	}
	return SNew(SBorder)
		.BorderImage(CorvantisPanelStyle::GetRowBrush())
		.BorderBackgroundColor(FStyleColors::Panel)
		.Padding(FMargin(6))
		.ToolTipText(ToolTip)
			[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(SBox).WidthOverride(ThumbnailSize).HeightOverride(ThumbnailSize)[Picture]] +
				SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center).Padding(FMargin(8, 0))[SNew(SVerticalBox) +
					SVerticalBox::Slot().AutoHeight()[CorvantisPanelStyle::MakeWrappedText(FText::FromString(GetReviewShortName(Family)))] +
					SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 2, 0, 0))[SNew(SHorizontalBox) +
						SHorizontalBox::Slot().AutoWidth()[CorvantisPanelStyle::MakePill(FText::FromString(Guess), EPanelTone::Accent, FText::GetEmpty())] +
						SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(6, 0, 0, 0))[CorvantisPanelStyle::MakeHintText(
							FText::FromString(StringField(Entry, TEXT("size_cm")) + TEXT(" cm")))]]] +
				SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(SButton)
						.Text(PickLocalizedText(TEXT("Accept"), TEXT("Aceptar")))
						.OnClicked_Lambda(
							[KitName, Family, Guess]
							{
								ApplyReviewedRole(KitName, Family, Guess);
								return FReply::Handled();
							})] +
				SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(4, 0, 0, 0))[SNew(SComboButton)
						.OnGetMenuContent_Lambda([KitName, Family] { return BuildRoleChoiceMenu(KitName, Family); })
						.ButtonContent()[SNew(STextBlock).Text(PickLocalizedText(TEXT("Change"), TEXT("Cambiar")))]]];
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildRoleChoiceMenu(const FString& KitName, const FString& Family)
{
	FMenuBuilder Menu(true, nullptr);
	for (const FReviewRoleChoice& Choice : GetReviewRoleChoices())
	{
		const FString Role = Choice.Role;
		Menu.AddMenuEntry(PickLocalizedText(Choice.English, Choice.Spanish),
			FText::GetEmpty(),
			FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda([KitName, Family, Role] { ApplyReviewedRole(KitName, Family, Role); })));
	}
	return Menu.MakeWidget();
}
