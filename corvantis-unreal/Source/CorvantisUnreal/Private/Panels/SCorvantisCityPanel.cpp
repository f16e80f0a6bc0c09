#include "Panels/SCorvantisCityPanel.h"

#include "Components/SplineComponent.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "Framework/Application/SlateApplication.h"
#include "GameFramework/Actor.h"
#include "Panels/CorvantisKitSectionActions.h"
#include "Panels/CorvantisPanelStyle.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/City/CorvantisCitySummary.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Images/SThrobber.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace CityPanelFrame
{
// Events that come in bursts (a drag, an undo of many actors) are merged into one refresh this late.
constexpr double RefreshDelay = 0.3;
// While a city generates the panel follows it at this pace.
constexpr double GeneratingRefreshInterval = 1.0;

TSharedPtr<FJsonObject> ObjectField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	const TSharedPtr<FJsonObject>* Found = nullptr;
	return Object.IsValid() && Object->TryGetObjectField(Key, Found) && Found ? *Found : nullptr;
}

FString StringField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	FString Value;
	if (Object.IsValid())
	{
		Object->TryGetStringField(Key, Value);
	}
	return Value;
}

int32 CountField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	double Value = 0.0;
	return Object.IsValid() && Object->TryGetNumberField(Key, Value) ? FMath::RoundToInt(Value) : 0;
}
} // namespace CityPanelFrame

void SCorvantisCityPanel::Construct(const FArguments& InArgs)
{
	SAssignNew(KitBody, SVerticalBox);
	SAssignNew(WhereBody, SVerticalBox);
	SAssignNew(WhatBody, SVerticalBox);

	const TSharedRef<SWidget> KitStep = BuildStepSection(1,
		TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateLambda([this] { return KitTitle; })),
		TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateLambda([this] { return bKitDone; })),
		&bKitExpanded,
		KitBody.ToSharedRef(),
		KitArea);
	const TSharedRef<SWidget> WhereStep = BuildStepSection(2,
		TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateLambda([this] { return WhereTitle; })),
		TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateLambda([this] { return bWhereDone; })),
		&bWhereExpanded,
		WhereBody.ToSharedRef(),
		WhereArea);
	const TSharedRef<SWidget> WhatStep = BuildStepSection(3,
		TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateLambda([this] { return WhatTitle; })),
		TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateLambda([this] { return bCityBuilt && !bGenerating; })),
		&bWhatExpanded,
		WhatBody.ToSharedRef(),
		WhatArea);

	ChildSlot[SNew(SVerticalBox) +
		SVerticalBox::Slot().FillHeight(1.0f)[SNew(SScrollBox) + SScrollBox::Slot().Padding(FMargin(0, 0, 0, 8))[KitStep] +
			SScrollBox::Slot().Padding(FMargin(0, 0, 0, 8))[WhereStep] + SScrollBox::Slot().Padding(FMargin(0, 0, 0, 8))[WhatStep]] +
		SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 10, 0, 0))[SNew(SHorizontalBox) +
			SHorizontalBox::Slot().FillWidth(
				1.0f)[SNew(SButton)
						  .ButtonStyle(&FAppStyle::Get(), "PrimaryButton")
						  .HAlign(HAlign_Center)
						  .ContentPadding(FMargin(12, 6))
						  .IsEnabled_Lambda([this] { return CanBuild(); })
						  .OnClicked_Lambda([this] { return OnBuildClicked(); })
							  [SNew(STextBlock).TextStyle(&FAppStyle::Get(), "NormalText.Important").Text_Lambda([this] { return GetBuildLabel(); })]] +
			SHorizontalBox::Slot()
				.AutoWidth()
				.Padding(FMargin(10, 0, 0, 0))
				.VAlign(VAlign_Center)
					[SNew(SCircularThrobber).Radius(10.0f).Visibility_Lambda([this] { return bGenerating ? EVisibility::Visible : EVisibility::Collapsed; })]] +
		SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 6, 0, 0))[SNew(STextBlock)
																		   .AutoWrapText(true)
																		   .Text_Lambda([this] { return ResultText; })
																		   .ColorAndOpacity_Lambda([this] { return GetResultColor(); })
																		   .Visibility_Lambda([this] { return GetResultVisibility(); })]];

	if (GEngine)
	{
		GEngine->OnLevelActorAdded().AddRaw(this, &SCorvantisCityPanel::OnLevelActorsChanged);
		GEngine->OnLevelActorDeleted().AddRaw(this, &SCorvantisCityPanel::OnLevelActorsChanged);
	}
	FCoreUObjectDelegates::OnObjectPropertyChanged.AddRaw(this, &SCorvantisCityPanel::OnObjectModified);
	FEditorDelegates::MapChange.AddRaw(this, &SCorvantisCityPanel::OnMapChanged);
	FEditorDelegates::PostUndoRedo.AddRaw(this, &SCorvantisCityPanel::OnUndoRedo);
	OnCitySetupChanged().AddRaw(this, &SCorvantisCityPanel::OnSetupChanged);

	Refresh();
}

