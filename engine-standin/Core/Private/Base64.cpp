#include "Misc/Base64.h"

namespace
{
const char* Alphabet(EBase64Mode Mode)
{
	return Mode == EBase64Mode::UrlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
										: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

int32 ValueOf(TCHAR Char, const char* Letters)
{
	for (int32 Index = 0; Index < 64; ++Index)
	{
		if ((TCHAR)Letters[Index] == Char)
			return Index;
	}
	return -1;
}
} // namespace

FString FBase64::Encode(const uint8* Source, uint32 Length, EBase64Mode Mode)
{
	const char* Letters = Alphabet(Mode);
	FString Out;
	Out.Reserve((int32)((Length + 2) / 3 * 4));
	for (uint32 Index = 0; Index < Length; Index += 3)
	{
		const uint32 Left = Length - Index;
		const uint32 Triple = (uint32)Source[Index] << 16 | (Left > 1 ? (uint32)Source[Index + 1] << 8 : 0u) | (Left > 2 ? (uint32)Source[Index + 2] : 0u);
		Out.AppendChar((TCHAR)Letters[(Triple >> 18) & 63]);
		Out.AppendChar((TCHAR)Letters[(Triple >> 12) & 63]);
		if (Left > 1)
			Out.AppendChar((TCHAR)Letters[(Triple >> 6) & 63]);
		else if (Mode == EBase64Mode::Standard)
			Out.AppendChar(TEXT('='));
		if (Left > 2)
			Out.AppendChar((TCHAR)Letters[Triple & 63]);
		else if (Mode == EBase64Mode::Standard)
			Out.AppendChar(TEXT('='));
	}
	return Out;
}

FString FBase64::Encode(const TArray<uint8>& Source, EBase64Mode Mode)
{
	return Encode(Source.GetData(), (uint32)Source.Num(), Mode);
}

bool FBase64::Decode(const FString& Source, TArray<uint8>& Dest, EBase64Mode Mode)
{
	const char* Letters = Alphabet(Mode);
	Dest.Reset();
	int32 Length = Source.Len();
	if (Mode == EBase64Mode::Standard)
	{
		if (Length % 4 != 0)
			return false;
		for (int32 Pad = 0; Pad < 2 && Length > 0 && Source[Length - 1] == TEXT('='); ++Pad)
			--Length;
	}
	if (Length % 4 == 1)
		return false;
	uint32 Bits = 0;
	int32 BitCount = 0;
	for (int32 Index = 0; Index < Length; ++Index)
	{
		const int32 Value = ValueOf(Source[Index], Letters);
		if (Value < 0)
		{
			Dest.Reset();
			return false;
		}
		Bits = Bits << 6 | (uint32)Value;
		BitCount += 6;
		if (BitCount >= 8)
		{
			BitCount -= 8;
			Dest.Add((uint8)(Bits >> BitCount));
		}
	}
	return true;
}
