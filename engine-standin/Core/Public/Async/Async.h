#pragma once

#include "CoreGlobals.h"
#include "Async/Future.h"
#include "Templates/Function.h"

namespace ENamedThreads
{
enum Type
{
	GameThread,
	AnyThread,
	AnyBackgroundThreadNormalTask,
	AnyHiPriThreadNormalTask,
};
}

// GameThread tasks wait in the queue that the engine loop drains on every tick; the others run on a worker.
CORE_API void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function);
