/*
 * Asks the asset registry which packages refer to a kit's meshes and turns the answer into a
 * ranked list of sources for the layout learner. Sources named in the options bypass that search.
 * Otherwise references are gathered per package, carried on from Blueprints to the packages that
 * use them, filtered by kind and piece count, sorted and cut. A source that is listed but must not
 * be read carries a text in Note, so the position of an entry in its list decides whether it is
 * read.
 */
#include "Tools/Kit/Layout/CorvantisKitExamples.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/World.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "UObject/Package.h"

namespace
{
constexpr int32 MaxBlueprintsRead = 32;
// Sources of one kind listed in the answer and kept in the profile; further ones are only counted.
constexpr int32 MaxSourcesListed = 2 * MaxBlueprintsRead;
constexpr int32 MinBlueprintPieces = 2;
constexpr int32 MinMapPieces = 8;
const TCHAR* ExternalActorsFolder = TEXT("/__ExternalActors__");

// True when an entry equals Text with case ignored: the name stands for a "no-case match", not for
// the absence of one.
bool HasNoCaseMatch(const TArray<FString>& List, const FString& Text)
{
	return List.ContainsByPredicate([&Text](const FString& Entry) { return Entry.Equals(Text, ESearchCase::IgnoreCase); });
}

// Package -> the distinct kit pieces it refers to; keys in the order first met.
struct FPieceUse
{
	TArray<FString> Packages;
	TMap<FString, TSet<FString>> Pieces;

	TSet<FString>& For(const FString& Package)
	{
		// The check comes before FindOrAdd so that a package enters Packages once, however many
		// pieces it uses. The returned reference holds until a later call adds another package,
		// which may move the map's storage.
		if (!Pieces.Contains(Package))
		{
			Packages.Add(Package);
		}
		return Pieces.FindOrAdd(Package);
	}
};

TArray<FString> GetReferencingPackages(const IAssetRegistry& Registry, const FString& Package)
{
	TArray<FName> Referencers;
	Registry.GetReferencers(FName(Package), Referencers, UE::AssetRegistry::EDependencyCategory::Package);
	TArray<FString> Maps;
	for (const FName& Referencer : Referencers)
	{
		// Many actor packages of one World Partition map resolve to the same name, so the result
		// can hold duplicates; the sets in FPieceUse absorb them.
		Maps.Add(ResolveExternalActorMap(Registry, Referencer.ToString()));
	}
	return Maps;
}

FExampleSource MakeNamedSource(const IAssetRegistry& Registry, const FString& Path)
{
	FExampleSource Source;
	Source.Path = FPackageName::ObjectPathToPackageName(Path);
	Source.Kind = GetExampleAssetKind(Registry, Source.Path);
	Source.bMarked = true;
	if (Source.Kind.IsEmpty())
	{
		Source.Note = TEXT("not a map or a Blueprint");
	}
	return Source;
}

void SortByPiecesUsed(TArray<FExampleSource>& Sources)
{
	// Equal piece counts are ordered by path, so which entries fall past a limit does not depend
	// on the order the registry returned them in.
	Sources.StableSort(
		[](const FExampleSource& A, const FExampleSource& B)
		{
			if (A.PieceCount != B.PieceCount)
			{
				return A.PieceCount > B.PieceCount;
			}
			return A.Path.Compare(B.Path, ESearchCase::IgnoreCase) < 0;
		});
}

FString GetOpenLevelPackage()
{
	const UWorld* World = GetEditorWorld();
	const UPackage* Package = World ? World->GetPackage() : nullptr;
	return Package ? Package->GetName() : FString();
}
} // namespace

FString GetExampleAssetKind(const IAssetRegistry& Registry, const FString& PackageName)
{
	TArray<FAssetData> Assets;
	Registry.GetAssetsByPackageName(FName(PackageName), Assets, false, true);
	for (const FAssetData& Asset : Assets)
	{
		const FString Class = Asset.AssetClassPath.GetAssetName().ToString();
		if (Class.Equals(TEXT("World"), ESearchCase::IgnoreCase))
		{
			return TEXT("map");
		}
		if (Class.Equals(TEXT("Blueprint"), ESearchCase::IgnoreCase))
		{
			return TEXT("blueprint");
		}
	}
	return FString();
}