SCorvantisCityPanel::~SCorvantisCityPanel()
{
	if (GEngine)
	{
		GEngine->OnLevelActorAdded().RemoveAll(this);
		GEngine->OnLevelActorDeleted().RemoveAll(this);
	}
	FCoreUObjectDelegates::OnObjectPropertyChanged.RemoveAll(this);
	FEditorDelegates::MapChange.RemoveAll(this);
	FEditorDelegates::PostUndoRedo.RemoveAll(this);
	OnCitySetupChanged().RemoveAll(this);
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildStepSection(int32 Number, const TAttribute<FText>& Title, const TAttribute<bool>& Done, bool* ExpandedFlag,
	const TSharedRef<SVerticalBox>& Body, TSharedPtr<SExpandableArea>& OutArea)
{
	// clang-format off
	return SAssignNew(OutArea, SExpandableArea)
		.BorderImage(CorvantisPanelStyle::GetCardBrush())
		.BorderBackgroundColor(FStyleColors::Panel)
		.BodyBorderImage(FAppStyle::GetBrush("NoBorder"))
		.BodyBorderBackgroundColor(FLinearColor::Transparent)
		.InitiallyCollapsed(!*ExpandedFlag)
		.OnAreaExpansionChanged_Lambda([ExpandedFlag](bool bExpanded) { *ExpandedFlag = bExpanded; })
		.HeaderPadding(FMargin(10, 8))
		.Padding(FMargin(14, 2, 14, 14))
		.HeaderContent()
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			.Padding(FMargin(0, 0, 10, 0))
			[
				SNew(SBorder)
				.BorderImage(CorvantisPanelStyle::GetPillBrush())
				.Padding(FMargin(8, 1))
				.BorderBackgroundColor_Lambda([Done] { return CorvantisPanelStyle::GetToneColor(Done.Get() ? CorvantisPanelStyle::EPanelTone::Good : CorvantisPanelStyle::EPanelTone::Accent); })
				[
					SNew(STextBlock)
					.TextStyle(&FAppStyle::Get(), "NormalText.Important")
					.Text(FText::AsNumber(Number))
				]
			]
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.TextStyle(&FAppStyle::Get(), "NormalText.Important")
				.Text(Title)
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			[
				SNew(SImage)
				.Image(FAppStyle::GetBrush("Icons.SuccessWithColor"))
				.Visibility_Lambda([Done] { return Done.Get() ? EVisibility::Visible : EVisibility::Collapsed; })
			]
		]
		.BodyContent()
		[
			Body
		];
	// clang-format on
}

TSharedRef<SWidget> SCorvantisCityPanel::BuildChoiceTile(FName Icon, const FText& Title, const FText& Description, bool bSelected, TFunction<void()> OnClick)
{
	// clang-format off
	return SNew(SButton)
		.ButtonStyle(&FAppStyle::Get(), "SimpleButton")
		.ContentPadding(FMargin(0))
		.OnClicked_Lambda([OnClick]
		{
			OnClick();
			return FReply::Handled();
		})
		[
			SNew(SBorder)
			.BorderImage(CorvantisPanelStyle::GetCardBrush())
			.BorderBackgroundColor(CorvantisPanelStyle::GetToneColor(bSelected ? CorvantisPanelStyle::EPanelTone::Accent : CorvantisPanelStyle::EPanelTone::Neutral))
			.Padding(FMargin(12, 10))
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot()
				.AutoHeight()
				[
					SNew(SHorizontalBox)
					+ SHorizontalBox::Slot()
					.AutoWidth()
					.VAlign(VAlign_Center)
					.Padding(FMargin(0, 0, 8, 0))
					[
						CorvantisPanelStyle::MakeIcon(Icon, FSlateColor::UseForeground())
					]
					+ SHorizontalBox::Slot()
					.FillWidth(1.0f)
					.VAlign(VAlign_Center)
					[
						CorvantisPanelStyle::MakeSectionLabel(Title)
					]
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(FMargin(0, 4, 0, 0))
				[
					CorvantisPanelStyle::MakeHintText(Description)
				]
			]
		];
	// clang-format on
}

