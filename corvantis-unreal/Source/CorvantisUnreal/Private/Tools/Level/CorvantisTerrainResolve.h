#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Math/Box.h"

class ALandscapeProxy;
class UMaterialInterface;
class UStaticMesh;
class UWorld;
struct FObjectPropertyBase;

// The terrain tools name assets and Landscapes the way a person would; these turn such names into
// engine objects, with messages that tell the caller how to do better.

// "Props/SM_Rock" and "Content\Props\SM_Rock" -> "/Game/Props/SM_Rock.SM_Rock"; trimmed, "\" as "/".
FString NormalizeContentPath(const FString& Text);

// A content path, or a bare asset name searched under /Game. Null with OutError set; Kind is the
// noun the messages use ("material", "static mesh"), the argument's name where there is one. Built for UMaterialInterface and UStaticMesh.
template <typename T>
T* ResolveAssetByPathOrName(const FString& Text, const FString& Kind, FString& OutPath, FString& OutError);

// A Landscape proxy by label (ignoring case) or exact object name; an empty text means the first
// selected proxy or the only Landscape. Null with a code and message that end the call.
ALandscapeProxy* ResolveLandscape(UWorld* World, const FString& Text, FString& OutCode, FString& OutMessage);
// The proxies of the world that belong to the same Landscape as Proxy, without repeats.
TArray<ALandscapeProxy*> CollectLandscapeProxies(UWorld* World, ALandscapeProxy* Proxy);
// The union of those proxies' component boxes (invalid when none has one).
FBox GetLandscapeBounds(UWorld* World, ALandscapeProxy* Proxy);
// {"min", "max", "size", "center"} in cm; {} for an invalid box.
TSharedPtr<FJsonObject> BoundsToJson(const FBox& Box);
// The actor record followed by "bounds", "size_x_m", "size_y_m" (valid bounds only) and "material".
TSharedPtr<FJsonObject> LandscapeToJson(UWorld* World, ALandscapeProxy* Proxy);
// The reflected "LandscapeMaterial" object property of the Landscape classes; null on an engine without it.
FObjectPropertyBase* FindLandscapeMaterialProperty();

// The number rounded half up (floor(v + 0.5)), saturating to int32; Default when missing or not a number.
int32 GetIntArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, int32 Default);
