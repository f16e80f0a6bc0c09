#include "Tools/Kit/CorvantisKitProfile.h"

#include "Server/CorvantisUnreal.h"

bool SaveKitProfile(const FKit& Kit)
{
	// The profile file is not written by this build of the plug-in; callers see a failed save.
	UE_LOG(LogCorvantis, Warning, TEXT("The kit profile of %s is not saved: kit profiles are not available in this build of the plug-in."), *Kit.Name);
	return false;
}
