#include "Menus/CorvantisEditorMenus.h"

#include "Panels/CorvantisKitActions.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Startup/CorvantisUnreal.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Level/CorvantisRoadKinds.h"
#include "Components/SplineComponent.h"
#include "ContentBrowserMenuContexts.h"
#include "Editor.h"
#include "Engine/Selection.h"
#include "Framework/Commands/UIAction.h"
#include "GameFramework/Actor.h"
#include "ToolMenus.h"

// Spanish letters are written as \u escapes so that the sources stay ASCII for every compiler.

namespace
{
const FName CorvantisSectionName(TEXT("Corvantis"));

// The sections named "Corvantis" carry the plug-in's name, untranslated.
FToolMenuSection& AddCorvantisSection(UToolMenu* Menu)
{
	return Menu->AddSection(CorvantisSectionName, FText::FromString(TEXT("Corvantis")));
}

struct FRoadLayoutEntry
{
	const TCHAR* Name;
	int32 Kind;
	const TCHAR* Label;
	const TCHAR* LabelEs;
	const TCHAR* ToolTip;
	const TCHAR* ToolTipEs;
};

// In menu order.
const FRoadLayoutEntry RoadLayoutEntries[] = {
	{TEXT("CorvantisAvenue"),
		1,
		TEXT("Avenue"),
		TEXT("Avenida"),
		TEXT("A main road: replaces the city graph's arteries."),
		TEXT("V\u00eda principal: sustituye a las arterias del grafo.")},
	{TEXT("CorvantisStreet"),
		2,
		TEXT("Street"),
		TEXT("Calle"),
		TEXT("A street that also cuts the blocks."),
		TEXT("Una calle que tambi\u00e9n corta las manzanas.")},
	{TEXT("CorvantisArea"),
		3,
		TEXT("Zone (limit)"),
		TEXT("Zona (l\u00edmite)"),
		TEXT("A closed spline: where it goes (a city's, a station's, a forest's limit, a room)."),
		TEXT("Una spline cerrada: d\u00f3nde va (el l\u00edmite de una ciudad, una estaci\u00f3n, un bosque, un cuarto).")},
	{TEXT("CorvantisTrack"),
		4,
		TEXT("Track"),
		TEXT("V\u00eda"),
		TEXT("A railway: a station is built along it."),
		TEXT("Una v\u00eda de tren: la estaci\u00f3n se construye a lo largo.")},
	{TEXT("CorvantisTrail"),
		5,
		TEXT("Trail"),
		TEXT("Sendero"),
		TEXT("A path through a forest, kept clear."),
		TEXT("Un camino por el bosque, que queda libre.")},
	{TEXT("CorvantisStream"),
		6,
		TEXT("Stream"),
		TEXT("Arroyo"),
		TEXT("Water through a forest, kept clear."),
		TEXT("Agua que cruza el bosque, que queda libre.")},
	{TEXT("CorvantisCorridor"), 7, TEXT("Corridor"), TEXT("Pasillo"), TEXT("A corridor between rooms."), TEXT("Un pasillo entre cuartos.")},
	{TEXT("CorvantisUnmark"),
		0,
		TEXT("Remove from the layout"),
		TEXT("Quitar del trazado"),
		TEXT("Not part of the city's roads."),
		TEXT("Deja de ser parte de las calles de la ciudad.")},
};

FText JoinedText(const TArray<FString>& Items)
{
	return FText::FromString(FString::Join(Items, TEXT(", ")));
}
} // namespace

