#include "Tools/CorvantisToolArgs.h"

#include "CollisionQueryParams.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Settings/CorvantisSettingsReaders.h"

double GetNumberArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, double Default)
{
	double Value = Default;
	if (!Args.IsValid() || !Args->HasField(Key) || !Args->TryGetNumberField(Key, Value))
	{
		return Default;
	}
	return Value;
}

FString GetStringArg(const TSharedPtr<FJsonObject>& Args, const FString& Key)
{
	return GetUntrimmedStringArg(Args, Key).TrimStartAndEnd();
}

FString GetStringArgCopy(const TSharedPtr<FJsonObject>& Args, const FString& Key)
{
	return GetStringArg(Args, Key);
}

FString GetUntrimmedStringArg(const TSharedPtr<FJsonObject>& Args, const FString& Key)
{
	FString Value;
	if (!Args.IsValid() || !Args->TryGetStringField(Key, Value))
	{
		return FString();
	}
	return Value;
}

FString ReadActorArg(const TSharedPtr<FJsonObject>& Args)
{
	return GetUntrimmedStringArg(Args, TEXT("actor"));
}

bool GetBoolArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, bool Default)
{
	bool Value = Default;
	if (!Args.IsValid() || !Args->TryGetBoolField(Key, Value))
	{
		return Default;
	}
	return Value;
}

namespace
{
// Half the size of the largest world the editor holds, in cm: no actor may lie further from the
// origin on any axis.
const double WorldHalfExtentCm = 4398046511104.0;

bool HasDigit(const FString& Text)
{
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		if (FChar::IsDigit(Text[Index]))
		{
			return true;
		}
	}
	return false;
}
} // namespace

bool ReadFiniteNumberArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, double Default, double& OutValue, FString& OutError)
{
	OutValue = GetNumberArg(Args, Key, Default);
	const TSharedPtr<FJsonValue> Member = Args.IsValid() ? Args->TryGetField(Key) : nullptr;
	const bool bDigitlessText = Member.IsValid() && Member->Type == EJson::String && Member->AsString().IsNumeric() && !HasDigit(Member->AsString());
	if (bDigitlessText || !FMath::IsFinite(OutValue))
	{
		OutError = NotFiniteError(Key);
		return false;
	}
	return true;
}

FString NotFiniteError(const FString& Key)
{
	return FString::Printf(TEXT("%s must be a finite number"), *Key);
}

FString TooLongForANameError(const FString& Key)
{
	return FString::Printf(TEXT("%s is longer than %d characters"), *Key, MaxNameChars);
}

bool FitsInAName(const FString& Text)
{
	return Text.Len() <= MaxNameChars;
}

FString TooLongAsAPathError(const FString& Key, const FString& Given)
{
	if (!FitsInAName(Given.TrimStartAndEnd()))
	{
		return TooLongForANameError(Key);
	}
	return FString::Printf(TEXT("%s is longer than %d characters as the full content path it stands for: the limit counts the /Game/ a relative path is "
								"read under and an asset's name after the dot"),
		*Key,
		MaxNameChars);
}

FString TooLongForError(const FString& Key, int32 Limit, const FString& Why)
{
	return FString::Printf(TEXT("%s is longer than %d characters%s"), *Key, Limit, *Why);
}

FString FindTooLongNameArg(const TSharedPtr<FJsonObject>& Args, std::initializer_list<const TCHAR*> Keys)
{
	for (const TCHAR* Key : Keys)
	{
		const TSharedPtr<FJsonValue> Member = Args.IsValid() ? Args->TryGetField(Key) : nullptr;
		TArray<TSharedPtr<FJsonValue>> Entries;
		if (Member.IsValid() && Member->Type == EJson::Array)
		{
			Entries = Member->AsArray();
		}
		else if (Member.IsValid())
		{
			Entries.Add(Member);
		}
		for (const TSharedPtr<FJsonValue>& Entry : Entries)
		{
			FString Text;
			if (Entry.IsValid() && Entry->Type == EJson::String && Entry->TryGetString(Text) && !FitsInAName(Text.TrimStartAndEnd()))
			{
				return TooLongForANameError(Key);
			}
		}
	}
	return FString();
}

