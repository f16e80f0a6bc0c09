#pragma once

#include "City/CorvantisGraphNames.h"

class UDataAsset;

// The asset Folder/Name when it is of Class (or any class when Class is null); when another class
// holds the name, the first Name_N of Class, where a unique name put ours beside it before. Null
// when there is none, so the caller makes one.
UObject* LoadAssetOrNumberedCopyInFolder(const FString& Folder, const FString& Name, UClass* Class);

// A new data asset of the class at ClassPath (a data asset class, Blueprint ones included), under
// a unique name made from Folder/Name; not saved. Null with OutMessage when the class does not load
// or nothing was made.
UDataAsset* MakeDataAssetOfClass(const FString& Folder, const FString& Name, const FString& ClassPath, FString& OutMessage);
