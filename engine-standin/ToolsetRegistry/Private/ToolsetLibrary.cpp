#include "ToolsetLibrary.h"

#include "Dom/JsonObject.h"
#include "Modules/ModuleManager.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StructUtils/PropertyBag.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

namespace
{
using EType = EPropertyBagPropertyType;

// Writes are checked whole before anything changes: each step either fails or records a commit.
using FCommits = TArray<TFunction<void()>>;

FString RefPathOf(const TSharedPtr<FJsonValue>& Value)
{
	const TSharedPtr<FJsonObject> Object = Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
	FString Path;
	return Object.IsValid() && Object->Values.Num() == 1 && Object->TryGetStringField(TEXT("refPath"), Path) ? Path : FString();
}

bool IsReference(EType Type)
{
	return Type == EType::Object || Type == EType::SoftObject || Type == EType::Class || Type == EType::SoftClass;
}

// One JSON value as the text of a bag element of the type, or false when it cannot be one.
bool BagItem(EType Type, const TSharedPtr<FJsonValue>& Value, FString& Out)
{
	if (!Value.IsValid())
		return false;
	if (IsReference(Type))
	{
		// null clears a reference.
		if (Value->Type == EJson::Null)
			return Out.Reset(), true;
		Out = RefPathOf(Value);
		if (!Out.IsEmpty())
			return true;
		// Only a soft reference is a path text on its own.
		return (Type == EType::SoftObject || Type == EType::SoftClass) && Value->Type == EJson::String && (Out = Value->AsString(), true);
	}
	switch (Value->Type)
	{
		case EJson::Boolean:
			Out = Value->AsBool() ? TEXT("true") : TEXT("false");
			return Type == EType::Bool;
		case EJson::Number:
		{
			const double Number = Value->AsNumber();
			Out = Number == (double)(int64)Number ? FString::Printf(TEXT("%lld"), (long long)(int64)Number) : FString::Printf(TEXT("%f"), Number);
			return Type != EType::Bool;
		}
		case EJson::String:
			Out = Value->AsString();
			return true;
		default:
			return false;
	}
}

// A JSON object as the text of a core structure (a vector, a 2D vector, a rotator), field by field
// in the structure's order, its names ignoring case as the JSON converter reads them; false for
// another structure, a missing field or one that is not a number.
bool StructItem(const FPropertyBagPropertyDesc& Desc, const TSharedPtr<FJsonValue>& Value, FString& Out)
{
	const TSharedPtr<FJsonObject> Fields = Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
	TArray<const TCHAR*> Names;
	if (Desc.ValueTypeObject == TBaseStructure<FVector>::Get())
		Names = {TEXT("X"), TEXT("Y"), TEXT("Z")};
	else if (Desc.ValueTypeObject == TBaseStructure<FVector2D>::Get())
		Names = {TEXT("X"), TEXT("Y")};
	else if (Desc.ValueTypeObject == TBaseStructure<FRotator>::Get())
		Names = {TEXT("Pitch"), TEXT("Yaw"), TEXT("Roll")};
	if (!Fields.IsValid() || Names.Num() == 0)
		return false;
	TArray<FString> Parts;
	for (const TCHAR* Name : Names)
	{
		const TSharedPtr<FJsonValue> Field = Fields->TryGetField(Name);
		if (!Field.IsValid() || Field->Type != EJson::Number)
			return false;
		Parts.Add(FString::Printf(TEXT("%s=%f"), Name, Field->AsNumber()));
	}
	Out = TEXT("(") + FString::Join(Parts, TEXT(",")) + TEXT(")");
	return true;
}

bool WriteBag(FInstancedPropertyBag& Bag, const TSharedPtr<FJsonValue>& Value, FCommits& Commits)
{
	const TSharedPtr<FJsonObject> Members = Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
	if (!Members.IsValid())
		return false;
	TSharedPtr<FInstancedPropertyBag> Staged = MakeShared<FInstancedPropertyBag>(Bag);
	for (const auto& Member : Members->Values)
	{
		const FPropertyBagPropertyDesc* Desc = Staged->FindPropertyDescByName(FName(Member.Key));
		if (!Desc)
			return false;
		TArray<FString> Items;
		if (!Desc->ContainerTypes.IsEmpty())
		{
			if (!Member.Value.IsValid() || Member.Value->Type != EJson::Array)
				return false;
			for (const TSharedPtr<FJsonValue>& Element : Member.Value->AsArray())
			{
				FString Item;
				if (!BagItem(Desc->ValueType, Element, Item))
					return false;
				Items.Add(Item);
			}
		}
		else
		{
			FString Item;
			const bool bStruct = Desc->ValueType == EType::Struct && Member.Value.IsValid() && Member.Value->Type == EJson::Object;
			if (bStruct ? !StructItem(*Desc, Member.Value, Item) : !BagItem(Desc->ValueType, Member.Value, Item))
				return false;
			Items.Add(Item);
		}
		if (Staged->StandInSetValueItems(Desc->Name, Items) != EPropertyBagResult::Success)
			return false;
	}
	FInstancedPropertyBag* Target = &Bag;
	Commits.Add([Target, Staged]() { *Target = *Staged; });
	return true;
}

// Properties as the engine hands them out: by address, never copied.
TArray<const FProperty*> Addresses(const TArray<FProperty>& Members)
{
	TArray<const FProperty*> Out;
	for (const FProperty& P : Members)
		Out.Add(&P);
	return Out;
}

// The entry of that internal, full or shown name, in any case; never the hidden last one.
int32 FindEnumEntry(const UEnum& Enum, const FString& Text)
{
	for (int32 Index = 0; Index + 1 < Enum.NumEnums(); ++Index)
	{
		if (Enum.GetIndexByNameString(Text) == Index || Enum.GetDisplayNameTextByIndex(Index).ToString().Equals(Text, ESearchCase::IgnoreCase))
			return Index;
	}
	return INDEX_NONE;
}

const FProperty* FindMember(const TArray<const FProperty*>& Members, const FString& Key, bool bByDisplayName)
{
	for (const FProperty* P : Members)
	{
		if (P->GetName().Equals(Key, ESearchCase::IgnoreCase))
			return P;
		if (bByDisplayName && P->HasMetaData(TEXT("DisplayName")) && P->GetMetaData(TEXT("DisplayName")).Equals(Key, ESearchCase::IgnoreCase))
			return P;
	}
	return nullptr;
}

bool WriteProperty(const FProperty& P, void* Container, const TSharedPtr<FJsonValue>& Value, FCommits& Commits);

bool WriteMembers(const TArray<const FProperty*>& Members, void* Container, const TSharedPtr<FJsonValue>& Value, bool bByDisplayName, FCommits& Commits)
{
	const TSharedPtr<FJsonObject> Object = Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
	if (!Object.IsValid())
		return false;
	for (const auto& Member : Object->Values)
	{
		const FProperty* P = FindMember(Members, Member.Key, bByDisplayName);
		if (!P || !WriteProperty(*P, Container, Member.Value, Commits))
			return false;
	}
	return true;
}

bool WriteProperty(const FProperty& P, void* Container, const TSharedPtr<FJsonValue>& Value, FCommits& Commits)
{
	if (!Value.IsValid())
		return false;
	void* Address = P.Access(static_cast<UObject*>(Container));
	switch (P.Type)
	{
		case EStandInPropertyType::Int32:
		{
			const double Number = Value->Type == EJson::Number ? Value->AsNumber() : 0.5;
			if (Number != (double)(int32)Number)
				return false;
			Commits.Add([Address, Number]() { *static_cast<int32*>(Address) = (int32)Number; });
			return true;
		}
		case EStandInPropertyType::Double:
		case EStandInPropertyType::Float:
		{
			if (Value->Type != EJson::Number)
				return false;
			const double Number = Value->AsNumber();
			const bool bFloat = P.Type == EStandInPropertyType::Float;
			Commits.Add(
				[Address, Number, bFloat]()
				{
					if (bFloat)
						*static_cast<float*>(Address) = (float)Number;
					else
						*static_cast<double*>(Address) = Number;
				});
			return true;
		}
		case EStandInPropertyType::Bool:
		{
			if (Value->Type != EJson::Boolean)
				return false;
			const bool bValue = Value->AsBool();
			Commits.Add([Address, bValue]() { *static_cast<bool*>(Address) = bValue; });
			return true;
		}
		case EStandInPropertyType::String:
		{
			if (Value->Type != EJson::String)
				return false;
			const FString Text = Value->AsString();
			Commits.Add([Address, Text]() { *static_cast<FString*>(Address) = Text; });
			return true;
		}
		case EStandInPropertyType::Object:
		{
			UObject* Target = nullptr;
			if (Value->Type != EJson::Null)
			{
				const FString Path = RefPathOf(Value);
				Target = Path.IsEmpty() ? nullptr : StaticLoadObject(UObject::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn | LOAD_Quiet);
				if (!Target || (P.PropertyClass && !Target->GetClass()->IsChildOf(P.PropertyClass)))
					return false;
			}
			Commits.Add([Address, Target]() { *static_cast<UObject**>(Address) = Target; });
			return true;
		}
		case EStandInPropertyType::Struct:
			return P.Struct && WriteMembers(Addresses(P.Struct->Members), Address, Value, true, Commits);
		case EStandInPropertyType::PropertyBag:
			return WriteBag(*static_cast<FInstancedPropertyBag*>(Address), Value, Commits);
		case EStandInPropertyType::Enum:
		{
			const int32 Index = P.Enum && Value->Type == EJson::String ? FindEnumEntry(*P.Enum, Value->AsString()) : INDEX_NONE;
			if (Index == INDEX_NONE)
				return false;
			Commits.Add([Address, Index]() { *static_cast<uint8*>(Address) = (uint8)Index; });
			return true;
		}
		case EStandInPropertyType::Array:
		{
			// The whole array is replaced, each element starting from its defaults; elements are
			// written into a private copy, so they may take their values at once.
			if (Value->Type != EJson::Array || !P.Inner.IsValid() || !P.ArrayOps.IsValid())
				return false;
			const TArray<TSharedPtr<FJsonValue>>& Elements = Value->AsArray();
			const FProperty& Inner = *P.Inner;
			TFunction<void()> Commit = P.ArrayOps->Stage(Address,
				Elements.Num(),
				[&Elements, &Inner, Index = 0](void* Element) mutable
				{
					FCommits ElementCommits;
					if (!WriteProperty(Inner, Element, Elements[Index++], ElementCommits))
						return false;
					for (const TFunction<void()>& ElementCommit : ElementCommits)
						ElementCommit();
					return true;
				});
			if (!Commit)
				return false;
			Commits.Add(MoveTemp(Commit));
			return true;
		}
	}
	return false;
}

TSharedPtr<FJsonValue> ReadProperty(const FProperty& P, void* Container);

TSharedPtr<FJsonObject> ReadMembers(const TArray<const FProperty*>& Members, void* Container)
{
	TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	for (const FProperty* P : Members)
		Object->SetField(P->GetName(), ReadProperty(*P, Container));
	return Object;
}

TSharedPtr<FJsonValue> ReadProperty(const FProperty& P, void* Container)
{
	void* Address = P.Access(static_cast<UObject*>(Container));
	switch (P.Type)
	{
		case EStandInPropertyType::Int32:
			return MakeShared<FJsonValueNumber>(*static_cast<int32*>(Address));
		case EStandInPropertyType::Double:
			return MakeShared<FJsonValueNumber>(*static_cast<double*>(Address));
		case EStandInPropertyType::Float:
			return MakeShared<FJsonValueNumber>(*static_cast<float*>(Address));
		case EStandInPropertyType::Bool:
			return MakeShared<FJsonValueBoolean>(*static_cast<bool*>(Address));
		case EStandInPropertyType::String:
			return MakeShared<FJsonValueString>(*static_cast<FString*>(Address));
		case EStandInPropertyType::Object:
		{
			const UObject* Target = *static_cast<UObject**>(Address);
			if (!Target)
				return MakeShared<FJsonValueNull>();
			TSharedPtr<FJsonObject> Ref = MakeShared<FJsonObject>();
			Ref->SetStringField(TEXT("refPath"), Target->GetPathName());
			return MakeShared<FJsonValueObject>(Ref);
		}
		case EStandInPropertyType::Struct:
			return MakeShared<FJsonValueObject>(P.Struct ? ReadMembers(Addresses(P.Struct->Members), Address) : MakeShared<FJsonObject>());
		case EStandInPropertyType::PropertyBag:
		{
			// A bag reads as its values' property texts: enough for a look at what a write left.
			const FInstancedPropertyBag& Bag = *static_cast<FInstancedPropertyBag*>(Address);
			TSharedPtr<FJsonObject> Values = MakeShared<FJsonObject>();
			for (const FName& Name : Bag.StandInGetPropertyNames())
			{
				const TValueOrError<FString, EPropertyBagResult> Text = Bag.GetValueSerializedString(Name);
				Values->SetStringField(Name.ToString(), Text.HasValue() ? Text.GetValue() : FString());
			}
			return MakeShared<FJsonValueObject>(Values);
		}
		case EStandInPropertyType::Enum:
			return MakeShared<FJsonValueString>(P.Enum ? P.Enum->GetDisplayNameTextByIndex(*static_cast<uint8*>(Address)).ToString() : FString());
		case EStandInPropertyType::Array:
		{
			TArray<TSharedPtr<FJsonValue>> Elements;
			if (P.Inner.IsValid() && P.ArrayOps.IsValid())
			{
				for (int32 Index = 0; Index < P.ArrayOps->Num(Address); ++Index)
					Elements.Add(ReadProperty(*P.Inner, P.ArrayOps->At(Address, Index)));
			}
			return MakeShared<FJsonValueArray>(Elements);
		}
	}
	return MakeShared<FJsonValueNull>();
}

TArray<const FProperty*> AllProperties(const UClass* Class)
{
	TArray<const FProperty*> Properties;
	for (TFieldIterator<FProperty> It(Class); It; ++It)
		Properties.Add(*It);
	return Properties;
}
} // namespace

FString UToolsetLibrary::GetObjectProperties(UObject* Object)
{
	if (!Object || !Object->GetClass())
		return FString();
	FString Text;
	FJsonSerializer::Serialize(
		ReadMembers(AllProperties(Object->GetClass()), Object).ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text;
}

namespace
{
int32 GSetCalls = 0;
}

int32 UToolsetLibrary::StandInGetSetCallCount()
{
	return GSetCalls;
}

bool UToolsetLibrary::SetObjectProperties(UObject* Object, const FString& JsonText, EBypassContainerCheck ContainerCheck)
{
	++GSetCalls;
	if (!Object || !Object->GetClass())
		return false;
	if (ContainerCheck == EBypassContainerCheck::Check && Object->StandInGetPackageName().IsEmpty())
		return false;
	TSharedPtr<FJsonObject> Json;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(JsonText), Json) || !Json.IsValid())
		return false;
	FCommits Commits;
	if (!WriteMembers(AllProperties(Object->GetClass()), Object, MakeShared<FJsonValueObject>(Json), false, Commits))
		return false;
	Object->Modify();
	for (const TFunction<void()>& Commit : Commits)
		Commit();
	Object->PostEditChange();
	Object->MarkPackageDirty();
	return true;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, ToolsetRegistry)
