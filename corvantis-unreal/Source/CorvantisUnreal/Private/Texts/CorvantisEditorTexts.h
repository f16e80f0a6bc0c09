#pragma once

#include "CoreMinimal.h"

// The English or the Spanish text of a menu entry, notification or panel: Spanish when the editor's
// language was Spanish at the first call of the process. A change of language shows after a restart.
FText PickLocalizedText(const FString& English, const FString& Spanish);
// Whether PickLocalizedText picks the Spanish texts, for texts made elsewhere in either language.
bool PicksSpanishTexts();
// Whether the editor's language is Spanish right now ("es", "es-MX"...), asked again on every call.
bool IsEditorLanguageSpanish();
// A notification in the editor's corner for 4 s, ending in the success or the failure state.
void ShowEditorNotification(const FText& Text, bool bOk);
