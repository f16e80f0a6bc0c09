#pragma once

#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

class CORE_API FLogCategoryBase
{
public:
	FLogCategoryBase(const TCHAR* InName, ELogVerbosity::Type InDefault, ELogVerbosity::Type InCompileTime)
		: Name(InName), Verbosity(InDefault), CompileTimeVerbosity(InCompileTime)
	{
	}
	bool IsSuppressed(ELogVerbosity::Type V) const { return V > Verbosity || V > CompileTimeVerbosity; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
	void SetVerbosity(ELogVerbosity::Type V) { Verbosity = V; }
	const FName& GetCategoryName() const { return Name; }

private:
	FName Name;
	ELogVerbosity::Type Verbosity;
	ELogVerbosity::Type CompileTimeVerbosity;
};

namespace UE::StandIn
{
CORE_API void WriteLog(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message);
}

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                                                                      \
	extern struct FLogCategory##CategoryName : public FLogCategoryBase                                                                                         \
	{                                                                                                                                                          \
		FLogCategory##CategoryName() : FLogCategoryBase(TEXT(#CategoryName), ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity) {}          \
	} CategoryName;

#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;

#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                                                                       \
	static struct FLogCategory##CategoryName : public FLogCategoryBase                                                                                         \
	{                                                                                                                                                          \
		FLogCategory##CategoryName() : FLogCategoryBase(TEXT(#CategoryName), ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity) {}          \
	} CategoryName;

#define UE_LOG_ACTIVE(CategoryName, Verbosity) (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity))

#define UE_LOG(CategoryName, Verbosity, Format, ...)                                                                                                           \
	do                                                                                                                                                         \
	{                                                                                                                                                          \
		if (UE_LOG_ACTIVE(CategoryName, Verbosity))                                                                                                            \
		{                                                                                                                                                      \
			::UE::StandIn::WriteLog((CategoryName).GetCategoryName(), ELogVerbosity::Verbosity, FString::Printf(Format, ##__VA_ARGS__));                       \
		}                                                                                                                                                      \
	} while (0)
