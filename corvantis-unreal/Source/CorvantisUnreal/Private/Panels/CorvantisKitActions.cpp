#include "Panels/CorvantisKitActions.h"

#include "Engine/World.h"
#include "Misc/PackageName.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisKitSample.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitPurposes.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Kit/Layout/CorvantisLearnKitLayout.h"
#include "UObject/Package.h"

namespace
{
struct FKitActionTexts
{
	bool bSpanish = false;
	FText Say(const TCHAR* English, const TCHAR* Spanish) const { return FText::FromString(bSpanish ? Spanish : English); }
	FText Say(const TCHAR* English, const TCHAR* Spanish, int64 Number) const { return FText::Format(Say(English, Spanish), FText::AsNumber(Number)); }
};

// The set-up's purpose when the kit offers it, else the kit's first purpose, else "city".
FString PickSamplePurpose(const FKit& Kit, const FString& SetupPurpose)
{
	const TArray<FString> Purposes = GetKitPurposes(Kit);
	for (const FString& Purpose : Purposes)
	{
		if (Purpose.Equals(SetupPurpose, ESearchCase::IgnoreCase))
		{
			return Purpose;
		}
	}
	return Purposes.Num() > 0 ? Purposes[0] : FString(GetDefaultKitPurpose().Word);
}

double ReadNumberOrZero(const TSharedPtr<FJsonObject>& Result, const TCHAR* Key)
{
	double Value = 0.0;
	return Result.IsValid() && Result->TryGetNumberField(Key, Value) && FMath::IsFinite(Value) ? Value : 0.0;
}

// A whole number out of a JSON number, saturating: a count never wraps into a negative one.
int64 ToWholeNumber(double Value)
{
	constexpr double Limit = 9.0e15;
	return static_cast<int64>(FMath::Clamp(Value, -Limit, Limit));
}

FText BuildSample(const FKit& Kit, const FCitySetup& Setup, const FKitActionTexts& T, bool& bOk)
{
	FKitSampleOptions Options;
	Options.Floors = 4;
	Options.Modules = 5;
	Options.bHasCenter = false;
	Options.bPicture = false;
	Options.Purpose = PickSamplePurpose(Kit, Setup.Purpose);
	FString Error;
	const TSharedPtr<FJsonObject> Result = GetKitActionServices().BuildSample(Kit, Options, Error);
	if (!Error.IsEmpty())
	{
		return FText::FromString(Error);
	}
	bOk = true;
	const double Pieces = ReadNumberOrZero(Result, TEXT("facade_pieces")) + ReadNumberOrZero(Result, TEXT("companions")) +
		ReadNumberOrZero(Result, TEXT("street_items")) + ReadNumberOrZero(Result, TEXT("instances"));
	return T.Say(TEXT("Kit sample ready in Norwenthal/KitSample: {0} pieces. Fix what is wrong, then Learn from the sample."),
		TEXT("Muestra del kit lista en Norwenthal/KitSample: {0} piezas. Corrige lo que est\u00e9 mal y luego Aprender de la muestra."),
		ToWholeNumber(FMath::FloorToDouble(Pieces + 0.5)));
}

FText RemoveSample(const FKitActionTexts& T, bool& bOk)
{
	const int32 Removed = GetKitActionServices().ClearSample();
	bOk = Removed > 0;
	if (!bOk)
	{
		return T.Say(TEXT("There is no kit sample in this level."), TEXT("No hay muestra del kit en este nivel."));
	}
	return T.Say(TEXT("Kit sample removed ({0} pieces)."), TEXT("Muestra del kit quitada ({0} piezas)."), Removed);
}

FText MarkLevelAsExample(FKit& Kit, const FKitActionTexts& T, bool& bOk)
{
	UWorld* World = GetEditorWorld();
	if (!World)
	{
		return T.Say(TEXT("No level is open."), TEXT("No hay un nivel abierto."));
	}
	const FString Package = World->GetPackage()->GetName();
	if (Package.StartsWith(TEXT("/Temp/"), ESearchCase::IgnoreCase))
	{
		return T.Say(
			TEXT("Save the level first: an unsaved level cannot be an example."), TEXT("Guarda el nivel primero: un nivel sin guardar no puede ser ejemplo."));
	}
	const FText ShortName = FText::FromString(FPackageName::GetShortName(Package));
	if (!Kit.HasRoomForExample(Package))
	{
		return FText::Format(T.Say(TEXT("{0} is not an example: the kit keeps at most {1} example maps. Unmark one first (set_kit_placement "
										"examples_remove)."),
								 TEXT("{0} no es ejemplo: el kit guarda como mucho {1} mapas de ejemplo. Quita uno primero (set_kit_placement "
									  "examples_remove).")),
			ShortName,
			FText::AsNumber(MaxKitExamples));
	}
	bOk = Kit.AddExamples(Package, true);
	// Only a saved profile makes the level an example: learn_kit_layout reads the profile's list.
	if (!bOk)
	{
		return FText::Format(T.Say(TEXT("Could not save the kit profile: {0} is not an example yet."),
								 TEXT("No se pudo guardar el perfil del kit: {0} a\u00fan no es ejemplo.")),
			ShortName);
	}
	return FText::Format(T.Say(TEXT("{0} is now an example of the kit: learn_kit_layout always reads it."),
							 TEXT("{0} ahora es un ejemplo del kit: learn_kit_layout siempre lo lee.")),
		ShortName);
}

FText Learn(FKit& Kit, EKitAction Action, const FKitActionTexts& T, bool& bOk)
{
	FKitLearnOptions Options;
	Options.bMaps = true;
	Options.bBlueprints = true;
	Options.MaxMaps = 3;
	Options.bDump = false;
	Options.bSelection = Action == EKitAction::LearnFromSelection;
	Options.bSample = Action == EKitAction::LearnFromSample;
	FString Error;
	const TSharedPtr<FJsonObject> Result = GetKitActionServices().Learn(Kit, Options, Error);
	if (!Error.IsEmpty())
	{
		return FText::FromString(Error);
	}
	// Truncated: 2.9 rules learned are 2 whole ones.
	const int64 Rules = ToWholeNumber(ReadNumberOrZero(Result, TEXT("rules")));
	bOk = Rules > 0;
	if (Action == EKitAction::LearnFromExamples)
	{
		// The kit's own examples always answer something, proposals at the least.
		bOk = true;
		bool bProposals = false;
		if (Result.IsValid() && Result->TryGetBoolField(TEXT("proposals"), bProposals) && bProposals)
		{
			return T.Say(TEXT("The kit has no example of where pieces go: {0} rules proposed. Build the sample to check them."),
				TEXT("El kit no trae ejemplos de d\u00f3nde va cada pieza: propuse {0} reglas. Arma la muestra para revisarlas."),
				Rules);
		}
		return T.Say(
			TEXT("Learned {0} rules from the kit's own levels and Blueprints."), TEXT("Aprend\u00ed {0} reglas de los niveles y blueprints del kit."), Rules);
	}
	if (bOk)
	{
		return T.Say(TEXT("Learned {0} rules: they go on the next city you build."),
			TEXT("Aprend\u00ed {0} reglas: van en la pr\u00f3xima ciudad que construyas."),
			Rules);
	}
	return T.Say(TEXT("Nothing to learn there: a rule needs a host piece (a window, a door hole, a lamp) with what goes with it touching it."),
		TEXT("No hay nada que aprender ah\u00ed: una regla necesita una pieza base (una ventana, un hueco de puerta, un poste) con lo que va con ella "
			 "toc\u00e1ndola."));
}
} // namespace

