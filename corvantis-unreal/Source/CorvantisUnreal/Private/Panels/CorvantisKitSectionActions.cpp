#include "Panels/CorvantisKitSectionActions.h"

#include "ContentBrowserModule.h"
#include "Dom/JsonObject.h"
#include "IContentBrowserSingleton.h"
#include "Modules/ModuleManager.h"
#include "Texts/CorvantisEditorTexts.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/City/CorvantisCitySummary.h"
#include "Tools/Kit/CorvantisKitScan.h"

TArray<FString> GetSelectedContentBrowserFolders()
{
	IContentBrowserSingleton& ContentBrowser = FModuleManager::LoadModuleChecked<FContentBrowserModule>(TEXT("ContentBrowser")).Get();
	TArray<FString> Folders;
	ContentBrowser.GetSelectedPathViewFolders(Folders);
	if (Folders.Num() == 0)
	{
		ContentBrowser.GetSelectedFolders(Folders);
	}
	for (FString& Folder : Folders)
	{
		// "/All/" is four characters once its last slash stays: "/All/Game/Kits" becomes "/Game/Kits".
		if (Folder.StartsWith(TEXT("/All/"), ESearchCase::IgnoreCase))
		{
			Folder = Folder.RightChop(4);
		}
	}
	return Folders;
}

bool UseSelectedContentBrowserFoldersAsKit()
{
	const TArray<FString> Folders = GetSelectedContentBrowserFolders();
	if (Folders.Num() == 0)
	{
		ShowEditorNotification(PickLocalizedText(TEXT("Select your models' folder in the Content Browser first."),
								   TEXT("Primero selecciona la carpeta de tus modelos en el Content Browser.")),
			false);
		return false;
	}
	FString Error;
	if (!SetKitFromSelectedFolder(Folders, Error))
	{
		ShowEditorNotification(FText::FromString(Error), false);
		return false;
	}
	ShowEditorNotification(
		FText::Format(PickLocalizedText(TEXT("Kit ready: {0}"), TEXT("Kit listo: {0}")), FText::FromString(FString::Join(Folders, TEXT(", ")))), true);
	return true;
}

EKitPlacementKind ParsePlacementStatus(const FString& Status, int32& OutRules)
{
	OutRules = 0;
	int32 At = 0;
	while (At < Status.Len() && !FChar::IsDigit(Status[At]))
	{
		++At;
	}
	// Saturating: a run of digits too long for a count stays the largest count.
	int64 Rules = 0;
	for (; At < Status.Len() && FChar::IsDigit(Status[At]); ++At)
	{
		Rules = FMath::Min<int64>(Rules * 10 + (Status[At] - TEXT('0')), int64(2147483647));
	}
	OutRules = static_cast<int32>(Rules);
	if (Status.StartsWith(TEXT("learned"), ESearchCase::IgnoreCase))
	{
		return EKitPlacementKind::Learned;
	}
	return Status.StartsWith(TEXT("no example"), ESearchCase::IgnoreCase) ? EKitPlacementKind::Proposed : EKitPlacementKind::Pending;
}

const TArray<FReviewRoleChoice>& GetReviewRoleChoices()
{
	static const TArray<FReviewRoleChoice> Choices = {
		{TEXT("Facade wall"), TEXT("Muro de fachada"), TEXT("facade:wall")},
		{TEXT("Facade window"), TEXT("Ventana de fachada"), TEXT("facade:window")},
		{TEXT("Sidewalk"), TEXT("Banqueta"), TEXT("road:sidewalk")},
		{TEXT("Street prop"), TEXT("Mobiliario"), TEXT("prop:street")},
		{TEXT("On facades (balcony, awning)"), TEXT("En fachadas (balc\u00f3n, toldo)"), TEXT("prop:facade")},
		{TEXT("Whole building"), TEXT("Edificio completo"), TEXT("building")},
		{TEXT("Not for the city"), TEXT("No es para la ciudad"), TEXT("exclude")},
	};
	return Choices;
}

FString GetReviewShortName(const FString& Family)
{
	int32 Slash = INDEX_NONE;
	return Family.FindLastChar(TEXT('/'), Slash) ? Family.RightChop(Slash + 1) : Family;
}

void ApplyReviewedRole(const FString& KitName, const FString& Family, const FString& Role)
{
	const TSharedPtr<FJsonObject> Roles = MakeShared<FJsonObject>();
	Roles->SetStringField(Family, Role);
	FKit Kit;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	FString Error;
	const bool bSaved = GetKitSectionServices().SetRoles(KitName, Roles, false, Kit, Rejected, Error);
	// A refused member still lets the call succeed; for this one-member call it means nothing was set.
	if (bSaved && Rejected.Num() == 0)
	{
		OnCitySetupChanged().Broadcast();
		return;
	}
	if (Rejected.Num() > 0)
	{
		const TSharedPtr<FJsonObject> Rejection = Rejected[0].IsValid() && Rejected[0]->Type == EJson::Object ? Rejected[0]->AsObject() : nullptr;
		FString Why;
		if (Rejection.IsValid() && Rejection->TryGetStringField(TEXT("why"), Why) && !Why.IsEmpty())
		{
			Error = Why;
		}
	}
	// A refusal never shows as an empty notification.
	if (Error.IsEmpty())
	{
		Error = FText::Format(PickLocalizedText(TEXT("Could not set the role of {0}."), TEXT("No se pudo asignar el rol de {0}.")), FText::FromString(Family))
					.ToString();
	}
	ShowEditorNotification(FText::FromString(Error), false);
}

FKitSectionServices& GetKitSectionServices()
{
	static FKitSectionServices Services{
		// The kit's units warning in the panel's own language, as the texts around it.
		[]() { return BuildCitySummary(true, PicksSpanishTexts()); },
		[](const FString& KitName,
			const TSharedPtr<FJsonObject>& Roles,
			bool bReset,
			FKit& OutKit,
			TArray<TSharedPtr<FJsonValue>>& OutRejected,
			FString& OutError) { return SetKitRoles(KitName, Roles, bReset, OutKit, OutRejected, OutError); },
	};
	return Services;
}
