#pragma once

#include "City/CorvantisCityKit.h"

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

// The files the plug-in keeps for the user (kit profiles, the city set-up) are the user's: a save
// never leaves half a file behind and never drops one that could not be read.

// The object as indented JSON text, as the engine's default writer prints it.
FString WriteJsonFileText(const TSharedRef<FJsonObject>& Object);

// The file's JSON object; null when it is missing, cannot be read or holds anything else.
TSharedPtr<FJsonObject> ReadJsonObjectFile(const FString& Path);

// Where a save keeps the old file while the new one is moved in: "<file>.bak".
FString GetSetAsideFilePath(const FString& Path);

// The file that holds what was last saved at Path: Path itself, or, when a save stopped after
// setting the old file aside, its "<file>.bak". Empty when there is neither.
FString FindSavedFile(const FString& Path);

// ReadJsonObjectFile of FindSavedFile: the one way the plug-in reads a JSON file of the user's.
TSharedPtr<FJsonObject> ReadSavedJsonObjectFile(const FString& Path);

// Writes Text (UTF-8, no byte-order mark) to a temporary file beside Path and moves it in. The
// engine's file manager replaces a file by deleting it before the rename, so the old file is first
// moved aside to "<file>.bak" and deleted only once the new one is in place: whenever the save fails
// or stops, Path or its ".bak" still holds the old text whole. False when Path was not replaced.
bool SaveTextFileAtomically(const FString& Path, const FString& Text);

// Before a file that is not a JSON object is replaced, it is kept as "<file>.unreadable" (then
// "-2", "-3"..., never over an earlier copy) with a warning naming both. False when it is there
// and could not be moved: the caller must then leave it alone.
bool KeepUnreadableJsonFile(const FString& Path);

// Where Value holds a number that is not finite: the member's path under Path (members joined by
// ".", elements as "[i]"); empty when every number is finite. The engine's writer prints such a
// number as "inf" or "nan", which no JSON reader takes back.
FString FindNonFiniteNumber(const TSharedPtr<FJsonValue>& Value, const FString& Path);

// SaveJsonFileKeepingUnreadable (CorvantisCityKit.h) does both of the above.
