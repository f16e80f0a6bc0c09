#pragma once

#include "CoreTypes.h"

// The engine loop's side of the game-thread queue (not part of the engine's API).
namespace UE::StandIn
{
// Makes the calling thread the game thread.
CORE_API void SetGameThreadToCurrent();
// Runs the game-thread tasks queued so far; returns how many ran. Call on the game thread.
CORE_API int32 PumpGameThreadTasks();
// Blocks until a game-thread task is queued or Seconds have passed.
CORE_API void WaitForGameThreadWork(double Seconds);
// Wakes a thread blocked in WaitForGameThreadWork.
CORE_API void WakeGameThread();
} // namespace UE::StandIn
