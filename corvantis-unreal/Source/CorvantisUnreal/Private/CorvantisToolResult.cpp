#include "CorvantisToolResult.h"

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
