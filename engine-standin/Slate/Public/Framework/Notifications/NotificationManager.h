#pragma once

#include "Widgets/Notifications/SNotificationList.h"

// The editor's notifications in the corner of its window. Game thread only.
class SLATE_API FSlateNotificationManager
{
public:
	static FSlateNotificationManager& Get();
	// Shows a notification; the item lets the caller change it while it is shown.
	TSharedPtr<SNotificationItem> AddNotification(const FNotificationInfo& Info);

	// Every notification shown since the last reset, oldest first.
	const TArray<TSharedRef<SNotificationItem>>& StandInNotifications() const { return Shown; }
	void StandInReset() { Shown.Empty(); }

private:
	TArray<TSharedRef<SNotificationItem>> Shown;
};
