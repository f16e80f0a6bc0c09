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
	bool Delete(const TCHAR* Filename);
	bool Move(const TCHAR* Dest, const TCHAR* Src);
};
