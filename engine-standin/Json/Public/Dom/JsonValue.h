#pragma once

#include "CoreMinimal.h"

#define JSON_API DLLEXPORT

class FJsonObject;

enum class EJson
{
	None,
	Null,
	String,
	Number,
	Boolean,
	Array,
	Object,
};

// A JSON value with the engine's conversions between kinds:
// string to number only when the text is numeric, string to bool always (ToBool),
// number to string as SanitizeFloat ("300"), number to bool is value != 0,
// bool to number is 1 or 0, and null converts to nothing.
class JSON_API FJsonValue
{
public:
	EJson Type = EJson::None;

	virtual ~FJsonValue() = default;
	virtual bool TryGetNumber(double& OutNumber) const { return false; }
	bool TryGetNumber(float& OutNumber) const;
	bool TryGetNumber(int32& OutNumber) const;
	bool TryGetNumber(uint32& OutNumber) const;
	bool TryGetNumber(int64& OutNumber) const;
	virtual bool TryGetString(FString& OutString) const { return false; }
	virtual bool TryGetBool(bool& OutBool) const { return false; }
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const { return false; }
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const { return false; }

	double AsNumber() const;
	FString AsString() const;
	bool AsBool() const;
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
	const TSharedPtr<FJsonObject>& AsObject() const;
	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }
};

class JSON_API FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(const FString& InValue) : Value(InValue) { Type = EJson::String; }
	bool TryGetString(FString& Out) const override
	{
		Out = Value;
		return true;
	}
	bool TryGetNumber(double& Out) const override;
	bool TryGetBool(bool& Out) const override
	{
		Out = Value.ToBool();
		return true;
	}

private:
	FString Value;
};

class JSON_API FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InValue) : Value(InValue) { Type = EJson::Number; }
	bool TryGetNumber(double& Out) const override
	{
		Out = Value;
		return true;
	}
	bool TryGetString(FString& Out) const override
	{
		Out = FString::SanitizeFloat(Value, 0);
		return true;
	}
	bool TryGetBool(bool& Out) const override
	{
		Out = Value != 0.0;
		return true;
	}

private:
	double Value;
};

class JSON_API FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InValue) : Value(InValue) { Type = EJson::Boolean; }
	bool TryGetNumber(double& Out) const override
	{
		Out = Value ? 1.0 : 0.0;
		return true;
	}
	bool TryGetString(FString& Out) const override
	{
		Out = Value ? TEXT("true") : TEXT("false");
		return true;
	}
	bool TryGetBool(bool& Out) const override
	{
		Out = Value;
		return true;
	}

private:
	bool Value;
};

class JSON_API FJsonValueArray : public FJsonValue
{
public:
	explicit FJsonValueArray(const TArray<TSharedPtr<FJsonValue>>& InValue) : Value(InValue) { Type = EJson::Array; }
	bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& Out) const override
	{
		Out = &Value;
		return true;
	}

private:
	TArray<TSharedPtr<FJsonValue>> Value;
};

class JSON_API FJsonValueObject : public FJsonValue
{
public:
	explicit FJsonValueObject(TSharedPtr<FJsonObject> InValue) : Value(MoveTemp(InValue)) { Type = EJson::Object; }
	bool TryGetObject(const TSharedPtr<FJsonObject>*& Out) const override
	{
		Out = &Value;
		return true;
	}

private:
	TSharedPtr<FJsonObject> Value;
};

class JSON_API FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull() { Type = EJson::Null; }
};
