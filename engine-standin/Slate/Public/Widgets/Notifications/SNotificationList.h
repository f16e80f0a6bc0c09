#pragma once

#include "Widgets/SCompoundWidget.h"

#ifndef SLATE_API
#define SLATE_API DLLEXPORT
#endif

// How a notification is set up before it is shown; the durations are the engine's defaults, in seconds.
struct FNotificationInfo
{
	FNotificationInfo(const FText& InText) : Text(InText) {}

	FText Text;
	FText SubText;
	float FadeInDuration = 0.5f;
	float FadeOutDuration = 2.0f;
	float ExpireDuration = 1.0f;
	bool bFireAndForget = true;
	bool bUseThrobber = true;
	bool bUseSuccessFailIcons = true;
	bool bUseLargeFont = true;
};

// A shown notification. The stand-in keeps what it was shown with and its completion state.
class SLATE_API SNotificationItem : public SCompoundWidget
{
public:
	enum ECompletionState
	{
		CS_None,
		CS_Pending,
		CS_Success,
		CS_Fail,
	};

	explicit SNotificationItem(const FNotificationInfo& InInfo) : Info(InInfo) {}
	void SetText(const FText& InText) { Info.Text = InText; }
	void SetCompletionState(ECompletionState InState) { CompletionState = InState; }
	ECompletionState GetCompletionState() const { return CompletionState; }
	void ExpireAndFadeout() { bExpired = true; }

	const FNotificationInfo& StandInGetInfo() const { return Info; }
	bool StandInIsExpired() const { return bExpired; }

private:
	FNotificationInfo Info;
	ECompletionState CompletionState = CS_None;
	bool bExpired = false;
};
