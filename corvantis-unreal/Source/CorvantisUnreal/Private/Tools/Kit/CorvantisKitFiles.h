#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

// The files the plug-in keeps for the user (kit profiles, the city set-up) are the user's: a save
// never leaves half a file behind and never drops one that could not be read.

// The object as indented JSON text, as the engine's default writer prints it.
FString WriteJsonFileText(const TSharedRef<FJsonObject>& Object);

// The file's JSON object; null when it is missing, cannot be read or holds anything else.
TSharedPtr<FJsonObject> ReadJsonObjectFile(const FString& Path);

// Writes Text (UTF-8, no byte-order mark) to a temporary file beside Path, then renames it over
// Path, so an interrupted or failed write leaves the old file whole. False when nothing was replaced.
bool SaveTextFileAtomically(const FString& Path, const FString& Text);

// Before a file that is not a JSON object is replaced, it is kept as "<file>.unreadable" (then
// "-2", "-3"..., never over an earlier copy) with a warning naming both. False when it is there
// and could not be moved: the caller must then leave it alone.
bool KeepUnreadableJsonFile(const FString& Path);

// Both of the above: the one way the plug-in replaces a JSON file of the user's.
bool SaveJsonFileKeepingUnreadable(const FString& Path, const TSharedRef<FJsonObject>& Object);
