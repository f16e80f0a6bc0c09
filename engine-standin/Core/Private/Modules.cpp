#include "Modules/ModuleManager.h"
#include "Logging/LogMacros.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogModuleManager, Log, All);

namespace
{
struct FLoadedModule
{
	FName Name;
	std::unique_ptr<IModuleInterface> Module;
	void* Library = nullptr;
};

struct FModuleState
{
	std::recursive_mutex Mutex;
	std::vector<std::pair<FName, FModuleManager::FInitializeModuleFunction>> Static;
	std::vector<FLoadedModule> Loaded;
	std::vector<FString> BinariesDirs;
	FString LastError;
};

FModuleState& State()
{
	static FModuleState* S = new FModuleState(); // outlives static destruction of the modules' libraries
	return *S;
}
} // namespace

FModuleManager& FModuleManager::Get()
{
	static FModuleManager Manager;
	return Manager;
}

void FModuleManager::RegisterStaticallyLinkedModule(const FName& Name, FInitializeModuleFunction Initializer)
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	State().Static.emplace_back(Name, MoveTemp(Initializer));
}

void FModuleManager::AddBinariesDirectory(const FString& Directory)
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	State().BinariesDirs.push_back(Directory);
}

IModuleInterface* FModuleManager::GetModule(const FName& Name)
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	for (FLoadedModule& M : State().Loaded)
		if (M.Name == Name)
			return M.Module.get();
	return nullptr;
}

bool FModuleManager::IsModuleLoaded(const FName& Name)
{
	return GetModule(Name) != nullptr;
}

IModuleInterface* FModuleManager::LoadModule(const FName& Name)
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	if (IModuleInterface* Existing = GetModule(Name))
		return Existing;

	FLoadedModule Entry;
	Entry.Name = Name;
	for (auto& [StaticName, Init] : State().Static)
	{
		if (StaticName == Name)
		{
			Entry.Module.reset(Init());
			break;
		}
	}
	if (!Entry.Module)
	{
		for (const FString& Dir : State().BinariesDirs)
		{
			const FString Path = Dir + TEXT("/libUnrealEditor-") + Name.ToString() + TEXT(".so");
			void* Library = dlopen(TCHAR_TO_UTF8(*Path), RTLD_NOW | RTLD_LOCAL);
			if (!Library)
			{
				State().LastError = FString(dlerror());
				continue;
			}
			using FInit = IModuleInterface* (*)();
			auto Init = reinterpret_cast<FInit>(dlsym(Library, "InitializeModule"));
			if (!Init)
			{
				State().LastError = FString::Printf(TEXT("%s has no InitializeModule"), *Path);
				dlclose(Library);
				continue;
			}
			Entry.Module.reset(Init());
			Entry.Library = Library;
			break;
		}
	}
	if (!Entry.Module)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("Unable to load module '%s': %s"), *Name.ToString(), *State().LastError);
		return nullptr;
	}
	IModuleInterface* Module = Entry.Module.get();
	// Registered before StartupModule so that the module can find itself while starting.
	State().Loaded.push_back(MoveTemp(Entry));
	Module->StartupModule();
	return Module;
}

bool FModuleManager::UnloadModule(const FName& Name)
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	auto& Loaded = State().Loaded;
	for (auto It = Loaded.begin(); It != Loaded.end(); ++It)
	{
		if (It->Name == Name)
		{
			FLoadedModule Entry = MoveTemp(*It);
			Loaded.erase(It);
			Entry.Module->PreUnloadCallback();
			Entry.Module->ShutdownModule();
			Entry.Module.reset();
			if (Entry.Library)
				dlclose(Entry.Library);
			return true;
		}
	}
	return false;
}

void FModuleManager::UnloadModulesAtShutdown()
{
	while (true)
	{
		FName Last;
		{
			std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
			if (State().Loaded.empty())
				return;
			Last = State().Loaded.back().Name;
		}
		UnloadModule(Last);
	}
}

TArray<FName> FModuleManager::StandInLoadedModuleNames()
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	TArray<FName> Names;
	for (FLoadedModule& M : State().Loaded)
		Names.Add(M.Name);
	return Names;
}

FString FModuleManager::StandInLastLoadError() const
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	return State().LastError;
}
