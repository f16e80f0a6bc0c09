#pragma once

#include "Containers/UnrealString.h"

class CORE_API FPaths
{
public:
	// The open project's folder, ending in a slash.
	static FString ProjectDir();
	static FString ProjectConfigDir() { return ProjectDir() + TEXT("Config/"); }
	static FString ProjectContentDir() { return ProjectDir() + TEXT("Content/"); }
	static FString ProjectSavedDir() { return ProjectDir() + TEXT("Saved/"); }
	static FString ProjectPluginsDir() { return ProjectDir() + TEXT("Plugins/"); }
	static bool FileExists(const FString& Path);
	static bool DirectoryExists(const FString& Path);
	static FString GetCleanFilename(const FString& Path);
	static FString GetPath(const FString& Path);
	static FString GetBaseFilename(const FString& Path);
	static FString GetExtension(const FString& Path, bool bIncludeDot = false);
	// The text without the characters no file name may hold (\\ / : * ? " < > |), each replaced by
	// ReplacementChar, or dropped when it is 0. Blanks, "+" and "." stay.
	static FString MakeValidFileName(const FString& InString, TCHAR ReplacementChar = 0);
	static FString ConvertRelativePathToFull(const FString& Path);
	// Path joined to BasePath when it is relative, made absolute, with "." and ".." collapsed.
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& Path);
	// True unless the path starts at a root ("/", a drive "C:" or a share "//server").
	static bool IsRelative(const FString& Path)
	{
		return !(Path.StartsWith(TEXT("/")) || Path.StartsWith(TEXT("\\")) || (Path.Len() >= 2 && Path[1] == TEXT(':')));
	}

	template <typename... Parts>
	static FString Combine(const FString& First, const Parts&... Rest)
	{
		FString Out = First;
		(AppendPart(Out, FString(Rest)), ...);
		return Out;
	}

private:
	static void AppendPart(FString& Out, const FString& Part);
};

namespace UE::StandIn
{
CORE_API void SetProjectDir(const FString& Dir);
}
