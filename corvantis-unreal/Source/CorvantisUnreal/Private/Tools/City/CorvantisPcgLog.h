#pragma once

#include "CoreMinimal.h"
#include "City/CorvantisPcgJobs.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/CriticalSection.h"
#include "Misc/OutputDevice.h"

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// The PCG framework's warning and error lines that name a generation job, grouped by node and
// message and counted per job. One per process (GetPcgLogCapture); it listens to the global log from
// the first job started until RemovePcgLogCapture. Serialize runs on whichever thread logs, the rest
// on the game thread; Lock guards the jobs and their warnings.
class FPcgLogCapture : public FOutputDevice
{
public:
	// One warning group of a job, in the order its first line came.
	struct FGroup
	{
		FString Node;
		FString Message;
		int32 Count = 0;
	};
	struct FJobWarnings
	{
		// Group index by its key (node and message, any case).
		TMap<FString, int32> IndexByKey;
		TArray<FGroup> Groups;
	};

	// Leaves the log when still in it: a shut-down that never ran must not leave a dead device there.
	~FPcgLogCapture() override;
	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category, const double Time) override;
	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	bool CanBeUsedOnAnyThread() const override { return true; }
	bool CanBeUsedOnMultipleThreads() const override { return true; }

	FCriticalSection Lock;
	// Job names in the order they were first registered; never removed.
	TArray<FString> RunningJobs;
	TMap<FString, FJobWarnings> Warnings;
	bool bAddedToLog = false;
};

// Removes the PCG log capture from the global log (when it was added) and unregisters the city dressing ticker.
void RemovePcgLogCapture();
