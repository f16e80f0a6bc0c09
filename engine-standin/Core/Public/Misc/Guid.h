#pragma once

#include "Containers/UnrealString.h"

enum class EGuidFormats
{
	Digits, // 32 hexadecimal digits
	DigitsWithHyphens, // 8-4-4-4-12
	DigitsLower,
	DigitsWithHyphensLower,
};

struct CORE_API FGuid
{
	uint32 A = 0, B = 0, C = 0, D = 0;

	FGuid() = default;
	FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}
	static FGuid NewGuid();
	bool IsValid() const { return (A | B | C | D) != 0; }
	FString ToString(EGuidFormats Format = EGuidFormats::Digits) const;
	bool operator==(const FGuid& O) const { return A == O.A && B == O.B && C == O.C && D == O.D; }
	bool operator!=(const FGuid& O) const { return !(*this == O); }
};

inline uint32 GetTypeHash(const FGuid& Guid)
{
	return Guid.A ^ (Guid.B * 31u) ^ (Guid.C * 961u) ^ (Guid.D * 29791u);
}
