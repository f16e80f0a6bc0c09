#include "Tools/CorvantisToolResult.h"

#include "Dom/JsonValue.h"

TSharedPtr<FJsonObject> MakeToolError(const FString& Code, const FString& Message)
{
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetBoolField(TEXT("ok"), false);
	Result->SetStringField(TEXT("code"), Code);
	Result->SetStringField(TEXT("message"), Message);
	return Result;
}

TSharedPtr<FJsonObject> MarkToolOk(const TSharedPtr<FJsonObject>& Result)
{
	if (Result.IsValid())
	{
		Result->SetBoolField(TEXT("ok"), true);
	}
	return Result;
}

TSharedPtr<FJsonObject> MakeUnavailableResult(const FString& ToolName)
{
	return MakeToolError(TEXT("unavailable"), FString::Printf(TEXT("%s is not available in this build of the plug-in."), *ToolName));
}

void AddItemError(TArray<TSharedPtr<FJsonValue>>& Errors, int32 Item, const FString& Message)
{
	if (Errors.Num() >= 10)
	{
		return;
	}
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetNumberField(TEXT("item"), Item);
	Entry->SetStringField(TEXT("message"), Message);
	Errors.Add(MakeShared<FJsonValueObject>(Entry));
}
