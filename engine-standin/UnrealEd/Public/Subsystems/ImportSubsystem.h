#pragma once

#include "Delegates/Delegate.h"
#include "UObject/Object.h"

#ifndef UNREALED_API
#define UNREALED_API DLLEXPORT
#endif

// The editor's import events, reached through GEditor->GetEditorSubsystem<UImportSubsystem>().
class UNREALED_API UImportSubsystem : public UObject
{
public:
	// An asset was imported again from its source file; it keeps its object path.
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnAssetReimport, UObject*);
	FOnAssetReimport OnAssetReimport;

	void BroadcastAssetReimport(UObject* InObject) { OnAssetReimport.Broadcast(InObject); }
};