FString ResolveExternalActorMap(const IAssetRegistry& Registry, const FString& PackageName)
{
	const int32 Folder = PackageName.Find(FString(ExternalActorsFolder) + TEXT("/"), ESearchCase::IgnoreCase);
	if (Folder == INDEX_NONE)
	{
		return PackageName;
	}
	TArray<FAssetData> Assets;
	Registry.GetAssetsByPackageName(FName(PackageName), Assets, true, true);
	for (const FAssetData& Asset : Assets)
	{
		const FString Outer = Asset.OptionalOuterPath.IsNone() ? FString() : Asset.OptionalOuterPath.ToString();
		if (!Outer.IsEmpty())
		{
			return FPackageName::ObjectPathToPackageName(Outer);
		}
	}
	// By name: /Game/__ExternalActors__/Maps/Town/A/BC/Actor stands for /Game/Maps/Town. A name with
	// fewer than three components below the folder names no map, so it stays as it is.
	const FString Below = PackageName.Mid(Folder + FCString::Strlen(ExternalActorsFolder));
	TArray<FString> Components;
	Below.ParseIntoArray(Components, TEXT("/"), true);
	if (Components.Num() < 3)
	{
		return PackageName;
	}
	FString Map = PackageName.Left(Folder);
	// The last three components are the two hash folders and the actor. In the example above five
	// components remain below the folder, so the loop appends "Maps" and "Town" to "/Game".
	for (int32 Index = 0; Index < Components.Num() - 3; ++Index)
	{
		Map += TEXT("/") + Components[Index];
	}
	return Map;
}

TArray<FString> ReadExampleList(const FKit& Kit)
{
	return ReadStringArrayField(Kit.Placement, TEXT("examples"));
}

// A name that cannot be one, cut to a length an answer can show.
FString ShortenForNote(const FString& Text)
{
	return Text.Len() <= 80 ? Text : Text.Left(80) + TEXT("...");
}