double SCorvantisCityPanel::Now() const
{
	return FSlateApplication::Get().GetCurrentTime();
}

void SCorvantisCityPanel::ScheduleRefresh(bool bKit)
{
	bKitChanged = bKitChanged || bKit;
	bRefreshPending = true;
	NextRefreshTime = Now() + CityPanelFrame::RefreshDelay;
}

void SCorvantisCityPanel::ApplyExpandedFlags()
{
	const TPair<TSharedPtr<SExpandableArea>, bool> Areas[] = {{KitArea, bKitExpanded}, {WhereArea, bWhereExpanded}, {WhatArea, bWhatExpanded}};
	for (const TPair<TSharedPtr<SExpandableArea>, bool>& Area : Areas)
	{
		if (Area.Key.IsValid() && Area.Key->IsExpanded() != Area.Value)
		{
			Area.Key->SetExpanded(Area.Value);
		}
	}
}

void SCorvantisCityPanel::Refresh()
{
	bRefreshPending = false;
	if (bKitChanged)
	{
		bKitChanged = false;
		KitSummary = GetKitSectionServices().ReadKitSummary();
		BuildKitSection();
	}
	Summary = BuildCitySummary(false);
	BuildWhereSection();
	BuildWhatSection();
	ApplyExpandedFlags();
}

void SCorvantisCityPanel::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	SCompoundWidget::Tick(AllottedGeometry, InCurrentTime, InDeltaTime);
	if (!bRefreshPending || InCurrentTime < NextRefreshTime)
	{
		return;
	}
	Refresh();
	if (bGenerating)
	{
		bRefreshPending = true;
		NextRefreshTime = InCurrentTime + CityPanelFrame::GeneratingRefreshInterval;
	}
	else if (!PendingJobId.IsEmpty())
	{
		const FString Label = PendingJobId;
		PollCityJob(Label);
		PendingJobId.Empty();
		BuildWhatSection();
	}
}

