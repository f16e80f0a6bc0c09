#include "Tools/Level/CorvantisTerrainResolve.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/Selection.h"
#include "Engine/StaticMesh.h"
#include "EngineUtils.h"
#include "Landscape.h"
#include "LandscapeProxy.h"
#include "Materials/MaterialInterface.h"
#include "Modules/ModuleManager.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

FString NormalizeContentPath(const FString& Text)
{
	FString Path = Text.TrimStartAndEnd().Replace(TEXT("\\"), TEXT("/"));
	if (Path.IsEmpty())
	{
		return Path;
	}
	if (Path.StartsWith(TEXT("Content/"), ESearchCase::IgnoreCase))
	{
		Path = TEXT("/Game/") + Path.Mid(8);
	}
	if (!Path.StartsWith(TEXT("/")))
	{
		Path = TEXT("/Game/") + Path;
	}
	int32 Slash = INDEX_NONE;
	Path.FindLastChar(TEXT('/'), Slash);
	const FString Segment = Path.Mid(Slash + 1);
	if (!Segment.Contains(TEXT(".")))
	{
		Path += TEXT(".") + Segment;
	}
	return Path;
}

namespace
{
// Loaded as any object, so that a path naming an asset of another class can say what it is.
UObject* LoadQuietly(const FString& ObjectPath)
{
	return StaticLoadObject(UObject::StaticClass(), nullptr, *ObjectPath, nullptr, LOAD_NoWarn | LOAD_Quiet);
}

bool IsUnderGame(const FAssetData& Asset)
{
	return Asset.PackageName.ToString().StartsWith(TEXT("/Game/"));
}
} // namespace

template <typename T>
T* ResolveAssetByPathOrName(const FString& Text, const FString& Kind, FString& OutPath, FString& OutError)
{
	const FString Trimmed = Text.TrimStartAndEnd();
	if (Trimmed.IsEmpty())
	{
		OutError = FString::Printf(TEXT("%s is empty"), *Kind);
		return nullptr;
	}
	OutPath = NormalizeContentPath(Trimmed);
	// Loading makes the path a name, and the engine stops on one this long.
	if (!FitsInAName(OutPath))
	{
		OutError = TooLongAsAPathError(Kind, Trimmed);
		return nullptr;
	}
	if (UObject* Loaded = LoadQuietly(OutPath))
	{
		if (T* Typed = Cast<T>(Loaded))
		{
			return Typed;
		}
		OutError = FString::Printf(TEXT("%s is a %s, not a %s"), *OutPath, Loaded->GetClass() ? *Loaded->GetClass()->GetName() : TEXT("Object"), *Kind);
		return nullptr;
	}
	if (Trimmed.Replace(TEXT("\\"), TEXT("/")).Contains(TEXT("/")))
	{
		OutError = FString::Printf(TEXT("%s not found: %s (use list_assets to find the exact path)"), *Kind, *OutPath);
		return nullptr;
	}

	FString Name = Trimmed;
	int32 Dot = INDEX_NONE;
	if (Name.FindChar(TEXT('.'), Dot))
	{
		Name = Name.Left(Dot);
	}
	TArray<FAssetData> Assets;
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry")))
		.Get()
		.GetAssetsByClass(T::StaticClass()->GetClassPathName(), Assets, /*bSearchSubClasses=*/true);
	TArray<FString> Matches;
	for (const FAssetData& Asset : Assets)
	{
		if (IsUnderGame(Asset) && Asset.AssetName.ToString().Equals(Name, ESearchCase::IgnoreCase))
		{
			Matches.Add(Asset.GetObjectPathString());
		}
	}
	if (Matches.Num() == 1)
	{
		OutPath = Matches[0];
		T* Typed = Cast<T>(LoadQuietly(OutPath));
		if (!Typed)
		{
			OutError = FString::Printf(TEXT("could not load %s"), *OutPath);
		}
		return Typed;
	}
	if (Matches.Num() == 0)
	{
		OutError = FString::Printf(TEXT("%s not found: %s (use list_assets to find the exact path)"), *Kind, *Trimmed);
		return nullptr;
	}
	FString Listed;
	for (int32 Index = 0; Index < Matches.Num() && Index < 5; ++Index)
	{
		Listed += (Index > 0 ? TEXT(", ") : TEXT("")) + Matches[Index];
	}
	OutError = FString::Printf(TEXT("several %s assets are named %s: %s. Pass the full path."), *Kind, *Name, *Listed);
	return nullptr;
}

template UMaterialInterface* ResolveAssetByPathOrName<UMaterialInterface>(const FString&, const FString&, FString&, FString&);
template UStaticMesh* ResolveAssetByPathOrName<UStaticMesh>(const FString&, const FString&, FString&, FString&);

namespace
{
// A proxy's Landscape: its landscape actor, or the proxy itself when it has none.
ALandscapeProxy* OwningLandscape(ALandscapeProxy* Proxy)
{
	ALandscape* Landscape = Proxy->GetLandscapeActor();
	return Landscape ? static_cast<ALandscapeProxy*>(Landscape) : Proxy;
}
} // namespace

