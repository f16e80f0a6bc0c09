#pragma once

#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "PythonScriptTypes.h"

// The Python script plug-in's module interface.
class IPythonScriptPlugin : public IModuleInterface
{
public:
	// The module when it is loaded; never loads it.
	static IPythonScriptPlugin* Get() { return FModuleManager::GetModulePtr<IPythonScriptPlugin>(TEXT("PythonScriptPlugin")); }

	// True once the interpreter is up.
	virtual bool IsPythonAvailable() const = 0;
	// Runs the command on the calling (game) thread; true when it raised nothing.
	virtual bool ExecPythonCommandEx(FPythonCommandEx& InOutPythonCommand) = 0;
};
