#pragma once

#include "Dom/JsonObject.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"

namespace UE::StandIn::Json
{
JSON_API void WriteValue(FString& Out, const TSharedPtr<FJsonValue>& Value, bool bPretty, int32 Indent);
JSON_API void WriteString(FString& Out, const FString& Text);
} // namespace UE::StandIn::Json

template <typename CharType = TCHAR, typename PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter
{
public:
	explicit TJsonWriter(FString* InOut, int32 InIndent = 0) : Out(InOut), Indent(InIndent) {}

	void WriteJsonValue(const TSharedPtr<FJsonValue>& Value) { UE::StandIn::Json::WriteValue(*Out, Value, PrintPolicy::bPretty, Indent); }
	bool Close() { return true; }

private:
	FString* Out;
	int32 Indent;
};

template <typename CharType = TCHAR, typename PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriterFactory
{
public:
	static TSharedRef<TJsonWriter<CharType, PrintPolicy>> Create(FString* Out, int32 InitialIndent = 0)
	{
		return MakeShared<TJsonWriter<CharType, PrintPolicy>>(Out, InitialIndent);
	}
};
