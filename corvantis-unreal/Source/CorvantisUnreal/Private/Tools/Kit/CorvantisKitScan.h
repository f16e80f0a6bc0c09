#pragma once

#include "City/CorvantisCityKit.h"
#include "Tools/Kit/CorvantisKit.h"

// At most this many meshes of a kit are read; the rest are only counted.
constexpr int32 MaxKitMeshes = 5000;

// True while the editor's asset registry is still discovering the project's assets (for seconds or
// minutes after start-up): it answers then with only what it has found so far.
bool IsDiscoveringAssets();

// Builds the kit from its content folders through the asset registry, applies the hand-set and
// learned roles, runs the analyzer and writes the kit's profile (a failed write does not fail the
// scan). An empty kit name is made from the folders. OutKit is passed empty. While the registry is
// still discovering assets it refuses: the kit would be partial, and its profile saved so.
bool ScanKitFolders(const TArray<FString>& Folders, const FString& KitName, FKit& OutKit, FString& OutError);

// The kit of that name, scanned again from the folders its profile lists.
bool LoadKit(const FString& KitName, FKit& OutKit, FString& OutError);

// "MyKit" -> "/Game/MyKit", "/Game/MyKit/" -> "/Game/MyKit"; a path from another root stays.
FString NormalizeContentFolder(const FString& Folder);
// The refusal for the first folder too long to be a name once made a content folder (the /Game/ a
// relative one is read under counted, TooLongAsAPathError); empty when every folder fits.
FString FindTooLongKitFolder(const TArray<FString>& Folders);
// The name made a valid file name, blanks as "_"; "Kit" when nothing is left.
FString MakeKitFileName(const FString& KitName);
// The folders' last segments joined by "+", as a file name.
FString MakeKitNameFromFolders(const TArray<FString>& Folders);

// Gives meshes of the kit roles by hand (Roles: mesh name, object path or family -> role or
// "auto"), saves them in the profile and scans the kit again into OutKit. A member naming no mesh or
// no known role is a rejection {"mesh", "why"} in OutRejected, not a failure.
bool SetKitRoles(
	const FString& KitName, const TSharedPtr<FJsonObject>& Roles, bool bReset, FKit& OutKit, TArray<TSharedPtr<FJsonValue>>& OutRejected, FString& OutError);
