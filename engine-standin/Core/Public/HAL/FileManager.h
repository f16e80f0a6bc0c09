#pragma once

#include "Containers/UnrealString.h"

#include "Misc/DateTime.h"

// What the file system says of a path without opening it.
struct FFileStatData
{
	FDateTime CreationTime;
	FDateTime AccessTime;
	FDateTime ModificationTime;
	int64 FileSize = -1; // -1 for a directory
	bool bIsDirectory = false;
	bool bIsReadOnly = false;
	bool bIsValid = false;
};

class CORE_API IFileManager
{
public:
	static IFileManager& Get();
	virtual ~IFileManager() = default;
	bool MakeDirectory(const TCHAR* Path, bool bTree = false);
	bool DirectoryExists(const TCHAR* Path);
	int64 FileSize(const TCHAR* Filename); // -1 when there is no such file
	// Follows symbolic links; bIsValid is false when nothing is there. Like the engine it does not
	// tell a regular file from a FIFO, socket or device: those read as files of their stat size.
	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory);
	// A read-only file stays unless bEvenReadOnly; a failure is logged unless bQuiet. With
	// bRequireExists a missing file is a failure too.
	bool Delete(const TCHAR* Filename, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false);
	// Renames Src to Dest, making Dest's folders. An existing Dest is replaced only with bReplace, and
	// a read-only one only with bEvenIfReadOnly.
	bool Move(
		const TCHAR* Dest, const TCHAR* Src, bool bReplace = true, bool bEvenIfReadOnly = false, bool bAttributes = false, bool bDoNotRetryOrError = false);
	// The clean names (no folder) of the files or folders matching Filename's last part, where "*"
	// and "?" are wildcards compared ignoring case; not recursive.
	void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Filename, bool bFiles, bool bDirectories);
};

namespace UE::StandIn
{
// Test hook: while set, every IFileManager::Move fails and changes nothing, as when a disk fills up
// or another program holds the file.
CORE_API void SetFileMovesFail(bool bFail);
} // namespace UE::StandIn
