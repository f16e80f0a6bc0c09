#include "Tools/CorvantisToolResult.h"

#include "Tools/CorvantisToolArgs.h"

namespace
{
const TCHAR* const OwnFields[] = {TEXT("ok"), TEXT("code"), TEXT("message"), TEXT("state"), TEXT("label"), TEXT("image_base64"), TEXT("image_mime")};

TSharedRef<FJsonObject> PayloadOrNew(const TSharedPtr<FJsonObject>& Payload)
{
	return Payload.IsValid() ? Payload.ToSharedRef() : MakeShared<FJsonObject>();
}
} // namespace

FCorvantisToolResult::FCorvantisToolResult() : FCorvantisToolResult(MakeToolError(CorvantisToolCode::Empty, TEXT("No result from Unreal.")))
{
}

FCorvantisToolResult::FCorvantisToolResult(const TSharedRef<FJsonObject>& InObject) : Object(InObject)
{
}

void FCorvantisToolResult::ReadLabel()
{
	const TSharedPtr<FJsonValue> Value = Object->TryGetField(TEXT("label"));
	bHasLabel = Value.IsValid() && Value->Type == EJson::String;
	Label = bHasLabel ? Value->AsString() : FString();
}

void FCorvantisToolResult::ReadImage()
{
	Object->TryGetStringField(TEXT("image_base64"), ImageBase64);
	if (HasImage())
	{
		Object->TryGetStringField(TEXT("image_mime"), ImageMime);
	}
}

FCorvantisToolResult MarkToolOk(const TSharedPtr<FJsonObject>& Payload)
{
	FCorvantisToolResult Result(PayloadOrNew(Payload));
	Result.Object->SetBoolField(TEXT("ok"), true);
	Result.ReadLabel();
	Result.ReadImage();
	return Result;
}

FCorvantisToolResult MakeToolError(const FString& Code, const FString& Message)
{
	FCorvantisToolResult Result(MakeShared<FJsonObject>());
	Result.Object->SetBoolField(TEXT("ok"), false);
	Result.Object->SetStringField(TEXT("code"), Code);
	Result.Object->SetStringField(TEXT("message"), Message);
	Result.bOk = false;
	Result.Code = Code;
	Result.Message = Message;
	return Result;
}

FCorvantisToolResult FCorvantisToolResult::Partial(const TSharedPtr<FJsonObject>& Payload, const TArray<TSharedPtr<FJsonValue>>& Errors, const FString& Message)
{
	const TSharedRef<FJsonObject> Object = PayloadOrNew(Payload);
	Object->SetStringField(TEXT("state"), TEXT("partial"));
	if (!Message.IsEmpty())
	{
		Object->SetStringField(TEXT("message"), Message);
	}
	if (Errors.Num() > 0)
	{
		Object->SetArrayField(TEXT("errors"), Errors);
	}
	FCorvantisToolResult Result = MarkToolOk(Object);
	Result.bPartial = true;
	Result.Message = Message;
	return Result;
}

FCorvantisToolResult FCorvantisToolResult::Image(const TSharedPtr<FJsonObject>& Payload, const FString& Base64, const FString& Mime)
{
	const TSharedRef<FJsonObject> Object = PayloadOrNew(Payload);
	Object->SetStringField(TEXT("image_base64"), Base64);
	if (!Mime.IsEmpty())
	{
		Object->SetStringField(TEXT("image_mime"), Mime);
	}
	FCorvantisToolResult Result = MarkToolOk(Object);
	Result.ImageBase64 = Base64;
	Result.ImageMime = Mime;
	return Result;
}

FCorvantisToolResult FCorvantisToolResult::FromJson(const TSharedPtr<FJsonObject>& Object)
{
	if (!Object.IsValid())
	{
		return FCorvantisToolResult();
	}
	FCorvantisToolResult Result(Object.ToSharedRef());
	// A result without "ok" counts as a success.
	Result.bOk = true;
	Object->TryGetBoolField(TEXT("ok"), Result.bOk);
	Object->TryGetStringField(TEXT("code"), Result.Code);
	Object->TryGetStringField(TEXT("message"), Result.Message);
	FString State;
	Object->TryGetStringField(TEXT("state"), State);
	Result.bPartial = State.Equals(TEXT("partial"), ESearchCase::IgnoreCase);
	Result.ReadImage();
	Result.ReadLabel();
	return Result;
}

FCorvantisToolResult& FCorvantisToolResult::With(const FString& Key, const TSharedPtr<FJsonValue>& Value)
{
	for (const TCHAR* Own : OwnFields)
	{
		// The fields beside the JSON would no longer tell the truth: such members are set by the makers above.
		check(!Key.Equals(Own, ESearchCase::IgnoreCase));
	}
	Object->SetField(Key, Value);
	return *this;
}

FCorvantisToolResult MakeUnavailableResult(const FString& ToolName)
{
	return MakeToolError(CorvantisToolCode::Unavailable, FString::Printf(TEXT("%s is not available in this build of the plug-in."), *ToolName));
}

TSharedRef<FJsonObject> FCorvantisToolResult::CopyPayload() const
{
	const TSharedRef<FJsonObject> Payload = MakeShared<FJsonObject>(*Object);
	Payload->RemoveField(TEXT("ok"));
	return Payload;
}

FCorvantisToolResult MakeNoEditorResult()
{
	return MakeToolError(CorvantisToolCode::NoEditor, TEXT("Unreal Editor is not ready."));
}

UWorld* RequireEditorWorld(FCorvantisToolResult& OutRefusal)
{
	UWorld* World = GetEditorWorld();
	if (!World)
	{
		OutRefusal = MakeNoEditorResult();
	}
	return World;
}

namespace
{
constexpr int32 MaxListedEntries = 10;
} // namespace

void SetCappedListField(FJsonObject& Result, const FString& Key, const TArray<TSharedPtr<FJsonValue>>& List)
{
	TArray<TSharedPtr<FJsonValue>> Listed;
	for (int32 Index = 0; Index < List.Num() && Index < MaxListedEntries; ++Index)
	{
		Listed.Add(List[Index]);
	}
	Result.SetArrayField(Key, Listed);
	if (List.Num() > Listed.Num())
	{
		Result.SetNumberField(Key + TEXT("_more"), List.Num() - Listed.Num());
	}
}

void AddItemError(TArray<TSharedPtr<FJsonValue>>& Errors, int32 Item, const FString& Message)
{
	if (Errors.Num() >= MaxListedEntries)
	{
		return;
	}
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetNumberField(TEXT("item"), Item);
	Entry->SetStringField(TEXT("message"), Message);
	Errors.Add(MakeShared<FJsonValueObject>(Entry));
}
