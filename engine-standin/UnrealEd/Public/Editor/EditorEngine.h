#pragma once

#include "Engine/Engine.h"

#ifndef UNREALED_API
#define UNREALED_API DLLEXPORT
#endif

class UNREALED_API UEditorEngine : public UEngine
{
public:
	FWorldContext& GetEditorWorldContext(bool bEnsureIsGWorld = false) { return EditorWorldContext; }

private:
	FWorldContext EditorWorldContext;
};
