#pragma once

#include "Dom/JsonObject.h"

template <typename CharType = TCHAR>
class TJsonReader
{
public:
	explicit TJsonReader(const FString& InText) : Text(InText) {}
	const FString& GetText() const { return Text; }
	const FString& GetErrorMessage() const { return Error; }
	void SetErrorMessage(const FString& InError) { Error = InError; }

private:
	FString Text;
	FString Error;
};

template <typename CharType = TCHAR>
class TJsonReaderFactory
{
public:
	static TSharedRef<TJsonReader<CharType>> Create(const FString& JsonString) { return MakeShared<TJsonReader<CharType>>(JsonString); }
};
