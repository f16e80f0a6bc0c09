#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

class AActor;
class UWorld;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// Argument readers shared by every tool handler. They never fail: a missing or unreadable member
// gives the default, so handlers state their defaults once.
CORVANTISUNREAL_API double GetNumberArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, double Default);
// The member read as text (a number or a bool as its text), trimmed at both ends.
CORVANTISUNREAL_API FString GetStringArg(const TSharedPtr<FJsonObject>& Args, const FString& Key);
CORVANTISUNREAL_API FString GetStringArgCopy(const TSharedPtr<FJsonObject>& Args, const FString& Key);
// The member read as text exactly as sent, not trimmed; empty when missing or not text.
CORVANTISUNREAL_API FString GetUntrimmedStringArg(const TSharedPtr<FJsonObject>& Args, const FString& Key);
// "actor" as sent: the actor lookup decides what blanks around a label mean.
CORVANTISUNREAL_API FString ReadActorArg(const TSharedPtr<FJsonObject>& Args);
CORVANTISUNREAL_API bool GetBoolArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, bool Default);
// For a number a tool turns into a location, rotation, scale, count or step: a missing or unreadable
// member gives Default, as GetNumberArg does; false, with OutError naming the member, when it is a
// number that is not finite or a text without a digit (the engine reads "-", "+" and "." as 0, and
// a move to 0 on a typo would be a wrong result).
CORVANTISUNREAL_API bool ReadFiniteNumberArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, double Default, double& OutValue, FString& OutError);
// What ReadFiniteNumberArg answers for a value that is not a finite number.
CORVANTISUNREAL_API FString NotFiniteError(const FString& Key);
// The engine stops the editor on a name of 1,024 characters or more, so text that becomes a name
// (a folder, an asset path) is checked against this first.
constexpr int32 MaxNameChars = 1023;
CORVANTISUNREAL_API FString TooLongForANameError(const FString& Key);
// True when Text may become a name: checked wherever a caller's text reaches one.
CORVANTISUNREAL_API bool FitsInAName(const FString& Text);
// For a content path that did not fit once completed (Full: "/Game/" before a relative path, an
// asset's ".Name" after it): TooLongForANameError when the text as given is too long already, else
// a text that says the limit counts what the path was completed with, so that a folder of exactly
// 1,023 characters is not told it is longer than 1,023.
CORVANTISUNREAL_API FString TooLongAsAPathError(const FString& Key, const FString& Given);
// A limit smaller than the name's, for text a tool extends before it becomes a name (a folder that
// gets sub-folders): "<Key> is longer than <Limit> characters", with Why after it.
CORVANTISUNREAL_API FString TooLongForError(const FString& Key, int32 Limit, const FString& Why);
// TooLongForANameError for the first of Keys whose text, or any text entry of whose array, does not
// fit in a name; empty when all fit.
CORVANTISUNREAL_API FString FindTooLongNameArg(const TSharedPtr<FJsonObject>& Args, std::initializer_list<const TCHAR*> Keys);
// The item tools' batch limit (Max Batch Items) applied to a caller's list of names, folders or tags,
// or to the members of a map of names: the refusal text for the first of Keys that holds more entries
// than the limit (an array, or an object's members), empty when all fit. Answered as "too_many".
CORVANTISUNREAL_API FString FindOverBatchArg(const TSharedPtr<FJsonObject>& Args, std::initializer_list<const TCHAR*> Keys);
// True when every part of Location is a finite number within the editor's world bounds.
CORVANTISUNREAL_API bool IsInsideWorld(const FVector& Location);
CORVANTISUNREAL_API FString OutsideWorldError(const FString& Fields, const TCHAR* What = TEXT("the actor"));
// An array's text entries, trimmed, blanks dropped; empty when the key is missing or not an array.
CORVANTISUNREAL_API TArray<FString> GetStringArrayArg(const TSharedPtr<FJsonObject>& Args, const FString& Key);
// An array's text entries, trimmed, blanks dropped; or a single text as a list of one.
CORVANTISUNREAL_API TArray<FString> GetStringListArg(const TSharedPtr<FJsonObject>& Args, const FString& Key);

// The editor's own world (never the play-in-editor one), or null while the editor is not ready.
CORVANTISUNREAL_API UWorld* GetEditorWorld();
// True for an actor in Folder or one of its subfolders, ignoring case; the folder "None" matches nothing.
CORVANTISUNREAL_API bool IsActorInFolder(const AActor* Actor, const FString& Folder);
// "Meshes/SM_Rock" -> "/Game/Meshes/SM_Rock.SM_Rock"; a path holding any "." is left as it is.
CORVANTISUNREAL_API FString NormalizeAssetPath(const FString& Path);
// The height of the first blocking surface under (X, Y) between +100000 and -100000 cm.
CORVANTISUNREAL_API bool TraceGroundZ(UWorld* World, double X, double Y, const TArray<AActor*>& Ignored, double& OutZ);
