#pragma once

#include "Containers/UnrealString.h"

namespace EVersionComponent
{
enum Type
{
	Major,
	Minor,
	Patch,
	Changelist,
	Branch,
};
}

// The running engine's version; the stand-in reports the release the plug-in is built for.
class FEngineVersion
{
public:
	FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
		: MajorVersion(InMajor), MinorVersion(InMinor), PatchVersion(InPatch), Changelist(InChangelist), Branch(InBranch)
	{
	}

	static const FEngineVersion& Current()
	{
		static const FEngineVersion Version(5, 8, 0, 0, TEXT("++UE5+Release-5.8"));
		return Version;
	}

	uint16 GetMajor() const { return MajorVersion; }
	uint16 GetMinor() const { return MinorVersion; }
	uint16 GetPatch() const { return PatchVersion; }
	uint32 GetChangelist() const { return Changelist; }
	const FString& GetBranch() const { return Branch; }

	// "5.8.0-0+++UE5+Release-5.8" with every component.
	FString ToString(EVersionComponent::Type LastComponent = EVersionComponent::Branch) const
	{
		FString Out = FString::Printf(TEXT("%d"), (int32)MajorVersion);
		if (LastComponent >= EVersionComponent::Minor)
			Out += FString::Printf(TEXT(".%d"), (int32)MinorVersion);
		if (LastComponent >= EVersionComponent::Patch)
			Out += FString::Printf(TEXT(".%d"), (int32)PatchVersion);
		if (LastComponent >= EVersionComponent::Changelist)
			Out += FString::Printf(TEXT("-%d"), (int32)Changelist);
		if (LastComponent >= EVersionComponent::Branch && !Branch.IsEmpty())
			Out += TEXT("+") + Branch;
		return Out;
	}

private:
	uint16 MajorVersion;
	uint16 MinorVersion;
	uint16 PatchVersion;
	uint32 Changelist;
	FString Branch;
};
