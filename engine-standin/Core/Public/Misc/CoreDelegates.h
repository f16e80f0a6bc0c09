#pragma once

#include "Delegates/Delegate.h"

class CORE_API FCoreDelegates
{
public:
	// Broadcast once the engine has finished initialising; modules loaded later never see it.
	static FSimpleMulticastDelegate& GetOnPostEngineInit();
	static FSimpleMulticastDelegate& GetOnEnginePreExit();
};