ALandscapeProxy* ResolveLandscape(UWorld* World, const FString& Text, FString& OutCode, FString& OutMessage)
{
	if (!World)
	{
		const FCorvantisToolResult NoEditor = MakeNoEditorResult();
		OutCode = NoEditor.GetCode();
		OutMessage = NoEditor.GetMessage();
		return nullptr;
	}
	if (Text.IsEmpty())
	{
		if (GEditor)
		{
			for (UObject* Selected : *GEditor->GetSelectedActors())
			{
				if (ALandscapeProxy* Proxy = Cast<ALandscapeProxy>(Selected))
				{
					return Proxy;
				}
			}
		}
		TArray<ALandscapeProxy*> Landscapes;
		for (TActorIterator<ALandscapeProxy> It(World); It; ++It)
		{
			Landscapes.AddUnique(OwningLandscape(*It));
		}
		if (Landscapes.Num() == 1)
		{
			return Landscapes[0];
		}
		if (Landscapes.Num() == 0)
		{
			OutCode = CorvantisToolCode::NoLandscape;
			OutMessage = TEXT("There is no Landscape in the level. Create one with create_landscape first.");
			return nullptr;
		}
		FString Labels;
		for (ALandscapeProxy* Landscape : Landscapes)
		{
			Labels += (Labels.IsEmpty() ? TEXT("") : TEXT(", ")) + Landscape->GetActorLabel();
		}
		OutCode = CorvantisToolCode::Ambiguous;
		OutMessage = FString::Printf(TEXT("Several Landscapes are in the level (%s). Pass landscape with one of them."), *Labels);
		return nullptr;
	}
	ALandscapeProxy* ByLabel = nullptr;
	for (TActorIterator<ALandscapeProxy> It(World); It; ++It)
	{
		if (It->GetName().Equals(Text, ESearchCase::CaseSensitive))
		{
			return *It;
		}
		if (!ByLabel && It->GetActorLabel().Equals(Text, ESearchCase::IgnoreCase))
		{
			ByLabel = *It;
		}
	}
	if (!ByLabel)
	{
		OutCode = CorvantisToolCode::NotFound;
		OutMessage = FString::Printf(TEXT("No Landscape matched \"%s\". Use find_actors with class_name Landscape to list them."), *Text);
	}
	return ByLabel;
}

TArray<ALandscapeProxy*> CollectLandscapeProxies(UWorld* World, ALandscapeProxy* Proxy)
{
	TArray<ALandscapeProxy*> Proxies;
	if (!World || !Proxy)
	{
		return Proxies;
	}
	ALandscape* Landscape = Proxy->GetLandscapeActor();
	for (TActorIterator<ALandscapeProxy> It(World); It; ++It)
	{
		if (*It == Proxy || (Landscape && It->GetLandscapeActor() == Landscape))
		{
			Proxies.AddUnique(*It);
		}
	}
	Proxies.AddUnique(Proxy);
	return Proxies;
}

FBox GetLandscapeBounds(UWorld* World, ALandscapeProxy* Proxy)
{
	FBox Bounds;
	for (ALandscapeProxy* Part : CollectLandscapeProxies(World, Proxy))
	{
		Bounds += Part->GetComponentsBoundingBox(/*bNonColliding=*/true);
	}
	return Bounds;
}

TSharedPtr<FJsonObject> BoundsToJson(const FBox& Box)
{
	TSharedPtr<FJsonObject> Json = MakeShared<FJsonObject>();
	if (!Box.IsValid)
	{
		return Json;
	}
	Json->SetObjectField(TEXT("min"), VectorToJson(Box.Min));
	Json->SetObjectField(TEXT("max"), VectorToJson(Box.Max));
	Json->SetObjectField(TEXT("size"), VectorToJson(Box.Max - Box.Min));
	Json->SetObjectField(TEXT("center"), VectorToJson((Box.Min + Box.Max) * 0.5));
	return Json;
}

TSharedPtr<FJsonObject> LandscapeToJson(UWorld* World, ALandscapeProxy* Proxy)
{
	TSharedPtr<FJsonObject> Json = ActorToJson(Proxy);
	if (!Proxy)
	{
		return Json;
	}
	const FBox Bounds = GetLandscapeBounds(World, Proxy);
	Json->SetObjectField(TEXT("bounds"), BoundsToJson(Bounds));
	if (Bounds.IsValid)
	{
		Json->SetNumberField(TEXT("size_x_m"), (Bounds.Max.X - Bounds.Min.X) / 100.0);
		Json->SetNumberField(TEXT("size_y_m"), (Bounds.Max.Y - Bounds.Min.Y) / 100.0);
	}
	UMaterialInterface* Material = Proxy->GetLandscapeMaterial();
	Json->SetStringField(TEXT("material"), Material ? Material->GetPathName() : FString());
	return Json;
}

FObjectPropertyBase* FindLandscapeMaterialProperty()
{
	for (TFieldIterator<FProperty> It(ALandscapeProxy::StaticClass()); It; ++It)
	{
		if (It->GetFName() == FName(TEXT("LandscapeMaterial")))
		{
			return CastField<FObjectPropertyBase>(*It);
		}
	}
	return nullptr;
}

int32 GetIntArg(const TSharedPtr<FJsonObject>& Args, const FString& Key, int32 Default)
{
	double Value = 0.0;
	if (!Args.IsValid() || !Args->HasField(Key) || !Args->TryGetNumberField(Key, Value))
	{
		return Default;
	}
	return SaturatingTruncToInt32(std::floor(Value + 0.5));
}
