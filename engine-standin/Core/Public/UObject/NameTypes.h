#pragma once

#include "Containers/UnrealString.h"

// Names compare ignoring case and keep the spelling they were first given. As in the engine, a name
// of 1,024 characters or more stops the program.
class CORE_API FName
{
public:
	static constexpr int32 MaxLength = 1023;

	FName() = default;
	FName(const TCHAR* Name) : Text(Name) { CheckLength(); }
	FName(const FString& Name) : Text(Name) { CheckLength(); }
	FName(const ANSICHAR* Name) : Text(Name) { CheckLength(); }

	FString ToString() const { return Text.IsEmpty() ? FString(TEXT("None")) : Text; }
	bool IsNone() const { return Text.IsEmpty() || Text.Equals(TEXT("None"), ESearchCase::IgnoreCase); }
	bool IsEqual(const FName& Other) const { return Text == Other.Text || (IsNone() && Other.IsNone()); }
	// The engine's name order: the plain name ignoring case, then the number of a "_N" suffix
	// (SM_Tree before SM_Tree_0, SM_Tree_2 before SM_Tree_10).
	int32 Compare(const FName& Other) const;
	// The name without its number suffix, and that number plus one (0: no number).
	FString GetPlainNameString() const;
	int32 GetNumber() const;
	friend bool operator==(const FName& A, const FName& B) { return A.IsEqual(B); }
	friend bool operator!=(const FName& A, const FName& B) { return !A.IsEqual(B); }
	friend uint32 GetTypeHash(const FName& N) { return N.IsNone() ? 0u : GetTypeHash(N.Text); }

private:
	void CheckLength() const;

	FString Text;
};

#define NAME_None FName()