void FCorvantisUnrealModule::RegisterMenus()
{
	// Every entry is registered under this owner so that shut-down removes them together.
	FToolMenuOwnerScoped OwnerScoped(this);
	UToolMenus* Menus = UToolMenus::Get();
	if (!Menus)
	{
		return;
	}

	{
		FToolMenuSection& Section = Menus->ExtendMenu(TEXT("LevelEditor.MainMenu.Window"))->FindOrAddSection(TEXT("WindowLayout"));
		Section.AddMenuEntry(TEXT("OpenCorvantis"),
			NSLOCTEXT("CorvantisUnreal", "OpenPanel", "Corvantis"),
			NSLOCTEXT("CorvantisUnreal", "OpenPanelTip", "Open the Corvantis MCP panel"),
			FSlateIcon(),
			FUIAction(FExecuteAction::CreateRaw(this, &FCorvantisUnrealModule::OpenPanel)));
	}

	{
		FToolMenuSection& Section = AddCorvantisSection(Menus->ExtendMenu(TEXT("LevelEditor.ActorContextMenu")));
		Section.AddSubMenu(TEXT("CorvantisRoadLayout"),
			PickLocalizedText(TEXT("What this line is"), TEXT("Qu\u00e9 es esta l\u00ednea")),
			PickLocalizedText(TEXT("Mark the selected splines as what they are for the build: a street, a track, a trail, a zone."),
				TEXT("Marca las splines seleccionadas como lo que son al construir: una calle, una v\u00eda, un sendero, una zona.")),
			FNewToolMenuDelegate::CreateStatic(&FillRoadLayoutMenu),
			/*bOpenSubMenuOnClick=*/false,
			FSlateIcon(),
			/*bShouldCloseWindowAfterMenuSelection=*/true);
		Section.AddMenuEntry(TEXT("CorvantisTeachKit"),
			PickLocalizedText(TEXT("Teach the kit: this is how these pieces go"), TEXT("Ense\u00f1ar al kit: as\u00ed van estas piezas")),
			PickLocalizedText(TEXT("The city's kit learns from the selected pieces where each one goes, and uses it in every city."),
				TEXT("El kit de la ciudad aprende de las piezas seleccionadas d\u00f3nde va cada una, y lo usa en cada ciudad.")),
			FSlateIcon(),
			FUIAction(FExecuteAction::CreateStatic(&TeachKitFromSelection), FCanExecuteAction::CreateStatic(&CanTeachKit)));
	}

	Menus->ExtendMenu(TEXT("ContentBrowser.AssetContextMenu"))
		->AddDynamicSection(TEXT("CorvantisExample"), FNewToolMenuDelegate::CreateStatic(&FillLevelExampleMenu));
	Menus->ExtendMenu(TEXT("ContentBrowser.FolderContextMenu"))
		->AddDynamicSection(CorvantisSectionName, FNewToolMenuDelegate::CreateLambda([this](UToolMenu* Menu) { FillKitFolderMenu(Menu, this); }));
}

void FillRoadLayoutMenu(UToolMenu* Menu)
{
	FToolMenuSection& Section = Menu->AddSection(TEXT("Kinds"), FText::GetEmpty());
	for (const FRoadLayoutEntry& Entry : RoadLayoutEntries)
	{
		const int32 Kind = Entry.Kind;
		Section.AddMenuEntry(Entry.Name,
			PickLocalizedText(Entry.Label, Entry.LabelEs),
			PickLocalizedText(Entry.ToolTip, Entry.ToolTipEs),
			FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda([Kind]() { MarkRoadKindAction(Kind); }), FCanExecuteAction::CreateStatic(&HasSelectedSpline)));
	}
}

void FillLevelExampleMenu(UToolMenu* Menu)
{
	const UContentBrowserAssetContextMenuContext* Context = Menu->FindContext<UContentBrowserAssetContextMenuContext>();
	if (!Context)
	{
		return;
	}
	TArray<FString> Packages;
	for (const FAssetData& Asset : Context->SelectedAssets)
	{
		if (Asset.AssetClassPath.GetAssetName() == FName(TEXT("World")))
		{
			Packages.Add(Asset.PackageName.ToString());
		}
	}
	if (Packages.Num() == 0)
	{
		return;
	}
	AddCorvantisSection(Menu).AddMenuEntry(TEXT("CorvantisMarkExample"),
		PickLocalizedText(TEXT("Use as an example of the kit"), TEXT("Usar como ejemplo del kit")),
		PickLocalizedText(TEXT("The city's kit learns where its pieces go from this level, even if it looks like a showcase."),
			TEXT("El kit de la ciudad aprende de este nivel d\u00f3nde va cada pieza, aunque parezca una exhibici\u00f3n.")),
		FSlateIcon(),
		FUIAction(FExecuteAction::CreateLambda([Packages]() { MarkLevelsAsKitExamples(Packages); })));
}

void FillKitFolderMenu(UToolMenu* Menu, FCorvantisUnrealModule* Module)
{
	TArray<FString> Folders;
	if (const UContentBrowserFolderContext* Context = Menu->FindContext<UContentBrowserFolderContext>())
	{
		Folders = Context->GetSelectedPackagePaths();
	}
	if (Folders.Num() == 0)
	{
		return;
	}
	AddCorvantisSection(Menu).AddMenuEntry(TEXT("CorvantisUseKit"),
		PickLocalizedText(TEXT("Use as the city's kit"), TEXT("Usar como kit de la ciudad")),
		PickLocalizedText(TEXT("Your AI and the Corvantis panel build the city with these models."),
			TEXT("Tu IA y el panel de Corvantis construyen la ciudad con estos modelos.")),
		FSlateIcon(),
		FUIAction(FExecuteAction::CreateLambda([Module, Folders]() { UseFolderAsKit(Module, Folders); })));
}

