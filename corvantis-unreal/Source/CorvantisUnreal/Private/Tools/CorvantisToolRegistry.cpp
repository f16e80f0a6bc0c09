#include "Tools/CorvantisToolRegistry.h"

#include "Server/CorvantisSettingsReaders.h"

namespace
{
const TCHAR* HintKey(ECorvantisToolHint Hint)
{
	return Hint == ECorvantisToolHint::ReadOnly ? TEXT("readOnlyHint") : TEXT("destructiveHint");
}

// Read at every call, so a change in Project Settings applies to the next one.
bool IsGateOpen(ECorvantisToolGate Gate)
{
	switch (Gate)
	{
		case ECorvantisToolGate::Duplicate:
			return IsDuplicateAllowed();
		case ECorvantisToolGate::Delete:
			return IsDeleteAllowed();
		case ECorvantisToolGate::Python:
			return IsPythonAllowed();
		default:
			return true;
	}
}

// The answer of a tool switched off in the plug-in settings, given before anything else.
FCorvantisToolResult GateRefusal(const FCorvantisToolDescriptor& Tool)
{
	const TCHAR* Format = Tool.Gate == ECorvantisToolGate::Python ? TEXT("%s is disabled in Project Settings > Plugins > Corvantis (Allow Python).")
																  : TEXT("%s is disabled in Corvantis plugin settings.");
	return MakeToolError(CorvantisToolCode::Forbidden, FString::Printf(Format, *Tool.Name));
}
} // namespace

void FCorvantisToolRegistry::Add(FCorvantisToolDescriptor Tool)
{
	// A second tool of one name would never run and would be listed twice.
	check(!Find(Tool.Name));
	if (!Tool.Handler)
	{
		Tool.Handler = [Name = Tool.Name](const TSharedPtr<FJsonObject>&) { return MakeUnavailableResult(Name); };
	}
	Tools.Add(MoveTemp(Tool));
}

const FCorvantisToolDescriptor* FCorvantisToolRegistry::Find(const FString& Name) const
{
	for (const FCorvantisToolDescriptor& Tool : Tools)
	{
		if (Tool.Name.Equals(Name, ESearchCase::IgnoreCase))
		{
			return &Tool;
		}
	}
	return nullptr;
}

TSharedPtr<FJsonObject> FCorvantisToolRegistry::BuildToolList() const
{
	TArray<TSharedPtr<FJsonValue>> List;
	for (const FCorvantisToolDescriptor& Tool : Tools)
	{
		AddTool(List, Tool.Name, Tool.Description, Tool.Properties, Tool.Required);
		if (Tool.Hint != ECorvantisToolHint::None)
		{
			AddToolAnnotations(List, Tool.Name, HintKey(Tool.Hint));
		}
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetArrayField(TEXT("tools"), List);
	return Result;
}

FCorvantisToolResult FCorvantisToolRegistry::Run(const FString& Name, const TSharedPtr<FJsonObject>& Arguments) const
{
	const FCorvantisToolDescriptor* Tool = Find(Name);
	if (!Tool)
	{
		return MakeToolError(CorvantisToolCode::UnknownTool, Name);
	}
	if (!IsGateOpen(Tool->Gate))
	{
		return GateRefusal(*Tool);
	}
	return Tool->Handler(Arguments.IsValid() ? Arguments : MakeShared<FJsonObject>());
}

bool FCorvantisToolRegistry::OverrideHandler(const FString& Name, FCorvantisToolHandler Handler)
{
	for (FCorvantisToolDescriptor& Tool : Tools)
	{
		if (Tool.Name.Equals(Name, ESearchCase::IgnoreCase))
		{
			Tool.Handler = MoveTemp(Handler);
			return true;
		}
	}
	return false;
}

void RegisterBuiltInTools(FCorvantisToolRegistry& Registry)
{
	RegisterSceneTools(Registry);
	RegisterAssetTools(Registry);
	RegisterFindTools(Registry);
	RegisterGroundTools(Registry);
	RegisterSpawnTools(Registry);
	RegisterDeleteTools(Registry);
	RegisterDistrictTools(Registry);
	RegisterTerrainTools(Registry);
	RegisterPcgCityTools(Registry);
	RegisterKitTools(Registry);
	RegisterPcgJobTools(Registry);
	RegisterLightingAndPythonTools(Registry);
}

const FCorvantisToolRegistry& GetBuiltInTools()
{
	static const FCorvantisToolRegistry Registry = []
	{
		FCorvantisToolRegistry Built;
		RegisterBuiltInTools(Built);
		return Built;
	}();
	return Registry;
}
