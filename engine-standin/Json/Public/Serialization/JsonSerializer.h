#pragma once

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"

namespace UE::StandIn::Json
{
// Strict JSON text to a value; empty with an error text when the text is not one JSON value.
JSON_API TSharedPtr<FJsonValue> Parse(const FString& Text, FString& OutError);
} // namespace UE::StandIn::Json

class FJsonSerializer
{
public:
	template <typename CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonValue>& OutValue)
	{
		FString Error;
		OutValue = UE::StandIn::Json::Parse(Reader->GetText(), Error);
		Reader->SetErrorMessage(Error);
		return OutValue.IsValid();
	}
	template <typename CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonObject>& OutObject)
	{
		TSharedPtr<FJsonValue> Value;
		if (!Deserialize(Reader, Value) || Value->Type != EJson::Object)
			return false;
		OutObject = Value->AsObject();
		return OutObject.IsValid();
	}
	template <typename CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray)
	{
		TSharedPtr<FJsonValue> Value;
		if (!Deserialize(Reader, Value) || Value->Type != EJson::Array)
			return false;
		OutArray = Value->AsArray();
		return true;
	}

	template <typename CharType, typename PrintPolicy>
	static bool Serialize(const TSharedRef<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		Writer->WriteJsonValue(TSharedPtr<FJsonValue>(MakeShared<FJsonValueObject>(Object.ToSharedPtr())));
		return bCloseWriter ? Writer->Close() : true;
	}
	template <typename CharType, typename PrintPolicy>
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		Writer->WriteJsonValue(TSharedPtr<FJsonValue>(MakeShared<FJsonValueArray>(Array)));
		return bCloseWriter ? Writer->Close() : true;
	}
	template <typename CharType, typename PrintPolicy>
	static bool Serialize(
		const TSharedPtr<FJsonValue>& Value, const FString& Identifier, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		Writer->WriteJsonValue(Value);
		return bCloseWriter ? Writer->Close() : true;
	}
};
