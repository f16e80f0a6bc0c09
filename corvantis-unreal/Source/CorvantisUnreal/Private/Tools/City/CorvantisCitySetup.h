#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

// The project's city set-up (Norwenthal/CitySetup.json): the active kit and the last choices of
// what to build. Loaded afresh by every reader; nothing keeps it between calls.
struct FCitySetup
{
	FString Kit;
	TArray<FString> KitFolders;
	FString Style;
	double SizeM = 0.0;
	FString Purpose;
	double Density = 1.0;
};

FString GetCitySetupPath();
// The file over the defaults; a missing or unreadable file gives the defaults; density is above 0.
FCitySetup LoadCitySetup();
// Writes every member, then tells the subscribers (also when the write failed); true when written.
bool SaveCitySetup(const FCitySetup& Setup);
// Clears the active kit; the other choices stay. True when the file was written.
bool ForgetCityKit();
// Scans the folders as one kit and makes it the active kit.
bool SetKitFromSelectedFolder(const TArray<FString>& Folders, FString& OutError);
// Makes the saved kit of that profile name the active kit (scanning it again).
bool SetKitFromProfile(const FString& ProfileName, FString& OutError);
// The names of the saved kit profiles, ignoring case in their order.
TArray<FString> ListKitProfiles();
// Fired after every save of the set-up (and by the road tools and the city panel after their changes).
FSimpleMulticastDelegate& OnCitySetupChanged();