void MarkLevelsAsKitExamples(const TArray<FString>& Packages)
{
	const FCitySetup Setup = LoadCitySetup();
	FKit Kit;
	FString Error;
	if (Setup.Kit.IsEmpty() || !LoadKit(Setup.Kit, Kit, Error))
	{
		ShowEditorNotification(PickLocalizedText(TEXT("Choose the city's kit first."), TEXT("Primero elige el kit de la ciudad.")), false);
		return;
	}
	TArray<FString> Marked;
	TArray<FString> NotMarked;
	TArray<FString> NoRoom;
	for (const FString& Package : Packages)
	{
		if (!Kit.HasRoomForExample(Package))
		{
			NoRoom.Add(Package);
			continue;
		}
		// A level whose save failed must not ride along with the next level's save.
		const TSharedPtr<FJsonObject> Before = Kit.Placement;
		if (!Kit.AddExamples(Package, true))
		{
			Kit.Placement = Before;
			NotMarked.Add(Package);
		}
		else
		{
			Marked.Add(Package);
		}
	}
	if (NoRoom.Num() > 0)
	{
		ShowEditorNotification(
			FText::Format(PickLocalizedText(TEXT("{1} keeps at most {2} example maps: {0} not marked as an example. Unmark one first (set_kit_placement "
												 "examples_remove)."),
							  TEXT("{1} guarda como mucho {2} mapas de ejemplo: {0} no qued\u00f3 marcado como ejemplo. Quita uno primero "
								   "(set_kit_placement examples_remove).")),
				JoinedText(NoRoom),
				FText::FromString(Kit.Name),
				FText::AsNumber(MaxKitExamples)),
			false);
	}
	if (NotMarked.Num() > 0)
	{
		ShowEditorNotification(FText::Format(PickLocalizedText(TEXT("Could not save the kit profile of {1}: {0} not marked as an example."),
												 TEXT("No se pudo guardar el perfil del kit {1}: {0} no qued\u00f3 marcado como ejemplo.")),
								   JoinedText(NotMarked),
								   FText::FromString(Kit.Name)),
			false);
		return;
	}
	if (Marked.Num() == 0)
	{
		return;
	}
	ShowEditorNotification(FText::Format(PickLocalizedText(TEXT("{0} marked as an example of {1}: learn the kit again to read it."),
											 TEXT("{0} marcado como ejemplo de {1}: vuelve a aprender el kit para leerlo.")),
							   JoinedText(Marked),
							   FText::FromString(Kit.Name)),
		true);
}

void UseFolderAsKit(FCorvantisUnrealModule* Module, const TArray<FString>& Folders)
{
	FString Error;
	if (!SetKitFromSelectedFolder(Folders, Error))
	{
		ShowEditorNotification(FText::FromString(Error), false);
		return;
	}
	ShowEditorNotification(FText::Format(PickLocalizedText(TEXT("Kit ready: {0}"), TEXT("Kit listo: {0}")), JoinedText(Folders)), true);
	if (Module)
	{
		Module->OpenPanel();
	}
}

void MarkRoadKindAction(int32 Kind)
{
	MarkSelectedRoadKind(GetSelectedActors(), static_cast<ERoadKind>(Kind));
}

bool HasSelectedSpline()
{
	for (AActor* Actor : GetSelectedActors())
	{
		if (Actor->FindComponentByClass<USplineComponent>())
		{
			return true;
		}
	}
	return false;
}

void TeachKitFromSelection()
{
	bool bOk = false;
	const FText Text = RunKitAction(EKitAction::LearnFromSelection, bOk);
	ShowEditorNotification(Text, bOk);
}

bool CanTeachKit()
{
	return GetSelectedActors().Num() > 0;
}

TArray<AActor*> GetSelectedActors()
{
	TArray<AActor*> Actors;
	if (!GEditor)
	{
		return Actors;
	}
	for (FSelectionIterator It(GEditor->GetSelectedActorIterator()); It; ++It)
	{
		if (AActor* Actor = Cast<AActor>(*It))
		{
			Actors.Add(Actor);
		}
	}
	return Actors;
}