void SCorvantisCityPanel::PollCityJob(const FString& Label)
{
	using namespace CityPanelFrame;
	TSharedPtr<FJsonObject> StatusArgs = MakeShared<FJsonObject>();
	StatusArgs->SetStringField(TEXT("job_id"), Label);
	const FCorvantisToolResult Status = GetBuiltInTools().Run(TEXT("pcg_job_status"), StatusArgs);
	const TSharedPtr<FJsonObject> Job = Status.ToJson();

	OutputLabel = Label;
	LayerCounts = ObjectField(Job, TEXT("kit_instances_by_layer"));
	StretchedCount = 0;
	ShrunkCount = 0;
	TArray<FString> Warnings;
	const FString Diagnosis = StringField(Job, TEXT("diagnosis"));
	if (!Diagnosis.IsEmpty())
	{
		Warnings.Add(Diagnosis);
	}

	TSharedPtr<FJsonObject> ListArgs = MakeShared<FJsonObject>();
	ListArgs->SetBoolField(TEXT("params"), false);
	const FCorvantisToolResult Listed = GetBuiltInTools().Run(TEXT("list_pcg_volumes"), ListArgs);
	const TArray<TSharedPtr<FJsonValue>>* Volumes = nullptr;
	if (Listed.ToJson()->TryGetArrayField(TEXT("volumes"), Volumes) && Volumes)
	{
		for (const TSharedPtr<FJsonValue>& Value : *Volumes)
		{
			const TSharedPtr<FJsonObject> Volume = Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
			const TSharedPtr<FJsonObject> Generated = ObjectField(Volume, TEXT("generated"));
			if (!Generated.IsValid() || !StringField(Volume, TEXT("label")).Equals(Label, ESearchCase::IgnoreCase))
			{
				continue;
			}
			ShrunkCount = CountField(Generated, TEXT("shrunk_meshes"));
			StretchedCount = CountField(Generated, TEXT("distorted_meshes"));
			if (ShrunkCount > 0)
			{
				Warnings.Add(FText::Format(
					PickLocalizedText(TEXT("{0} meshes smaller than their real size"), TEXT("{0} mallas m\u00e1s peque\u00f1as que su tama\u00f1o real")),
					FText::AsNumber(ShrunkCount))
								 .ToString());
			}
			if (StretchedCount > 0)
			{
				Warnings.Add(
					FText::Format(PickLocalizedText(TEXT("{0} meshes stretched"), TEXT("{0} mallas deformadas")), FText::AsNumber(StretchedCount)).ToString());
			}
			break;
		}
	}
	WarningText = Warnings.Num() > 0 ? FText::Format(PickLocalizedText(TEXT("{0}. Ask your AI to fix it (it reads the same report)."),
														 TEXT("{0}. Pide a tu IA que lo corrija (lee el mismo reporte).")),
										   FText::FromString(FString::Join(Warnings, TEXT(" \u00b7 "))))
									 : FText::GetEmpty();

	// A job that ended without output, or a poll the tools could not answer, is not "done".
	if (!Status.IsOk())
	{
		ResultText = FText::FromString(Status.GetMessage());
		bResultFailed = true;
	}
	else if (StringField(Job, TEXT("status")).Equals(TEXT("failed"), ESearchCase::IgnoreCase))
	{
		FString Reason = StringField(Job, TEXT("reason"));
		if (Reason.IsEmpty())
		{
			Reason = StringField(Job, TEXT("next"));
		}
		ResultText = FText::Format(PickLocalizedText(TEXT("Nothing came out: {0}"), TEXT("No sali\u00f3 nada: {0}")), FText::FromString(Reason));
		bResultFailed = true;
	}
	else
	{
		ResultText = WarningText.IsEmpty() ? PickLocalizedText(TEXT("Done."), TEXT("Lista."))
										   : PickLocalizedText(TEXT("Done, with warnings."), TEXT("Lista, con avisos."));
		bResultFailed = false;
	}
}

FSlateColor SCorvantisCityPanel::GetResultColor() const
{
	return bResultFailed ? FSlateColor(FStyleColors::Error) : FSlateColor::UseSubduedForeground();
}

EVisibility SCorvantisCityPanel::GetResultVisibility() const
{
	return bGenerating || ResultText.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible;
}

void SCorvantisCityPanel::OnLevelActorsChanged(AActor* Actor)
{
	bRefreshPending = true;
	NextRefreshTime = Now() + CityPanelFrame::RefreshDelay;
}

void SCorvantisCityPanel::OnObjectModified(UObject* Object, FPropertyChangedEvent& Event)
{
	if (Object && (Cast<AActor>(Object) || Cast<USplineComponent>(Object)))
	{
		bRefreshPending = true;
		NextRefreshTime = Now() + CityPanelFrame::RefreshDelay;
	}
}

void SCorvantisCityPanel::OnMapChanged(uint32 MapChangeFlags)
{
	LayerCounts.Reset();
	OutputLabel.Empty();
	WarningText = FText::GetEmpty();
	bRefreshPending = true;
	bKitChanged = true;
	NextRefreshTime = Now() + CityPanelFrame::RefreshDelay;
}

void SCorvantisCityPanel::OnUndoRedo()
{
	ScheduleRefresh(false);
}

void SCorvantisCityPanel::OnSetupChanged()
{
	ScheduleRefresh(true);
}

void SelectAndFocusActor(TWeakObjectPtr<AActor> Actor)
{
	AActor* Target = Actor.Get();
	if (!Target || !GEditor)
	{
		return;
	}
	GEditor->SelectNone(false, true);
	GEditor->SelectActor(Target, true, true);
	GEditor->MoveViewportCamerasToActor(*Target, false);
}

void SelectAndFocusActorByLabel(const FString& Label)
{
	UWorld* World = GetEditorWorld();
	if (!World)
	{
		return;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		if (It->GetActorLabel().Equals(Label, ESearchCase::IgnoreCase))
		{
			SelectAndFocusActor(*It);
			return;
		}
	}
}
