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
	// a read-only one only with bEvenIfReadOnly; like the engine's, it is deleted first and the rename
	// follows, so a rename that fails after that leaves no Dest at all.
	bool Move(
		const TCHAR* Dest, const TCHAR* Src, bool bReplace = true, bool bEvenIfReadOnly = false, bool bAttributes = false, bool bDoNotRetryOrError = false);
	// The clean names (no folder) of the files or folders matching Filename's last part, where "*"
	// and "?" are wildcards compared ignoring case; not recursive.
	void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Filename, bool bFiles, bool bDirectories);
};

namespace UE::StandIn
{
enum class EFileMoveFault : uint8
{
	None,
	// The move fails and changes nothing, as when a disk fills up or another program holds the file.
	FailsUntouched,
	// A move that replaces a file deletes it and then fails to rename; one that replaces nothing
	// fails untouched.
	FailsAfterDeletingDest,
	// As FailsAfterDeletingDest, and the editor stops right there: from then on no move, delete or
	// file write changes anything, until the next SetFileMoveFault.
	StopsAfterDeletingDest,
};

// Test hook: the next AllowedMoves calls of IFileManager::Move go through, every later one meets
// Fault, until it is set to None; with FailingMoves of 0 or more, only that many meet it and the
// moves after them go through again.
CORE_API void SetFileMoveFault(EFileMoveFault Fault, int32 AllowedMoves = 0, int32 FailingMoves = -1);
} // namespace UE::StandIn
