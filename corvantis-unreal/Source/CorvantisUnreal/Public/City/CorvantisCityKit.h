#pragma once

#include "CoreMinimal.h"
#include "Kit/CorvantisKitTypes.h"
#include "Dom/JsonObject.h"

class UObject;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// What the PCG module's city build uses of the kit code to fill a city graph copy and record it.

// One member per layer of the purpose (the city's when the purpose is empty or "city") saying
// whether the kit fills it and with what.
CORVANTISUNREAL_API TSharedPtr<FJsonObject> DescribeKitLayers(const FKit& Kit, const FString& Purpose);

// Where the city generator keeps the record of a city graph: Saved/Norwenthal/Cities/<folder>.json,
// named by the last folder of the graph's package; empty when that folder has no name.
CORVANTISUNREAL_API FString CityGraphRecordPath(const UObject* Graph);

// A name that becomes a content folder or asset name: trimmed, blanks as "_", every character that
// is not a letter, a digit, "_" or "-" dropped, at most 64 characters; Fallback when nothing but
// underscores is left. Package names refuse what file names allow (".", ",", "'", "&", "!", "~",
// "@", "#", dot-only names), so the file-name rule does not serve here.
CORVANTISUNREAL_API FString MakeContentName(const FString& Text, const TCHAR* Fallback);

// Writes the fields one by one through the toolset library, each found by its key among the
// authored and internal names of the object's properties (its class's own first, then its bases').
// Result the keys, spelled as given, that were not written: unknown ones (never sent to the engine)
// and those the engine refused. Without an object every key is returned.
CORVANTISUNREAL_API TArray<FString> WriteFieldsByName(UObject* Object, const TSharedPtr<FJsonObject>& Fields);

// A field name reduced to its letters and digits, ASCII capitals lowered: "shape Grammar Rules",
// "Shape_Grammar_Rules" and "shapegrammarrules" are one key.
CORVANTISUNREAL_API FString MakeFieldKey(const FString& Name);

// The one way the plug-in replaces a JSON file of the user's: a file that is not a JSON object is
// kept aside first, a read-only file is left alone, the new text goes in through a move. An object
// holding a number that is not finite is never written (the file would no longer read as JSON):
// false, and the file stays as it was.
CORVANTISUNREAL_API bool SaveJsonFileKeepingUnreadable(const FString& Path, const TSharedRef<FJsonObject>& Object);
