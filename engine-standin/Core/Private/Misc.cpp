#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

FGuid FGuid::NewGuid()
{
	static std::mutex M;
	static std::mt19937_64 Engine{std::random_device{}()};
	std::lock_guard<std::mutex> Guard(M);
	FGuid G;
	do
	{
		const uint64 X = Engine(), Y = Engine();
		G = FGuid((uint32)X, (uint32)(X >> 32), (uint32)Y, (uint32)(Y >> 32));
	} while (!G.IsValid());
	return G;
}

FString FGuid::ToString(EGuidFormats Format) const
{
	char Buf[64];
	switch (Format)
	{
		case EGuidFormats::DigitsWithHyphens:
		case EGuidFormats::DigitsWithHyphensLower:
			std::snprintf(Buf, sizeof(Buf), "%08X-%04X-%04X-%04X-%04X%08X", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
			break;
		default:
			std::snprintf(Buf, sizeof(Buf), "%08X%08X%08X%08X", A, B, C, D);
			break;
	}
	const FString S(Buf);
	return (Format == EGuidFormats::DigitsLower || Format == EGuidFormats::DigitsWithHyphensLower) ? S.ToLower() : S;
}

FDateTime::FDateTime(int32 InYear, int32 InMonth, int32 InDay, int32 InHour, int32 InMinute, int32 InSecond, int32 InMs)
	: Year(InYear), Month(InMonth), Day(InDay), Hour(InHour), Minute(InMinute), Second(InSecond), Millisecond(InMs)
{
}

static FDateTime FromClock(bool bLocal)
{
	const auto Now = std::chrono::system_clock::now();
	const std::time_t T = std::chrono::system_clock::to_time_t(Now);
	std::tm Parts{};
	if (bLocal)
		localtime_r(&T, &Parts);
	else
		gmtime_r(&T, &Parts);
	const int32 Ms = (int32)(std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count() % 1000);
	return FDateTime(Parts.tm_year + 1900, Parts.tm_mon + 1, Parts.tm_mday, Parts.tm_hour, Parts.tm_min, Parts.tm_sec, Ms);
}

FDateTime FDateTime::Now()
{
	return FromClock(true);
}
FDateTime FDateTime::UtcNow()
{
	return FromClock(false);
}

FString FDateTime::ToString(const TCHAR* Format) const
{
	FString Out;
	for (const TCHAR* P = Format; *P; ++P)
	{
		if (*P != u'%' || !P[1])
		{
			Out.AppendChar(*P);
			continue;
		}
		switch (*++P)
		{
			case u'Y':
				Out += FString::Printf(TEXT("%04d"), Year);
				break;
			case u'm':
				Out += FString::Printf(TEXT("%02d"), Month);
				break;
			case u'd':
				Out += FString::Printf(TEXT("%02d"), Day);
				break;
			case u'H':
				Out += FString::Printf(TEXT("%02d"), Hour);
				break;
			case u'M':
				Out += FString::Printf(TEXT("%02d"), Minute);
				break;
			case u'S':
				Out += FString::Printf(TEXT("%02d"), Second);
				break;
			case u's':
				Out += FString::Printf(TEXT("%03d"), Millisecond);
				break;
			default:
				Out.AppendChar(*P);
				break;
		}
	}
	return Out;
}

namespace
{
std::mutex& CommandLineMutex()
{
	static std::mutex M;
	return M;
}
FString& CommandLineText()
{
	static FString S;
	return S;
}
} // namespace

void FCommandLine::Set(const FString& CommandLine)
{
	std::lock_guard<std::mutex> Guard(CommandLineMutex());
	CommandLineText() = CommandLine;
}

const TCHAR* FCommandLine::Get()
{
	std::lock_guard<std::mutex> Guard(CommandLineMutex());
	return *CommandLineText();
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& Value)
{
	const FString S(Stream);
	const int32 At = S.Find(Match, ESearchCase::IgnoreCase);
	if (At == INDEX_NONE)
		return false;
	int32 P = At + FCString::Strlen(Match);
	FString Out;
	if (P < S.Len() && S[P] == u'"')
	{
		++P;
		while (P < S.Len() && S[P] != u'"')
			Out.AppendChar(S[P++]);
	}
	else
	{
		while (P < S.Len() && !FChar::IsWhitespace(S[P]))
			Out.AppendChar(S[P++]);
	}
	Value = Out;
	return true;
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	TArray<FString> Words;
	FString(Stream).ParseIntoArray(Words, TEXT(" "));
	for (const FString& W : Words)
	{
		if (W.Equals(FString(TEXT("-")) + Param, ESearchCase::IgnoreCase))
			return true;
	}
	return false;
}

static FConfigCacheIni GConfigStorage;
FConfigCacheIni* GConfig = &GConfigStorage;
FString GEditorIni = TEXT("Editor");

FConfigCacheIni::FFile& FConfigCacheIni::LoadBranch(const FString& Branch)
{
	if (FFile* Loaded = Branches.Find(Branch))
		return *Loaded;
	FFile File;
	FString Text;
	if (FFileHelper::LoadFileToString(Text, *(FPaths::ProjectConfigDir() + TEXT("Default") + Branch + TEXT(".ini"))))
	{
		TArray<FString> Lines;
		Text.Replace(TEXT("\r"), TEXT("")).ParseIntoArray(Lines, TEXT("\n"));
		FString Section;
		for (const FString& Raw : Lines)
		{
			const FString Line = Raw.TrimStartAndEnd();
			if (Line.IsEmpty() || Line.StartsWith(TEXT(";")) || Line.StartsWith(TEXT("#")))
				continue;
			if (Line.StartsWith(TEXT("[")) && Line.EndsWith(TEXT("]")))
			{
				Section = Line.Mid(1, Line.Len() - 2);
				continue;
			}
			FString Key, Value;
			if (!Section.IsEmpty() && Line.Split(TEXT("="), &Key, &Value))
			{
				Value = Value.TrimStartAndEnd();
				if (Value.Len() >= 2 && Value.StartsWith(TEXT("\"")) && Value.EndsWith(TEXT("\"")))
					Value = Value.Mid(1, Value.Len() - 2);
				File.FindOrAdd(Section).Add(Key.TrimStartAndEnd(), Value);
			}
		}
	}
	// Overrides given on the command line: -ini:Editor:[Section]:Key=Value
	TArray<FString> Words;
	FString(FCommandLine::Get()).ParseIntoArray(Words, TEXT(" "));
	const FString Prefix = FString(TEXT("-ini:")) + Branch + TEXT(":[");
	for (const FString& W : Words)
	{
		if (!W.StartsWith(Prefix))
			continue;
		FString Section, Rest, Key, Value;
		if (W.Mid(Prefix.Len()).Split(TEXT("]:"), &Section, &Rest) && Rest.Split(TEXT("="), &Key, &Value))
		{
			File.FindOrAdd(Section).Add(Key, Value);
		}
	}
	return Branches.Add(Branch, MoveTemp(File));
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename)
{
	FScopeLock Guard(&Lock);
	const FSection* S = LoadBranch(Filename).Find(Section);
	const FString* V = S ? S->Find(Key) : nullptr;
	if (!V)
		return false;
	Value = *V;
	return true;
}

bool FConfigCacheIni::GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
		return false;
	Value = FCString::Atoi(*Text);
	return true;
}

bool FConfigCacheIni::GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
		return false;
	Value = Text.ToBool();
	return true;
}

bool FConfigCacheIni::GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
		return false;
	Value = FCString::Atod(*Text);
	return true;
}

void FConfigCacheIni::StandInReload()
{
	FScopeLock Guard(&Lock);
	Branches.Empty();
}
