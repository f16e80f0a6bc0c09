#include "Modules/ModuleManager.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <memory>
#include <mutex>
#include <string>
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

template <typename T>
bool ReadAt(const TArray<uint8>& Bytes, uint64 Offset, T& Out)
{
	if (Offset > (uint64)Bytes.Num() || sizeof(T) > (uint64)Bytes.Num() - Offset)
		return false;
	std::memcpy(&Out, Bytes.GetData() + Offset, sizeof(T));
	return true;
}

// The DT_NEEDED names of a 64-bit ELF shared library, read from its dynamic section; empty for
// anything else or anything torn.
TArray<FString> ReadNeededLibraries(const TArray<uint8>& Bytes)
{
	TArray<FString> Needed;
	Elf64_Ehdr Header;
	if (!ReadAt(Bytes, 0, Header) || std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0 || Header.e_ident[EI_CLASS] != ELFCLASS64 ||
		Header.e_shentsize != sizeof(Elf64_Shdr))
		return Needed;
	for (uint64 Index = 0; Index < Header.e_shnum; ++Index)
	{
		Elf64_Shdr Dynamic, Strings;
		if (!ReadAt(Bytes, Header.e_shoff + Index * sizeof(Elf64_Shdr), Dynamic) || Dynamic.sh_type != SHT_DYNAMIC ||
			!ReadAt(Bytes, Header.e_shoff + (uint64)Dynamic.sh_link * sizeof(Elf64_Shdr), Strings))
			continue;
		for (uint64 At = 0; At + sizeof(Elf64_Dyn) <= Dynamic.sh_size; At += sizeof(Elf64_Dyn))
		{
			Elf64_Dyn Entry;
			if (!ReadAt(Bytes, Dynamic.sh_offset + At, Entry) || Entry.d_tag == DT_NULL)
				break;
			if (Entry.d_tag != DT_NEEDED || Strings.sh_offset > (uint64)Bytes.Num() || Strings.sh_size > (uint64)Bytes.Num() - Strings.sh_offset ||
				Entry.d_un.d_val >= Strings.sh_size)
				continue;
			const char* Name = reinterpret_cast<const char*>(Bytes.GetData() + Strings.sh_offset + Entry.d_un.d_val);
			Needed.Add(FString(std::string(Name, strnlen(Name, Strings.sh_size - Entry.d_un.d_val)).c_str()));
		}
	}
	return Needed;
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

TArray<FName> FModuleManager::StandInLibraryImports(const FName& Name)
{
	std::vector<FString> Dirs;
	{
		std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
		for (auto& [StaticName, Init] : State().Static)
			if (StaticName == Name)
				return {};
		Dirs = State().BinariesDirs;
	}
	const FString Prefix = TEXT("libUnrealEditor-");
	const FString Suffix = TEXT(".so");
	TArray<FName> Imports;
	for (const FString& Dir : Dirs)
	{
		TArray<uint8> Bytes;
		if (!FFileHelper::LoadFileToArray(Bytes, *(Dir + TEXT("/") + Prefix + Name.ToString() + Suffix)))
			continue;
		for (const FString& Library : ReadNeededLibraries(Bytes))
			if (Library.StartsWith(Prefix, ESearchCase::CaseSensitive) && Library.EndsWith(Suffix, ESearchCase::CaseSensitive))
				Imports.Add(FName(Library.Mid(Prefix.Len(), Library.Len() - Prefix.Len() - Suffix.Len())));
		break;
	}
	return Imports;
}

FString FModuleManager::StandInLastLoadError() const
{
	std::lock_guard<std::recursive_mutex> Guard(State().Mutex);
	return State().LastError;
}
