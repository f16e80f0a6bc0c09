#pragma once

#include "CoreMinimal.h"

#define COREUOBJECT_API DLLEXPORT

class UClass;

// The header tool does not run here: the reflection markers expand to nothing, and GENERATED_BODY
// declares the accessor whose data is registered by hand for the classes that need it.
#define UCLASS(...)
#define USTRUCT(...)
#define UENUM(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UMETA(...)
#define GENERATED_BODY()                                                                                                                                       \
public:                                                                                                                                                        \
	static UClass* StaticClass();                                                                                                                              \
                                                                                                                                                               \
private:
#define GENERATED_UCLASS_BODY()                                                                                                                                \
public:                                                                                                                                                        \
	static UClass* StaticClass();
