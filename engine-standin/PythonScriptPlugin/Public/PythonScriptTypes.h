#pragma once

#include "CoreMinimal.h"

#ifndef PYTHONSCRIPTPLUGIN_API
#define PYTHONSCRIPTPLUGIN_API DLLEXPORT
#endif

enum class EPythonCommandFlags : uint8
{
	None = 0,
	Unattended = 1 << 0,
};

enum class EPythonCommandExecutionMode : uint8
{
	// The command is Python source, or a .py file's path followed by its arguments.
	ExecuteFile,
	// One statement, run as the interactive console runs it.
	ExecuteStatement,
	// One expression; its value's repr becomes the command's result.
	EvaluateStatement,
};

enum class EPythonFileExecutionScope : uint8
{
	// A fresh namespace for this command only.
	Private,
	// The console's shared namespace.
	Public,
};

enum class EPythonLogOutputType : uint8
{
	Info,
	Warning,
	Error,
};

struct FPythonLogOutputEntry
{
	EPythonLogOutputType Type = EPythonLogOutputType::Info;
	FString Output;
};

// A command with its mode, and afterwards its result text and the log lines it produced.
struct FPythonCommandEx
{
	EPythonCommandFlags Flags = EPythonCommandFlags::None;
	EPythonCommandExecutionMode ExecutionMode = EPythonCommandExecutionMode::ExecuteFile;
	EPythonFileExecutionScope FileExecutionScope = EPythonFileExecutionScope::Private;
	FString Command;
	FString CommandResult;
	TArray<FPythonLogOutputEntry> LogOutput;
};