TArray<FExampleSource> FindKitExamples(const FKit& Kit, const FKitLearnOptions& Options, int32* OutLeftOut)
{
	TArray<FExampleSource> Result;
	int32 Unused = 0;
	// LeftOut refers to a local when the caller passes no pointer. It is zeroed before the first
	// return, so a caller reads 0 even when the registry module cannot be loaded.
	int32& LeftOut = OutLeftOut ? *OutLeftOut : Unused;
	LeftOut = 0;
	FAssetRegistryModule* Module = FModuleManager::LoadModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry"));
	if (!Module)
	{
		return Result;
	}
	const IAssetRegistry& Registry = Module->Get();
	if (Options.Sources.Num() > 0)
	{
		// Named sources come from outside: as many are read at once as discovered Blueprints are.
		for (const FString& Path : Options.Sources)
		{
			if (Result.Num() >= MaxSourcesListed)
			{
				++LeftOut;
				continue;
			}
			Result.Add(MakeNamedSource(Registry, Path));
			// Of 70 named sources the first 32 keep the note MakeNamedSource gave them, the next
			// 32 have it replaced by this one, and the last 6 are counted in LeftOut.
			if (Result.Num() > MaxBlueprintsRead)
			{
				Result.Last().Note = TEXT("more sources than are read at once");
			}
		}
		return Result;
	}

	FPieceUse Use;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		for (const FString& Package : GetReferencingPackages(Registry, FPackageName::ObjectPathToPackageName(Mesh.Path)))
		{
			Use.For(Package).Add(Mesh.Path);
		}
	}
	// A map that places Blueprints made of kit pieces uses those pieces; one step only.
	const TArray<FString> Known = Use.Packages;
	// Known is a copy because For appends to Use.Packages inside this loop. Packages first met
	// here are therefore not followed any further.
	for (const FString& Blueprint : Known)
	{
		if (GetExampleAssetKind(Registry, Blueprint) != TEXT("blueprint"))
		{
			continue;
		}
		// Copied, not referenced: For may move the map's storage, and a package that refers to
		// itself would otherwise have its set changed while it is being walked.
		const TSet<FString> Pieces = Use.Pieces.FindChecked(Blueprint);
		for (const FString& Package : GetReferencingPackages(Registry, Blueprint))
		{
			TSet<FString>& Uses = Use.For(Package);
			for (const FString& Piece : Pieces)
			{
				Uses.Add(Piece);
			}
		}
	}

	const FString OpenLevel = GetOpenLevelPackage();
	const TArray<FString> Marked = ReadExampleList(Kit);
	TArray<FExampleSource> Blueprints;
	TArray<FExampleSource> Maps;
	for (const FString& Package : Use.Packages)
	{
		// Marked levels are left out here because they are added from the list further down,
		// whatever their piece count; without this test they would appear twice.
		if (HasNoCaseMatch(Marked, Package) || Package.StartsWith(TEXT("/Game/Norwenthal/"), ESearchCase::IgnoreCase) ||
			Package.StartsWith(TEXT("/Temp/"), ESearchCase::IgnoreCase) || Package.Equals(OpenLevel, ESearchCase::IgnoreCase) || !Package.StartsWith(TEXT("/")))
		{
			continue;
		}
		FExampleSource Source;
		Source.Path = Package;
		Source.Kind = GetExampleAssetKind(Registry, Package);
		Source.PieceCount = Use.Pieces.FindChecked(Package).Num();
		if (Source.Kind == TEXT("blueprint") && Options.bBlueprints && Source.PieceCount >= MinBlueprintPieces)
		{
			Blueprints.Add(Source);
		}
		else if (Source.Kind == TEXT("map") && Options.bMaps && Source.PieceCount >= MinMapPieces)
		{
			Maps.Add(Source);
		}
	}
	SortByPiecesUsed(Blueprints);
	SortByPiecesUsed(Maps);

	// Counted before the arrays are cut to 64. With 70 Blueprints and 10 maps this adds 6, and the
	// Blueprints dropped are those using the fewest pieces.
	LeftOut += FMath::Max(Blueprints.Num() - MaxSourcesListed, 0) + FMath::Max(Maps.Num() - MaxSourcesListed, 0);
	Blueprints.SetNum(FMath::Min(Blueprints.Num(), MaxSourcesListed));
	Maps.SetNum(FMath::Min(Maps.Num(), MaxSourcesListed));
	for (int32 Index = 0; Index < Blueprints.Num(); ++Index)
	{
		if (Index >= MaxBlueprintsRead)
		{
			Blueprints[Index].Note = TEXT("more Blueprints than are read at once");
		}
		Result.Add(Blueprints[Index]);
	}
	for (const FString& Level : Marked)
	{
		// The list comes from a profile file the user may have edited by hand: only package names are
		// handed to the loader, and a text too long for a name would stop the editor there.
		if (!FitsInAName(Level))
		{
			FExampleSource Skipped;
			Skipped.Path = ShortenForNote(Level);
			Skipped.bMarked = true;
			Skipped.Note = FString::Printf(TEXT("skipped: longer than %d characters, more than a name holds"), MaxNameChars);
			Result.Add(Skipped);
			continue;
		}
		FExampleSource Source = MakeNamedSource(Registry, Level);
		// This note takes precedence over "not a map or a Blueprint", which an invalid path would
		// usually have received as well.
		if (!FPackageName::IsValidLongPackageName(Source.Path))
		{
			Source.Note = TEXT("not a package path");
		}
		Result.Add(Source);
	}
	for (int32 Index = 0; Index < Maps.Num(); ++Index)
	{
		// With the default of 3, indices 0 to 2 keep an empty note and are read. Marked levels
		// were added separately and do not use up this allowance.
		if (Index >= Options.MaxMaps || Options.MaxMaps < 1)
		{
			Maps[Index].Note = FString::Printf(TEXT("only the %d maps that use the most pieces are read (max_maps)"), Options.MaxMaps);
		}
		Result.Add(Maps[Index]);
	}
	return Result;
}
