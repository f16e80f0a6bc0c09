#pragma once

#include "Containers/UnrealString.h"

// Names compare ignoring case and keep the spelling they were first given.
class CORE_API FName
{
public:
	FName() = default;
	FName(const TCHAR* Name) : Text(Name) {}
	FName(const FString& Name) : Text(Name) {}
	FName(const ANSICHAR* Name) : Text(Name) {}

	FString ToString() const { return Text.IsEmpty() ? FString(TEXT("None")) : Text; }
	bool IsNone() const { return Text.IsEmpty() || Text.Equals(TEXT("None"), ESearchCase::IgnoreCase); }
	bool IsEqual(const FName& Other) const { return Text == Other.Text || (IsNone() && Other.IsNone()); }
	// The engine's name order: ascending, letters compared ignoring case.
	int32 Compare(const FName& Other) const { return ToString().Compare(Other.ToString(), ESearchCase::IgnoreCase); }
	friend bool operator==(const FName& A, const FName& B) { return A.IsEqual(B); }
	friend bool operator!=(const FName& A, const FName& B) { return !A.IsEqual(B); }
	friend uint32 GetTypeHash(const FName& N) { return N.IsNone() ? 0u : GetTypeHash(N.Text); }

private:
	FString Text;
};

#define NAME_None FName()
