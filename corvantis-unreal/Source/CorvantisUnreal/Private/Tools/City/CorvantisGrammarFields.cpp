#include "Tools/City/CorvantisGrammarFields.h"

#include "Misc/Char.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ToolsetLibrary.h"
#include "Tools/Kit/CorvantisKit.h"
#include "UObject/Class.h"

namespace
{
// Field key -> the property's internal name, for the object's class and its bases.
TMap<FString, FString> MakeNameTable(const UClass* Class)
{
	TMap<FString, FString> Table;
	for (const UClass* C = Class; C; C = C->GetSuperClass())
	{
		for (const FProperty& Property : C->GetProperties())
		{
			const FString Authored = Property.HasMetaData(TEXT("DisplayName")) ? Property.GetMetaData(TEXT("DisplayName")) : Property.GetName();
			Table.Add(MakeFieldKey(Authored), Property.GetName());
			Table.Add(MakeFieldKey(Property.GetName()), Property.GetName());
		}
	}
	return Table;
}

TSharedPtr<FJsonObject> MakeVector(double X, double Y, double Z)
{
	TSharedPtr<FJsonObject> Vector = MakeShared<FJsonObject>();
	Vector->SetNumberField(TEXT("x"), X);
	Vector->SetNumberField(TEXT("y"), Y);
	Vector->SetNumberField(TEXT("z"), Z);
	return Vector;
}
} // namespace

FString MakeFieldKey(const FString& Name)
{
	FString Key;
	for (int32 Index = 0; Index < Name.Len(); ++Index)
	{
		const TCHAR C = Name[Index];
		if (FChar::IsAlnum(C))
		{
			Key.AppendChar(C >= TEXT('A') && C <= TEXT('Z') ? TCHAR(C - TEXT('A') + TEXT('a')) : C);
		}
	}
	return Key;
}

TArray<FString> WriteFieldsByName(UObject* Object, const TSharedPtr<FJsonObject>& Fields)
{
	TArray<FString> NotWritten;
	if (!Fields.IsValid())
	{
		return NotWritten;
	}
	const TMap<FString, FString> Table = Object && Object->GetClass() ? MakeNameTable(Object->GetClass()) : TMap<FString, FString>();
	for (const auto& Field : Fields->Values)
	{
		const FString* Internal = Object ? Table.Find(MakeFieldKey(Field.Key)) : nullptr;
		if (!Internal)
		{
			NotWritten.Add(Field.Key);
			continue;
		}
		TSharedPtr<FJsonObject> One = MakeShared<FJsonObject>();
		One->SetField(*Internal, Field.Value);
		FString Text;
		FJsonSerializer::Serialize(One.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		if (!UToolsetLibrary::SetObjectProperties(Object, Text, EBypassContainerCheck::Bypass))
		{
			NotWritten.Add(Field.Key);
		}
	}
	return NotWritten;
}

TSharedPtr<FJsonObject> MakeModuleInfo(const FKitMesh& Mesh, const FString& Symbol, bool bScalable)
{
	const bool bAlongX = Mesh.Size.X >= Mesh.Size.Y;
	TSharedPtr<FJsonObject> Info = MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> MeshRef = MakeShared<FJsonObject>();
	MeshRef->SetStringField(TEXT("refPath"), Mesh.Path);
	Info->SetObjectField(TEXT("mesh"), MeshRef);
	Info->SetStringField(TEXT("symbol"), Symbol);
	Info->SetBoolField(TEXT("scalable"), bScalable);
	Info->SetBoolField(TEXT("guessSize"), false);
	Info->SetNumberField(TEXT("size"), bAlongX ? Mesh.Size.X : Mesh.Size.Y);
	Info->SetBoolField(TEXT("guessPivotOffset"), true);
	Info->SetObjectField(TEXT("pivotOffset"), MakeVector(0.0, 0.0, 0.0));
	// A module lies along its longer side, so it faces across it.
	Info->SetStringField(TEXT("meshForwardAxis"), bAlongX ? TEXT("Y") : TEXT("X"));
	Info->SetBoolField(TEXT("flipForwardAxis"), false);
	TSharedPtr<FJsonObject> Color = MakeShared<FJsonObject>();
	Color->SetNumberField(TEXT("r"), 0.2);
	Color->SetNumberField(TEXT("g"), 0.6);
	Color->SetNumberField(TEXT("b"), 1.0);
	Color->SetNumberField(TEXT("a"), 1.0);
	Info->SetObjectField(TEXT("debugColor"), Color);
	return Info;
}

TSharedPtr<FJsonObject> MakeRuleRecord(const FString& RuleText, const TArray<TSharedPtr<FJsonValue>>& Modules)
{
	TSharedPtr<FJsonObject> Rule = MakeShared<FJsonObject>();
	Rule->SetNumberField(TEXT("position on slot"), 0.5);
	Rule->SetBoolField(TEXT("override profile grammar"), true);
	Rule->SetStringField(TEXT("grammar"), RuleText);
	Rule->SetArrayField(TEXT("modules Infos"), Modules);
	Rule->SetBoolField(TEXT("use up vector"), false);
	Rule->SetObjectField(TEXT("up vector"), MakeVector(0.0, 0.0, 0.0));
	for (const TCHAR* Name : {TEXT("rand Pos Range"), TEXT("rand Rot Range"), TEXT("rand Scale Range"), TEXT("pos Offset")})
	{
		Rule->SetObjectField(Name, MakeVector(0.0, 0.0, 0.0));
	}
	Rule->SetObjectField(TEXT("override scale"), MakeVector(1.0, 1.0, 1.0));
	Rule->SetBoolField(TEXT("spawn Spline Mesh"), false);
	Rule->SetNumberField(TEXT("spline Mesh angle Threshold"), 0.998);
	Rule->SetBoolField(TEXT("set Spline Mesh Roll"), false);
	Rule->SetNumberField(TEXT("spline Roll Degrees"), 0.0);
	return Rule;
}
