#pragma once

#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"

// One culture the engine's internationalization knows, named as a language tag ("es-MX").
class CORE_API FCulture
{
public:
	FCulture(const FString& InName, const FString& InLanguage) : Name(InName), Language(InLanguage) {}
	const FString& GetName() const { return Name; }
	// The ISO 639-1 code of its language ("es" for "es-MX").
	const FString& GetTwoLetterISOLanguageName() const { return Language; }

private:
	FString Name;
	FString Language;
};

using FCultureRef = TSharedRef<const FCulture>;
using FCulturePtr = TSharedPtr<const FCulture>;
