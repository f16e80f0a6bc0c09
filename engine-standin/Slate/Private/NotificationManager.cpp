#include "Framework/Notifications/NotificationManager.h"

FSlateNotificationManager& FSlateNotificationManager::Get()
{
	static FSlateNotificationManager Manager;
	return Manager;
}

TSharedPtr<SNotificationItem> FSlateNotificationManager::AddNotification(const FNotificationInfo& Info)
{
	check(IsInGameThread());
	const TSharedRef<SNotificationItem> Item = MakeShared<SNotificationItem>(Info);
	Shown.Add(Item);
	return Item;
}
