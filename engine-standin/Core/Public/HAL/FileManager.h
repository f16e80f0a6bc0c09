#pragma once

#include "Containers/UnrealString.h"

class CORE_API IFileManager
{
public:
	static IFileManager& Get();
	virtual ~IFileManager() = default;
	bool MakeDirectory(const TCHAR* Path, bool bTree = false);
	bool DirectoryExists(const TCHAR* Path);
	int64 FileSize(const TCHAR* Filename); // -1 when there is no such file
	bool Delete(const TCHAR* Filename);
	bool Move(const TCHAR* Dest, const TCHAR* Src);
};
