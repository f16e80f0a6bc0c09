#pragma once

#include "UObject/Class.h"

#ifndef UNREALED_API
#define UNREALED_API DLLEXPORT
#endif

class FFeedbackContext;

// Makes new assets of a class for the asset tools.
class UNREALED_API UFactory : public UObject
{
public:
	static UClass* StaticClass();
	// A new object of the class named Name inside the package; null when it cannot be made.
	virtual UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
	{
		return nullptr;
	}
};