FString FindOverBatchArg(const TSharedPtr<FJsonObject>& Args, std::initializer_list<const TCHAR*> Keys)
{
	const int32 Limit = GetMaxBatchItems();
	for (const TCHAR* Key : Keys)
	{
		const TSharedPtr<FJsonValue> Member = Args.IsValid() ? Args->TryGetField(Key) : nullptr;
		const int32 Entries = !Member.IsValid() ? 0
			: Member->Type == EJson::Array      ? Member->AsArray().Num()
			: Member->Type == EJson::Object     ? Member->AsObject()->Values.Num()
												: 0;
		if (Entries > Limit)
		{
			return FString::Printf(TEXT("%s holds %d entries; the limit is %d per call."), Key, Entries, Limit);
		}
	}
	return FString();
}

bool IsInsideWorld(const FVector& Location)
{
	for (const double Part : {Location.X, Location.Y, Location.Z})
	{
		if (!FMath::IsFinite(Part) || FMath::Abs(Part) > WorldHalfExtentCm)
		{
			return false;
		}
	}
	return true;
}

FString OutsideWorldError(const FString& Fields, const TCHAR* What)
{
	return FString::Printf(TEXT("%s would put %s outside the world (more than %.0f cm from the origin)"), *Fields, What, WorldHalfExtentCm);
}

TArray<FString> GetStringArrayArg(const TSharedPtr<FJsonObject>& Args, const FString& Key)
{
	TArray<FString> List;
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (!Args.IsValid() || !Args->TryGetArrayField(Key, Array) || !Array)
	{
		return List;
	}
	for (const TSharedPtr<FJsonValue>& Entry : *Array)
	{
		FString Text;
		if (Entry.IsValid() && Entry->TryGetString(Text))
		{
			Text.TrimStartAndEndInline();
			if (!Text.IsEmpty())
			{
				List.Add(Text);
			}
		}
	}
	return List;
}

TArray<FString> GetStringListArg(const TSharedPtr<FJsonObject>& Args, const FString& Key)
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (Args.IsValid() && Args->TryGetArrayField(Key, Array) && Array)
	{
		return GetStringArrayArg(Args, Key);
	}
	TArray<FString> List;
	const FString Single = GetStringArg(Args, Key);
	if (!Single.IsEmpty())
	{
		List.Add(Single);
	}
	return List;
}

UWorld* GetEditorWorld()
{
	return GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
}

bool IsActorInFolder(const AActor* Actor, const FString& Folder)
{
	if (!Actor || Folder.IsEmpty() || Folder.Equals(TEXT("None"), ESearchCase::IgnoreCase))
	{
		return false;
	}
	const FString ActorFolder = Actor->GetFolderPath().ToString();
	return ActorFolder.Equals(Folder, ESearchCase::IgnoreCase) || ActorFolder.StartsWith(Folder + TEXT("/"), ESearchCase::IgnoreCase);
}

FString NormalizeAssetPath(const FString& Path)
{
	FString Result = Path.TrimStartAndEnd();
	if (Result.IsEmpty())
	{
		return Result;
	}
	if (!Result.StartsWith(TEXT("/")))
	{
		Result = TEXT("/Game/") + Result;
	}
	int32 Dot = INDEX_NONE;
	if (!Result.FindChar(TEXT('.'), Dot))
	{
		int32 Slash = INDEX_NONE;
		Result.FindLastChar(TEXT('/'), Slash);
		Result += TEXT(".") + Result.Mid(Slash + 1);
	}
	return Result;
}

bool TraceGroundZ(UWorld* World, double X, double Y, const TArray<AActor*>& Ignored, double& OutZ)
{
	if (!World)
	{
		return false;
	}
	FCollisionQueryParams Params(FName(TEXT("CorvantisGround")), /*bTraceComplex=*/false);
	Params.AddIgnoredActors(Ignored);
	FHitResult Hit;
	if (!World->LineTraceSingleByChannel(Hit, FVector(X, Y, 100000.0), FVector(X, Y, -100000.0), ECC_Visibility, Params) || !Hit.bBlockingHit)
	{
		return false;
	}
	OutZ = Hit.ImpactPoint.Z;
	return true;
}
