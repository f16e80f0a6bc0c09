#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Input/Reply.h"
#include "Panels/CorvantisKitActions.h"
#include "Layout/Visibility.h"
#include "Styling/SlateColor.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Widgets/SCompoundWidget.h"

class AActor;
class FAssetThumbnail;
class FAssetThumbnailPool;
class FMenuBuilder;
class SExpandableArea;
class SVerticalBox;
class SWidget;
class UObject;
struct FPropertyChangedEvent;

// What the rows of the Where list share: the panel and the line kinds of the purpose the list was
// built for, so that a menu opened later offers what its row showed.
struct FSelectedLineKinds
{
	class SCorvantisCityPanel* Panel = nullptr;
	FString Purpose;
	TArray<ERoadKind> Kinds;
};

// The City page of the Corvantis tab: which kit, where, what to build, and the Build button with the
// follow-up of the city it started. Every section is rebuilt from the city summary at a refresh;
// editor events only schedule one, so a burst of them costs one rebuild.
// Readers of the tools' answers that every step of the panel uses: a missing or mistyped field reads as none.
namespace CityPanelFrame
{
TSharedPtr<FJsonObject> ObjectField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key);
FString StringField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key);
} // namespace CityPanelFrame

class SCorvantisCityPanel : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCorvantisCityPanel) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	~SCorvantisCityPanel();

	void Refresh();
	virtual void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;
	// Due 0.3 s from now on the UI clock; bKit also re-reads the kit part of the summary.
	void ScheduleRefresh(bool bKit);
	// Reads what the city labelled Label generated into "What came out" and the result line.
	void PollCityJob(const FString& Label);

private:
	// The frame.
	TSharedRef<SWidget> BuildStepSection(int32 Number, const TAttribute<FText>& Title, const TAttribute<bool>& Done, bool* ExpandedFlag,
		const TSharedRef<SVerticalBox>& Body, TSharedPtr<SExpandableArea>& OutArea);
	TSharedRef<SWidget> BuildChoiceTile(FName Icon, const FText& Title, const FText& Description, bool bSelected, TFunction<void()> OnClick);
	// A flag written by code rather than by the user's click reaches its area here.
	void ApplyExpandedFlags();
	double Now() const;
	void OnLevelActorsChanged(AActor* Actor);
	void OnObjectModified(UObject* Object, FPropertyChangedEvent& Event);
	void OnMapChanged(uint32 MapChangeFlags);
	void OnUndoRedo();
	void OnSetupChanged();
	FSlateColor GetResultColor() const;
	EVisibility GetResultVisibility() const;

	// Step 1, what the other steps read of it.
	void BuildKitSection();
	void BuildChooseKitCard(const FString& KitError);
	void BuildKitView(const FString& KitName, const TSharedPtr<FJsonObject>& Kit);
	TSharedRef<SWidget> BuildPlacementCard(const FString& Status);
	TSharedRef<SWidget> BuildKitChooserMenu();
	FReply UseSelectedFolderAsKit();
	FReply OnKitActionClicked(EKitAction Action);
	TSharedRef<SWidget> BuildTeachSection();
	void AddTeachMenuEntry(FMenuBuilder& Menu, EKitAction Action, FName Icon, const FText& Label, const FText& ToolTip);
	void OnTeachMenuEntryChosen(EKitAction Action);
	TSharedRef<SWidget> BuildReviewBlock(const FString& KitName, const TArray<TSharedPtr<FJsonValue>>& Review);
	TSharedRef<SWidget> MakeReviewRow(const FString& KitName, const TSharedPtr<FJsonObject>& Entry);
	static TSharedRef<SWidget> BuildRoleChoiceMenu(const FString& KitName, const FString& Family);

	// Step 3 and the Build button.
	void BuildWhatSection();
	FReply OnBuildClicked();
	bool CanBuild() const;
	FText GetBuildLabel() const;
	void OnPurposeChosen(FString Word);
	void OnStyleChosen(FString Word);
	void OnDensityChosen(int32 Value);
	void OnSizeChosen(int32 Value);
	TSharedRef<SWidget> MakeCityRow(const TSharedPtr<FJsonObject>& City);
	TSharedRef<SWidget> MakeLayerTiles() const;

	// Step 2.
	void BuildWhereSection();
	TSharedRef<SWidget> MakeDrawButton(ERoadKind Kind, const FText& Text, const FText& ToolTip);
	FReply CreateZoneSpline(ERoadKind Kind);
	TSharedRef<SWidget> MakeMarkKindButton(ERoadKind Kind, const FText& Text);
	FReply MarkSelectedSplines(ERoadKind Kind);
	EVisibility GetSelectionCardVisibility() const;
	FText GetSelectionCardText() const;
	TSharedRef<SWidget> MakeLineRow(const TSharedRef<FSelectedLineKinds>& Context, AActor* Actor, bool bMarked);
	static TSharedRef<SWidget> BuildLineKindMenu(const TSharedRef<FSelectedLineKinds>& Context, TWeakObjectPtr<AActor> Actor);
	static void MarkLineAs(TWeakObjectPtr<AActor> Actor, ERoadKind Kind);

	TSharedPtr<SVerticalBox> KitBody;
	// The review rows' thumbnails live until the Kit step is rebuilt; the pool draws them.
	TSharedPtr<FAssetThumbnailPool> ThumbnailPool;
	TArray<TSharedPtr<FAssetThumbnail>> Thumbnails;
	TSharedPtr<SVerticalBox> WhereBody;
	TSharedPtr<SVerticalBox> WhatBody;
	TSharedPtr<FJsonObject> KitSummary;
	TSharedPtr<FJsonObject> Summary;
	bool bRefreshPending = true;
	bool bKitChanged = true;
	double NextRefreshTime = 0.0;
	bool bKitExpanded = true;
	bool bWhereExpanded = false;
	bool bWhatExpanded = true;
	FText KitTitle;
	FText WhereTitle;
	FText WhatTitle;
	bool bKitDone = false;
	bool bWhereDone = false;
	bool bCityBuilt = false;
	bool bGenerating = false;
	int32 SizeChoice = 0;
	FString Purpose = GetDefaultKitPurpose().Word;
	int32 DensityChoice = 1;
	TArray<FString> KitPurposes;
	FText ResultText;
	bool bResultFailed = false;
	FString PendingJobId;
	FString OutputLabel;
	TSharedPtr<FJsonObject> LayerCounts;
	int32 StretchedCount = 0;
	int32 ShrunkCount = 0;
	FText WarningText;

	TSharedPtr<SExpandableArea> KitArea;
	TSharedPtr<SExpandableArea> WhereArea;
	TSharedPtr<SExpandableArea> WhatArea;
};

// Selects the actor alone and brings every level viewport to it; nothing when it is gone.
void SelectAndFocusActor(TWeakObjectPtr<AActor> Actor);
// The first actor of the editor world whose label matches, ignoring case.
void SelectAndFocusActorByLabel(const FString& Label);

// The purpose's name and the phrase "Build {0}" takes; a word none of the kit purposes is a city.
FText GetPurposeLabel(const FString& Purpose);
FText GetPurposePhrase(const FString& Purpose);
// The Where section's names and swatch colours of the road kinds.
FText GetRoadKindLabel(ERoadKind Kind, const FString& Purpose, bool bPlural);
FText GetZoneKindLabel(const FString& Purpose);
FSlateColor GetRoadKindColor(ERoadKind Kind);
