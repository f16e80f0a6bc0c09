#include "Panels/CorvantisKitActions.h"

#include "Server/CorvantisEditorTexts.h"
#include "Tools/Kit/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitScan.h"

FText RunKitAction(EKitAction Action, bool& bOk)
{
	// Unlike the menus, each action asks for the language again.
	const bool bSpanish = IsEditorLanguageSpanish();
	auto Say = [bSpanish](const TCHAR* English, const TCHAR* Spanish) { return FText::FromString(bSpanish ? Spanish : English); };

	bOk = false;
	const FCitySetup Setup = LoadCitySetup();
	FKit Kit;
	FString Error;
	if (Setup.Kit.IsEmpty() || !LoadKit(Setup.Kit, Kit, Error))
	{
		return Say(TEXT("Choose the city's kit first (Use selected folder)."), TEXT("Primero elige el kit de la ciudad (Usar carpeta seleccionada)."));
	}
	// Learning, the kit sample and example marking come with the kit-teaching panel.
	(void)Action;
	return Say(TEXT("This kit action is not available in this build of the plug-in."),
		TEXT("Esta acci\u00f3n del kit no est\u00e1 disponible en esta versi\u00f3n del plug-in."));
}
