#pragma once

#include "CorvantisGraphNames.h"

class UDataAsset;

// A new data asset of the class at ClassPath (a data asset class, Blueprint ones included), under
// a unique name made from Folder/Name; not saved. Null with OutMessage when the class does not load
// or nothing was made.
UDataAsset* MakeDataAssetOfClass(const FString& Folder, const FString& Name, const FString& ClassPath, FString& OutMessage);
