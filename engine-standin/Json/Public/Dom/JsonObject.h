#pragma once

#include "Dom/JsonValue.h"

#include "Templates/Function.h"

class FJsonObject;

namespace UE::StandIn
{
// A test hook of the stand-in, not of the engine: while a watch is set, every read of a member of
// Watched by name (the field getters, TryGetField, HasField) is told to OnRead with the name as
// asked. One watch at a time; an empty OnRead ends it. Iterating Values directly is not seen.
JSON_API void WatchJsonReads(const FJsonObject* Watched, TFunction<void(const FString& FieldName)> OnRead);
JSON_API void NoteJsonRead(const FJsonObject* Object, const FString& FieldName);
} // namespace UE::StandIn

// A JSON object: a map of FString keys (so keys ignore case), members in insertion order.
class JSON_API FJsonObject
{
public:
	TMap<FString, TSharedPtr<FJsonValue>> Values;

	template <EJson JsonType>
	TSharedPtr<FJsonValue> GetField(const FString& FieldName) const
	{
		UE::StandIn::NoteJsonRead(this, FieldName);
		const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
		if (Field && Field->IsValid() && (JsonType == EJson::None || (*Field)->Type == JsonType))
			return *Field;
		return TSharedPtr<FJsonValue>(MakeShared<FJsonValueNull>());
	}
	TSharedPtr<FJsonValue> TryGetField(const FString& FieldName) const
	{
		UE::StandIn::NoteJsonRead(this, FieldName);
		return Values.FindRef(FieldName);
	}
	bool HasField(const FString& FieldName) const { return TryGetField(FieldName).IsValid(); }
	template <EJson JsonType>
	bool HasTypedField(const FString& FieldName) const
	{
		const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
		return Field.IsValid() && Field->Type == JsonType;
	}
	void SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value) { Values.Add(FieldName, Value); }
	void RemoveField(const FString& FieldName) { Values.Remove(FieldName); }

	double GetNumberField(const FString& FieldName) const;
	bool TryGetNumberField(const FString& FieldName, double& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, float& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, uint32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int64& OutNumber) const;
	void SetNumberField(const FString& FieldName, double Number);

	FString GetStringField(const FString& FieldName) const;
	bool TryGetStringField(const FString& FieldName, FString& OutString) const;
	void SetStringField(const FString& FieldName, const FString& StringValue);

	bool GetBoolField(const FString& FieldName) const;
	bool TryGetBoolField(const FString& FieldName, bool& OutBool) const;
	void SetBoolField(const FString& FieldName, bool InValue);

	const TArray<TSharedPtr<FJsonValue>>& GetArrayField(const FString& FieldName) const;
	bool TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;
	void SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array);

	const TSharedPtr<FJsonObject>& GetObjectField(const FString& FieldName) const;
	bool TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& OutObject) const;
	void SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject);
};
