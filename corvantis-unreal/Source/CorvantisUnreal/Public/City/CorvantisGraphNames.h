#pragma once

#include "CoreMinimal.h"

class UClass;
class UObject;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// What a node of a city graph does, read from a name or an object path: a building grammar
// ("bldg", "building", and no road word), a road grammar ("road", "sidewalk", "lane", "path", and no
// building word), vegetation ("tree", "forest", "veg", ...). Words match whole or with "s"/"es"
// added; words of six letters or more also anywhere inside the name. The PCG module reads graphs
// with them, so they are exported.
CORVANTISUNREAL_API bool IsBuildingGrammarName(const FString& Text);
CORVANTISUNREAL_API bool IsRoadGrammarName(const FString& Text);
CORVANTISUNREAL_API bool IsVegetationName(const FString& Text);
// The same word test for one list of words: true when the name holds any of them.
CORVANTISUNREAL_API bool NameHoldsWord(const FString& Text, const TArray<FString>& Words);

// The asset Folder/Name.Name, loaded quietly; null when missing, or when Class is given and the
// asset is of neither that class nor a subclass.
CORVANTISUNREAL_API UObject* LoadAssetInFolder(const FString& Folder, const FString& Name, UClass* Class);

// The asset Folder/Name when one of the template's class is there already (or the numbered copy
// made beside another class's asset under the name); otherwise a copy of the template under a
// unique name made from Folder/Name (not saved). Null without a template or when
// the copy fails.
CORVANTISUNREAL_API UObject* DuplicateOrReuseAsset(UObject* Template, const FString& Folder, const FString& Name);
