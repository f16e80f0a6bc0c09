// Basic types of the engine's Core module as the plug-in sees them on this platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using SIZE_T = std::size_t;
using ANSICHAR = char;
using UTF8CHAR = char8_t;
// The engine's TCHAR is a 16-bit code unit; strings are UTF-16.
using TCHAR = char16_t;

#define TEXT_PASTE(x) u##x
#define TEXT(x) TEXT_PASTE(x)

#define DLLEXPORT __attribute__((visibility("default")))
#define DLLIMPORT __attribute__((visibility("default")))
#define FORCEINLINE inline
#define FORCENOINLINE __attribute__((noinline))
#define UE_NODISCARD [[nodiscard]]

#define CORE_API DLLEXPORT

#ifndef IS_MONOLITHIC
#define IS_MONOLITHIC 0
#endif

#if defined(_WIN32)
#define LINE_TERMINATOR TEXT("\r\n")
#else
#define LINE_TERMINATOR TEXT("\n")
#endif

enum
{
	INDEX_NONE = -1
};

namespace ESearchCase
{
enum Type
{
	CaseSensitive,
	IgnoreCase,
};
}

namespace ESearchDir
{
enum Type
{
	FromStart,
	FromEnd,
};
}

enum EForceInit
{
	ForceInit,
	ForceInitToZero,
};

CORE_API void StandInAssertFailed(const char* Expr, const char* File, int Line, const char* Message);

#define check(expr)                                                                                                                                            \
	do                                                                                                                                                         \
	{                                                                                                                                                          \
		if (!(expr))                                                                                                                                           \
			::StandInAssertFailed(#expr, __FILE__, __LINE__, "");                                                                                              \
	} while (0)
#define checkf(expr, ...)                                                                                                                                      \
	do                                                                                                                                                         \
	{                                                                                                                                                          \
		if (!(expr))                                                                                                                                           \
			::StandInAssertFailed(#expr, __FILE__, __LINE__, "checkf");                                                                                        \
	} while (0)
#define verify(expr) check(expr)
#define checkNoEntry() ::StandInAssertFailed("checkNoEntry", __FILE__, __LINE__, "")
#define ensure(expr) (!!(expr))
#define ensureMsgf(expr, ...) (!!(expr))

#define ENUM_CLASS_FLAGS(Enum)                                                                                                                                 \
	inline constexpr Enum operator|(Enum A, Enum B)                                                                                                            \
	{                                                                                                                                                          \
		return (Enum)((std::underlying_type_t<Enum>)A | (std::underlying_type_t<Enum>)B);                                                                      \
	}                                                                                                                                                          \
	inline constexpr Enum operator&(Enum A, Enum B)                                                                                                            \
	{                                                                                                                                                          \
		return (Enum)((std::underlying_type_t<Enum>)A & (std::underlying_type_t<Enum>)B);                                                                      \
	}                                                                                                                                                          \
	inline constexpr Enum& operator|=(Enum& A, Enum B)                                                                                                         \
	{                                                                                                                                                          \
		return A = A | B;                                                                                                                                      \
	}                                                                                                                                                          \
	inline constexpr bool operator!(Enum E)                                                                                                                    \
	{                                                                                                                                                          \
		return !(std::underlying_type_t<Enum>)E;                                                                                                               \
	}

template <typename Enum>
constexpr bool EnumHasAnyFlags(Enum Flags, Enum Contains)
{
	return ((std::underlying_type_t<Enum>)Flags & (std::underlying_type_t<Enum>)Contains) != 0;
}

template <typename T>
constexpr std::remove_reference_t<T>&& MoveTemp(T&& Obj)
{
	return static_cast<std::remove_reference_t<T>&&>(Obj);
}

template <typename T>
constexpr T&& Forward(std::remove_reference_t<T>& Obj)
{
	return static_cast<T&&>(Obj);
}
