#include "Tools/CorvantisToolRegistry.h"

#include "Settings/CorvantisSettingsReaders.h"
#include "Base/CorvantisLog.h"

namespace
{
// A handler another module lent for a tool the core declares, under the declared name.
struct FLentHandler
{
	FName Owner;
	FString ToolName;
	FCorvantisToolHandler Handler;
};

// Process-wide, as the modules that lend are; read and changed on the game thread only.
TArray<FLentHandler>& GetLentHandlers()
{
	static TArray<FLentHandler> Lent;
	return Lent;
}

FLentHandler* FindLentHandler(const FString& ToolName)
{
	return GetLentHandlers().FindByPredicate([&ToolName](const FLentHandler& Lent) { return Lent.ToolName.Equals(ToolName, ESearchCase::CaseSensitive); });
}

// Why a handler cannot be lent to Tool, or null when it can.
const TCHAR* GetLoanRefusal(const FCorvantisToolDescriptor* Tool, const FCorvantisToolHandler& Handler)
{
	if (!Tool)
	{
		return TEXT("no tool has that name");
	}
	if (Tool->Handler)
	{
		return TEXT("the tool has a handler of its own");
	}
	if (FindLentHandler(Tool->Name))
	{
		return TEXT("a handler is lent for it already");
	}
	return Handler ? nullptr : TEXT("the handler is empty");
}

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

bool FCorvantisToolRegistry::HasHandler(const FString& Name) const
{
	const FCorvantisToolDescriptor* Tool = Find(Name);
	if (!Tool || Tool->Handler)
	{
		return Tool != nullptr;
	}
	check(IsInGameThread());
	return FindLentHandler(Tool->Name) != nullptr;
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
	const TSharedPtr<FJsonObject> Args = Arguments.IsValid() ? Arguments : MakeShared<FJsonObject>();
	if (Tool->Handler)
	{
		return Tool->Handler(Args);
	}
	check(IsInGameThread());
	if (const FLentHandler* Lent = FindLentHandler(Tool->Name))
	{
		// A copy: the handler may lend or take back handlers itself.
		const FCorvantisToolHandler Handler = Lent->Handler;
		return Handler(Args);
	}
	if (!Tool->NeedsPlugin.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::Unavailable,
			FString::Printf(
				TEXT("%s needs the %s plug-in: enable %s in Edit > Plugins and restart the editor."), *Tool->Name, *Tool->NeedsPlugin, *Tool->NeedsPlugin));
	}
	return MakeUnavailableResult(Tool->Name);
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
	// Not const itself, so that a test may reach OverrideHandler through a cast of the reference.
	static FCorvantisToolRegistry Registry = []
	{
		FCorvantisToolRegistry Built;
		RegisterBuiltInTools(Built);
		return Built;
	}();
	return Registry;
}

bool LendToolHandler(FName Owner, const FString& ToolName, FCorvantisToolHandler Handler)
{
	check(IsInGameThread());
	const FCorvantisToolDescriptor* Tool = GetBuiltInTools().Find(ToolName);
	const TCHAR* Refusal = GetLoanRefusal(Tool, Handler);
	if (Refusal)
	{
		UE_LOG(LogCorvantis, Error, TEXT("%s cannot lend a handler to %s: %s."), *Owner.ToString(), *ToolName, Refusal);
		return false;
	}
	GetLentHandlers().Add({Owner, Tool->Name, MoveTemp(Handler)});
	return true;
}

void TakeBackToolHandlers(FName Owner)
{
	check(IsInGameThread());
	GetLentHandlers().RemoveAll([Owner](const FLentHandler& Lent) { return Lent.Owner == Owner; });
}
