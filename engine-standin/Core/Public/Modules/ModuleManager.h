#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Modules/ModuleInterface.h"
#include "Templates/Function.h"
#include "UObject/NameTypes.h"

// Loads modules by name: modules linked into the program register themselves, the others are
// shared libraries "libUnrealEditor-<Name>.so" found in the binaries folders.
class CORE_API FModuleManager
{
public:
	using FInitializeModuleFunction = TFunction<IModuleInterface*()>;

	static FModuleManager& Get();

	IModuleInterface* LoadModule(const FName& Name);
	IModuleInterface* GetModule(const FName& Name);
	bool IsModuleLoaded(const FName& Name);
	bool UnloadModule(const FName& Name);
	// Shuts down and releases every loaded module, newest first.
	void UnloadModulesAtShutdown();

	template <typename T>
	static T& LoadModuleChecked(const FName& Name)
	{
		IModuleInterface* Module = Get().LoadModule(Name);
		check(Module);
		return static_cast<T&>(*Module);
	}
	template <typename T>
	static T* LoadModulePtr(const FName& Name)
	{
		return static_cast<T*>(Get().LoadModule(Name));
	}
	template <typename T>
	static T& GetModuleChecked(const FName& Name)
	{
		IModuleInterface* Module = Get().GetModule(Name);
		check(Module);
		return static_cast<T&>(*Module);
	}
	template <typename T>
	static T* GetModulePtr(const FName& Name)
	{
		return static_cast<T*>(Get().GetModule(Name));
	}

	void RegisterStaticallyLinkedModule(const FName& Name, FInitializeModuleFunction Initializer);
	void AddBinariesDirectory(const FString& Directory);
	TArray<FName> StandInLoadedModuleNames();
	// The modules a module's library imports (its needed libUnrealEditor-<Name>.so), which must be
	// found before it can load; none for a module linked into the program or not found.
	TArray<FName> StandInLibraryImports(const FName& Name);
	FString StandInLastLoadError() const;
};

class FDefaultModuleImpl : public IModuleInterface
{
};

template <typename ModuleClass>
class FStaticallyLinkedModuleRegistrant
{
public:
	explicit FStaticallyLinkedModuleRegistrant(const TCHAR* Name)
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(Name), []() -> IModuleInterface* { return new ModuleClass(); });
	}
};

#if IS_MONOLITHIC
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) static FStaticallyLinkedModuleRegistrant<ModuleImplClass> ModuleRegistrant##ModuleName(TEXT(#ModuleName));
#else
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName)                                                                                                          \
	extern "C" DLLEXPORT IModuleInterface* InitializeModule()                                                                                                  \
	{                                                                                                                                                          \
		return new ModuleImplClass();                                                                                                                          \
	}                                                                                                                                                          \
	extern "C" DLLEXPORT void IMPLEMENT_MODULE_##ModuleName()                                                                                                  \
	{                                                                                                                                                          \
	}                                                                                                                                                          \
	extern "C" DLLEXPORT const char ThisIsAnUnrealEngineModule = 1;
#endif
