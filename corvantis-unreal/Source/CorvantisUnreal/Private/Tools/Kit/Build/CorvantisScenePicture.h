#pragma once

#include "CoreMinimal.h"
#include "Math/Box.h"
#include "Math/Color.h"

class UWorld;

// Two views of a box of the level side by side in one 1280 x 480 JPEG (quality 85): on the left the
// whole of it from three quarters above, on the right its foot close up, both seen from the side
// ViewDirection points to. False, with nothing made, for an invalid box or when a capture or the
// encoding fails. It first waits for the scene to settle (WaitForSceneToSettle). Call it with no
// transaction open: the captures are transient, but spawning them inside one records the level.
bool CaptureScenePicture(UWorld* World, const FBox& Box, const FVector& ViewDirection, TArray64<uint8>& OutJpeg);
// One 640 x 480 view from Location along Rotation (55 degrees across); true when all 307,200
// pixels were read.
bool SpawnCaptureActor(UWorld* World, const FVector& Location, const FRotator& Rotation, TArray<FColor>& OutPixels);
// Finishes what compiles in the background and pumps texture streaming frame by frame until both are
// done, for at most 20 seconds; true when they are. A capture before that shows meshes still
// compiling as flat grey and textures not yet streamed as dark.
bool WaitForSceneToSettle();
