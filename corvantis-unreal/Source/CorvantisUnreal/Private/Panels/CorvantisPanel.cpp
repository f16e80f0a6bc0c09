#include "Panels/CorvantisPanel.h"

#include "Panels/SCorvantisCityPanel.h"

#include "HAL/PlatformProcess.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Server/CorvantisMcpServer.h"
#include "Startup/CorvantisUnreal.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Input/SSegmentedControl.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/Layout/SWidgetSwitcher.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "CorvantisPanel"

void SCorvantisPanel::Construct(const FArguments& InArgs, TWeakPtr<FCorvantisMcpServer> InServer)
{
	Server = InServer;
	// Only the tab names follow the editor's language, asked at every construction.
	const bool bSpanish = IsEditorLanguageSpanish();
	const FText CityName = FText::FromString(bSpanish ? TEXT("Ciudad") : TEXT("City"));
	const FText ConnectionName = FText::FromString(bSpanish ? TEXT("Conexi\u00F3n") : TEXT("Connection"));

	ChildSlot[SNew(SBorder).Padding(12.0f)[SNew(SVerticalBox) +
		SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 10.0f)
			[SNew(SSegmentedControl<int32>).Value_Lambda([this]() { return ActiveTab; }).OnValueChanged_Lambda([this](int32 Value) { ActiveTab = Value; }) +
				SSegmentedControl<int32>::Slot(0).Text(CityName) + SSegmentedControl<int32>::Slot(1).Text(ConnectionName)] +
		SVerticalBox::Slot().FillHeight(1.0f)[SNew(SWidgetSwitcher).WidgetIndex_Lambda([this]() { return ActiveTab; }) +
			SWidgetSwitcher::Slot()[SNew(SCorvantisCityPanel)] + SWidgetSwitcher::Slot()[BuildConnectionPage()]]]];
}

TSharedRef<SWidget> SCorvantisPanel::BuildConnectionPage()
{
	return SNew(SVerticalBox) +
		SVerticalBox::Slot().AutoHeight()[SAssignNew(StatusText, STextBlock).AutoWrapText(true).Text(LOCTEXT("StatusIdle", "MCP stopped"))] +
		SVerticalBox::Slot().AutoHeight().Padding(0.0f, 10.0f, 0.0f, 8.0f)[SNew(SHorizontalBox) +
			SHorizontalBox::Slot().AutoWidth().Padding(
				0.0f, 0.0f, 8.0f, 0.0f)[SNew(SButton).Text(LOCTEXT("Start", "Start server")).OnClicked(this, &SCorvantisPanel::OnStartServerClicked)] +
			SHorizontalBox::Slot().AutoWidth().Padding(
				0.0f, 0.0f, 8.0f, 0.0f)[SNew(SButton).Text(LOCTEXT("Stop", "Stop")).OnClicked(this, &SCorvantisPanel::OnStopServerClicked)] +
			SHorizontalBox::Slot().AutoWidth()[SNew(SButton).Text(LOCTEXT("OpenApp", "Open Norwenthal")).OnClicked(this, &SCorvantisPanel::OnOpenAppClicked)]] +
		SVerticalBox::Slot().AutoHeight().Padding(0.0f,
			0.0f,
			0.0f,
			8.0f)[SNew(STextBlock)
					  .AutoWrapText(true)
					  .Text(LOCTEXT(
						  "Hint", "Connect Corvantis Desktop \u2192 Integrations \u2192 Unreal Engine. Disable Epic's Unreal MCP if it is using port 8001."))] +
		SVerticalBox::Slot().AutoHeight()[SNew(SSeparator)] +
		SVerticalBox::Slot().AutoHeight().Padding(0.0f, 8.0f, 0.0f, 4.0f)[SNew(STextBlock).Text(LOCTEXT("LogTitle", "Recent actions"))] +
		SVerticalBox::Slot().FillHeight(
			1.0f)[SNew(SBox).MinDesiredHeight(180.0f)[SAssignNew(LogBox, SMultiLineEditableTextBox).IsReadOnly(true).AutoWrapText(true)]];
}

void SCorvantisPanel::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	SCompoundWidget::Tick(AllottedGeometry, InCurrentTime, InDeltaTime);
	const TSharedPtr<FCorvantisMcpServer> Live = Server.Pin();
	if (!Live)
	{
		if (StatusText.IsValid())
			StatusText->SetText(LOCTEXT("StatusIdle", "MCP stopped"));
		return;
	}

	if (StatusText.IsValid())
	{
		// The port is an address, never written with digit grouping.
		if (Live->IsRunning())
			StatusText->SetText(FText::Format(
				LOCTEXT("StatusOn", "Listening  http://127.0.0.1:{0}/mcp"), FText::AsNumber(Live->GetPort(), &FNumberFormattingOptions::DefaultNoGrouping())));
		else if (!Live->GetLastError().IsEmpty())
			StatusText->SetText(FText::FromString(Live->GetLastError()));
		else
			StatusText->SetText(LOCTEXT("StatusIdle", "MCP stopped"));
	}

	// The box is set only when the log changed, letter case included, so the user's scroll and
	// selection survive the ticks in between.
	const FString Joined = FString::Join(Live->GetLogLines(), TEXT("\n"));
	if (LogBox.IsValid() && !Joined.Equals(LastLogText, ESearchCase::CaseSensitive))
	{
		LastLogText = Joined;
		LogBox->SetText(FText::FromString(Joined));
	}
}

FReply SCorvantisPanel::OnStartServerClicked()
{
	FCorvantisUnrealModule::Get().StartServer();
	return FReply::Handled();
}

FReply SCorvantisPanel::OnStopServerClicked()
{
	FCorvantisUnrealModule::Get().StopServer();
	return FReply::Handled();
}

FReply SCorvantisPanel::OnOpenAppClicked()
{
	FPlatformProcess::LaunchURL(TEXT("corvantis://"), nullptr, nullptr);
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
