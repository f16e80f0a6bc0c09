#include "Dom/JsonObject.h"

#include <climits>
#include <limits>
#include <cmath>

namespace
{
const TArray<TSharedPtr<FJsonValue>>& EmptyArray()
{
	static const TArray<TSharedPtr<FJsonValue>> Empty;
	return Empty;
}
const TSharedPtr<FJsonObject>& EmptyObject()
{
	static const TSharedPtr<FJsonObject> Empty;
	return Empty;
}

// Whole numbers round half away from zero; values the type cannot hold do not convert.
template <typename IntType>
bool RoundedInRange(double D, IntType& Out)
{
	if (!std::isfinite(D))
		return false;
	const double R = D >= 0.0 ? std::floor(D + 0.5) : std::ceil(D - 0.5);
	const double Lo = (double)std::numeric_limits<IntType>::min();
	const double HiExclusive = std::ldexp(1.0, std::numeric_limits<IntType>::digits);
	if (R < Lo || R >= HiExclusive)
		return false;
	Out = (IntType)R;
	return true;
}
} // namespace

bool FJsonValue::TryGetNumber(float& OutNumber) const
{
	double D;
	if (!TryGetNumber(D))
		return false;
	OutNumber = (float)D;
	return true;
}

bool FJsonValue::TryGetNumber(int32& OutNumber) const
{
	double D;
	return TryGetNumber(D) && RoundedInRange(D, OutNumber);
}

bool FJsonValue::TryGetNumber(uint32& OutNumber) const
{
	double D;
	return TryGetNumber(D) && RoundedInRange(D, OutNumber);
}

bool FJsonValue::TryGetNumber(int64& OutNumber) const
{
	double D;
	return TryGetNumber(D) && RoundedInRange(D, OutNumber);
}

double FJsonValue::AsNumber() const
{
	double D = 0.0;
	return TryGetNumber(D) ? D : 0.0;
}

FString FJsonValue::AsString() const
{
	FString S;
	return TryGetString(S) ? S : FString();
}

bool FJsonValue::AsBool() const
{
	bool B = false;
	return TryGetBool(B) && B;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	const TArray<TSharedPtr<FJsonValue>>* A = nullptr;
	return TryGetArray(A) ? *A : EmptyArray();
}

const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	const TSharedPtr<FJsonObject>* O = nullptr;
	return TryGetObject(O) ? *O : EmptyObject();
}

bool FJsonValueString::TryGetNumber(double& Out) const
{
	if (!Value.IsNumeric())
		return false;
	Out = FCString::Atod(*Value);
	return true;
}

namespace
{
struct FJsonReadWatch
{
	const FJsonObject* Watched = nullptr;
	TFunction<void(const FString&)> OnRead;
};

FJsonReadWatch& GetJsonReadWatch()
{
	static FJsonReadWatch Watch;
	return Watch;
}
} // namespace

void UE::StandIn::WatchJsonReads(const FJsonObject* Watched, TFunction<void(const FString& FieldName)> OnRead)
{
	FJsonReadWatch& Watch = GetJsonReadWatch();
	Watch.Watched = OnRead ? Watched : nullptr;
	Watch.OnRead = MoveTemp(OnRead);
}

void UE::StandIn::NoteJsonRead(const FJsonObject* Object, const FString& FieldName)
{
	const FJsonReadWatch& Watch = GetJsonReadWatch();
	if (Watch.Watched && Watch.Watched == Object)
	{
		Watch.OnRead(FieldName);
	}
}

double FJsonObject::GetNumberField(const FString& FieldName) const
{
	double D = 0.0;
	return TryGetNumberField(FieldName, D) ? D : 0.0;
}

template <typename T>
static bool TryNumber(const FJsonObject& Obj, const FString& FieldName, T& Out)
{
	const TSharedPtr<FJsonValue> Field = Obj.TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(const FString& FieldName, double& Out) const
{
	return TryNumber(*this, FieldName, Out);
}
bool FJsonObject::TryGetNumberField(const FString& FieldName, float& Out) const
{
	return TryNumber(*this, FieldName, Out);
}
bool FJsonObject::TryGetNumberField(const FString& FieldName, int32& Out) const
{
	return TryNumber(*this, FieldName, Out);
}
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint32& Out) const
{
	return TryNumber(*this, FieldName, Out);
}
bool FJsonObject::TryGetNumberField(const FString& FieldName, int64& Out) const
{
	return TryNumber(*this, FieldName, Out);
}

void FJsonObject::SetNumberField(const FString& FieldName, double Number)
{
	Values.Add(FieldName, MakeShared<FJsonValueNumber>(Number));
}

FString FJsonObject::GetStringField(const FString& FieldName) const
{
	FString S;
	return TryGetStringField(FieldName, S) ? S : FString();
}

bool FJsonObject::TryGetStringField(const FString& FieldName, FString& Out) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetString(Out);
}

void FJsonObject::SetStringField(const FString& FieldName, const FString& StringValue)
{
	Values.Add(FieldName, MakeShared<FJsonValueString>(StringValue));
}

bool FJsonObject::GetBoolField(const FString& FieldName) const
{
	bool B = false;
	return TryGetBoolField(FieldName, B) && B;
}

bool FJsonObject::TryGetBoolField(const FString& FieldName, bool& Out) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetBool(Out);
}

void FJsonObject::SetBoolField(const FString& FieldName, bool InValue)
{
	Values.Add(FieldName, MakeShared<FJsonValueBoolean>(InValue));
}

const TArray<TSharedPtr<FJsonValue>>& FJsonObject::GetArrayField(const FString& FieldName) const
{
	const TArray<TSharedPtr<FJsonValue>>* A = nullptr;
	return TryGetArrayField(FieldName, A) ? *A : EmptyArray();
}

bool FJsonObject::TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& Out) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetArray(Out);
}

void FJsonObject::SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array)
{
	Values.Add(FieldName, MakeShared<FJsonValueArray>(Array));
}

const TSharedPtr<FJsonObject>& FJsonObject::GetObjectField(const FString& FieldName) const
{
	const TSharedPtr<FJsonObject>* O = nullptr;
	return TryGetObjectField(FieldName, O) ? *O : EmptyObject();
}

bool FJsonObject::TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& Out) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetObject(Out);
}

void FJsonObject::SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject)
{
	if (JsonObject.IsValid())
		Values.Add(FieldName, MakeShared<FJsonValueObject>(JsonObject));
	else
		Values.Add(FieldName, MakeShared<FJsonValueNull>());
}
