#include "Texts/CorvantisEditorTexts.h"

#include "Framework/Notifications/NotificationManager.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Widgets/Notifications/SNotificationList.h"

bool IsEditorLanguageSpanish()
{
	return FInternationalization::Get().GetCurrentCulture()->GetTwoLetterISOLanguageName().Equals(TEXT("es"), ESearchCase::IgnoreCase);
}

bool PicksSpanishTexts()
{
	// Decided once, whichever thread asks first; menus already built keep their language anyway.
	static const bool bSpanish = IsEditorLanguageSpanish();
	return bSpanish;
}

FText PickLocalizedText(const FString& English, const FString& Spanish)
{
	return FText::FromString(PicksSpanishTexts() ? Spanish : English);
}

void ShowEditorNotification(const FText& Text, bool bOk)
{
	FNotificationInfo Info(Text);
	Info.ExpireDuration = 4.0f;
	Info.FadeInDuration = 0.5f;
	Info.FadeOutDuration = 2.0f;
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	if (Item.IsValid())
	{
		Item->SetCompletionState(bOk ? SNotificationItem::CS_Success : SNotificationItem::CS_Fail);
	}
}
