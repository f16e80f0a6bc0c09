#include "Tools/CorvantisToolSchema.h"

namespace
{
TSharedPtr<FJsonObject> TypedProp(const TCHAR* Type, const FString& Description)
{
	TSharedPtr<FJsonObject> Prop = MakeShared<FJsonObject>();
	Prop->SetStringField(TEXT("type"), Type);
	Prop->SetStringField(TEXT("description"), Description);
	return Prop;
}

TSharedPtr<FJsonObject> ItemsOfType(const TCHAR* Type)
{
	TSharedPtr<FJsonObject> Items = MakeShared<FJsonObject>();
	Items->SetStringField(TEXT("type"), Type);
	return Items;
}

TSharedPtr<FJsonValue> AsValue(const TSharedPtr<FJsonObject>& Object)
{
	return MakeShared<FJsonValueObject>(Object);
}
} // namespace

TSharedPtr<FJsonValue> MakeToolEntry(const FString& Name, const FString& Description, const TSharedPtr<FJsonObject>& InputSchema)
{
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("name"), Name);
	Entry->SetStringField(TEXT("description"), Description);
	Entry->SetObjectField(TEXT("inputSchema"), InputSchema);
	return AsValue(Entry);
}

TSharedPtr<FJsonObject> MakeInputSchema(const FToolProperties& Properties, const TArray<TSharedPtr<FJsonValue>>& Required)
{
	TSharedPtr<FJsonObject> PropertiesObject = MakeShared<FJsonObject>();
	for (const auto& Pair : Properties)
	{
		PropertiesObject->SetField(Pair.Key, Pair.Value);
	}
	TSharedPtr<FJsonObject> Schema = MakeShared<FJsonObject>();
	Schema->SetStringField(TEXT("type"), TEXT("object"));
	Schema->SetObjectField(TEXT("properties"), PropertiesObject);
	if (Required.Num() > 0)
	{
		Schema->SetArrayField(TEXT("required"), Required);
	}
	return Schema;
}

TArray<TSharedPtr<FJsonValue>> MakeRequiredList(const TArray<FString>& Names)
{
	TArray<TSharedPtr<FJsonValue>> List;
	for (const FString& Name : Names)
	{
		List.Add(MakeShared<FJsonValueString>(Name));
	}
	return List;
}

TSharedPtr<FJsonValue> StringProp(const FString& Description)
{
	return AsValue(TypedProp(TEXT("string"), Description));
}
TSharedPtr<FJsonValue> NumberProp(const FString& Description)
{
	return AsValue(TypedProp(TEXT("number"), Description));
}
TSharedPtr<FJsonValue> BoolProp(const FString& Description)
{
	return AsValue(TypedProp(TEXT("boolean"), Description));
}

TSharedPtr<FJsonValue> EnumProp(const FString& Description, const TArray<FString>& Allowed)
{
	TSharedPtr<FJsonObject> Prop = TypedProp(TEXT("string"), Description);
	Prop->SetArrayField(TEXT("enum"), MakeRequiredList(Allowed));
	return AsValue(Prop);
}

TSharedPtr<FJsonValue> StringArrayProp(const FString& Description)
{
	TSharedPtr<FJsonObject> Prop = TypedProp(TEXT("array"), Description);
	Prop->SetObjectField(TEXT("items"), ItemsOfType(TEXT("string")));
	return AsValue(Prop);
}

TSharedPtr<FJsonValue> NumberArrayProp(const FString& Description)
{
	TSharedPtr<FJsonObject> Prop = TypedProp(TEXT("array"), Description);
	Prop->SetObjectField(TEXT("items"), ItemsOfType(TEXT("number")));
	Prop->SetNumberField(TEXT("minItems"), 3);
	Prop->SetNumberField(TEXT("maxItems"), 3);
	return AsValue(Prop);
}

TSharedPtr<FJsonValue> MapProp(const FString& Description)
{
	TSharedPtr<FJsonObject> Prop = TypedProp(TEXT("object"), Description);
	Prop->SetBoolField(TEXT("additionalProperties"), true);
	return AsValue(Prop);
}

TSharedPtr<FJsonValue> ObjectProp(const FString& Description, const FToolProperties& Properties)
{
	// {"type", "properties"} as an input schema without "required", then the description.
	TSharedPtr<FJsonObject> Prop = MakeInputSchema(Properties, {});
	Prop->SetStringField(TEXT("description"), Description);
	return AsValue(Prop);
}

TSharedPtr<FJsonValue> ObjectArrayProp(const FString& Description, const FToolProperties& ItemProperties)
{
	TSharedPtr<FJsonObject> Prop = TypedProp(TEXT("array"), Description);
	Prop->SetObjectField(TEXT("items"), MakeInputSchema(ItemProperties, {}));
	return AsValue(Prop);
}

void AddToolAnnotations(TArray<TSharedPtr<FJsonValue>>& Tools, const FString& ToolName, const FString& HintKey)
{
	for (const TSharedPtr<FJsonValue>& Value : Tools)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object)
		{
			continue;
		}
		const TSharedPtr<FJsonObject> Entry = Value->AsObject();
		const TSharedPtr<FJsonValue> Name = Entry.IsValid() ? Entry->TryGetField(TEXT("name")) : nullptr;
		if (!Name.IsValid() || Name->Type != EJson::String || !Name->AsString().Equals(ToolName, ESearchCase::IgnoreCase))
		{
			continue;
		}
		TSharedPtr<FJsonObject> Annotations = MakeShared<FJsonObject>();
		Annotations->SetBoolField(HintKey, true);
		Entry->SetObjectField(TEXT("annotations"), Annotations);
	}
}

void AddTool(
	TArray<TSharedPtr<FJsonValue>>& Tools, const FString& Name, const FString& Description, const FToolProperties& Properties, const TArray<FString>& Required)
{
	Tools.Add(MakeToolEntry(Name, Description, MakeInputSchema(Properties, MakeRequiredList(Required))));
}
