// Class data that the header tool would generate for UCorvantisUnrealSettings, registered by hand
// because the header tool does not run here. Keep it in step with the class's UPROPERTY list.
#include "Settings/CorvantisUnrealSettings.h"

UClass* UCorvantisUnrealSettings::StaticClass()
{
	using P = EStandInPropertyType;
	static UClass Class(
		TEXT("CorvantisUnrealSettings"),
		TEXT("/Script/CorvantisUnreal"),
		UDeveloperSettings::StaticClass(),
		CLASS_Config | CLASS_DefaultConfig,
		TEXT("Editor"),
		[]() -> UObject* { return new UCorvantisUnrealSettings(); },
		MakeStandInProperties(MakeStandInProperty(TEXT("McpPort"),
								  &UCorvantisUnrealSettings::McpPort,
								  P::Int32,
								  true,
								  {{TEXT("Category"), TEXT("MCP")}, {TEXT("ClampMin"), TEXT("1024")}, {TEXT("ClampMax"), TEXT("65535")}}),
			MakeStandInProperty(TEXT("bAutoStartServer"), &UCorvantisUnrealSettings::bAutoStartServer, P::Bool, true, {{TEXT("Category"), TEXT("MCP")}}),
			MakeStandInProperty(TEXT("bAllowDuplicate"), &UCorvantisUnrealSettings::bAllowDuplicate, P::Bool, true, {{TEXT("Category"), TEXT("Safety")}}),
			MakeStandInProperty(TEXT("bAllowDelete"), &UCorvantisUnrealSettings::bAllowDelete, P::Bool, true, {{TEXT("Category"), TEXT("Safety")}}),
			MakeStandInProperty(TEXT("bAllowPython"), &UCorvantisUnrealSettings::bAllowPython, P::Bool, true, {{TEXT("Category"), TEXT("Safety")}}),
			MakeStandInProperty(TEXT("MaxBatchItems"),
				&UCorvantisUnrealSettings::MaxBatchItems,
				P::Int32,
				true,
				{{TEXT("Category"), TEXT("Safety")}, {TEXT("ClampMin"), TEXT("1")}, {TEXT("ClampMax"), TEXT("5000")}}),
			MakeStandInProperty(TEXT("MaxInstances"),
				&UCorvantisUnrealSettings::MaxInstances,
				P::Int32,
				true,
				{{TEXT("Category"), TEXT("Safety")}, {TEXT("ClampMin"), TEXT("1")}, {TEXT("ClampMax"), TEXT("100000")}})));
	return &Class;
}
