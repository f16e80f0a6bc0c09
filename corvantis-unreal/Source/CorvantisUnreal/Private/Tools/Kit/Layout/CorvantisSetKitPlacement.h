#pragma once

#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKit.h"
#include "Math/Box.h"

// Changes the kit's placement as the arguments ask (hand companions, street rules, switched-off ids,
// the facade front, the marked examples; "reset" first clears every hand-set and taught rule) and
// saves the profile. Result gets "changed", "rejected" (when any), "overrides", "status" and "next".
// False with OutError when the profile could not be written; the kit then holds the new placement,
// the file the old one.
bool SetKitPlacement(FKit& Kit, const TSharedPtr<FJsonObject>& Args, const TSharedRef<FJsonObject>& Result, FString& OutError);

// Where a piece's pivot goes in the host's frame for an anchor in words: at (bottom, top, center,
// above, below), side (front, back, inside) and align (center, left, right) on the host's facade
// front, Gap cm off the face. Both boxes are the meshes' own bounds.
FVector AnchorToOffset(const FBox& Host, const FBox& Piece, const FString& Front, const FString& At, const FString& Side, const FString& Align, double Gap);

void AddRejectedItem(TArray<TSharedPtr<FJsonValue>>& Rejected, const FString& Item, const FString& Why);
// The stored companion joins these two pieces (object paths, letter case ignored).
bool IsSameCompanion(const TSharedPtr<FJsonObject>& Entry, const FKitMesh& Host, const FKitMesh& Mesh);

FCorvantisToolResult HandleSetKitPlacement(const TSharedPtr<FJsonObject>& Args);