FKitActionServices& GetKitActionServices()
{
	static FKitActionServices Services{
		[](FKit& Kit, const FKitLearnOptions& Options, FString& OutError) { return LearnKitLayout(Kit, Options, OutError); },
		[](const FKit& Kit, const FKitSampleOptions& Options, FString& OutError)
		{
			TSharedPtr<FJsonObject> Result;
			return BuildKitSample(Result, Kit, Options, OutError);
		},
		[]() { return ClearKitSample(); },
	};
	return Services;
}

FText RunKitAction(EKitAction Action, bool& bOk)
{
	// Unlike the menus, each action asks for the language again.
	const FKitActionTexts T{IsEditorLanguageSpanish()};

	bOk = false;
	const FCitySetup Setup = LoadCitySetup();
	FKit Kit;
	FString Error;
	if (Setup.Kit.IsEmpty() || !LoadKit(Setup.Kit, Kit, Error))
	{
		return T.Say(TEXT("Choose the city's kit first (Use selected folder)."), TEXT("Primero elige el kit de la ciudad (Usar carpeta seleccionada)."));
	}
	switch (Action)
	{
		case EKitAction::BuildSample:
			return BuildSample(Kit, Setup, T, bOk);
		case EKitAction::RemoveSample:
			return RemoveSample(T, bOk);
		case EKitAction::MarkLevelAsExample:
			return MarkLevelAsExample(Kit, T, bOk);
		default:
			return Learn(Kit, Action, T, bOk);
	}
}
