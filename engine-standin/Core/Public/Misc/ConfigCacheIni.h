#pragma once

#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "HAL/CriticalSection.h"

// The editor configuration: the project's Config/Default<Branch>.ini with command-line overrides
// "-ini:<Branch>:[<Section>]:<Key>=<Value>".
class CORE_API FConfigCacheIni
{
public:
	bool GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename);
	bool GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename);
	bool GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename);
	bool GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename);
	// Drops what was read so that the next read sees the files again.
	void StandInReload();

private:
	using FSection = TMap<FString, FString>;
	using FFile = TMap<FString, FSection>;
	FFile& LoadBranch(const FString& Branch);

	FCriticalSection Lock;
	TMap<FString, FFile> Branches;
};

extern CORE_API FConfigCacheIni* GConfig;
extern CORE_API FString GEditorIni;
