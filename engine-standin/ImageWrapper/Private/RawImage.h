#pragma once

#include "IImageWrapper.h"

// Pixels handed to a wrapper for encoding: 8-bit grey, RGBA or BGRA, the only raw forms the
// encoders take.
struct FRawImage
{
	TArray<uint8> Data;
	int32 Width = 0;
	int32 Height = 0;
	int32 RowBytes = 0;
	ERGBFormat Format = ERGBFormat::Invalid;

	// False, holding nothing, for another format or depth, a side outside 1 to MaxSide, rows shorter
	// than their pixels, or fewer bytes than the rows need.
	bool Set(const void* InData, int64 InSize, int32 InWidth, int32 InHeight, ERGBFormat InFormat, int32 InBitDepth, int32 InBytesPerRow, int32 MaxSide)
	{
		*this = FRawImage();
		if (!InData || InWidth <= 0 || InHeight <= 0 || InWidth > MaxSide || InHeight > MaxSide || InBitDepth != 8)
			return false;
		if (InFormat != ERGBFormat::Gray && InFormat != ERGBFormat::RGBA && InFormat != ERGBFormat::BGRA)
			return false;
		const int64 PixelRow = (int64)InWidth * (InFormat == ERGBFormat::Gray ? 1 : 4);
		const int64 Row = InBytesPerRow > 0 ? InBytesPerRow : PixelRow;
		if (Row < PixelRow || Row * InHeight > 0x7fffffff || InSize < Row * InHeight)
			return false;
		Data = TArray<uint8>(static_cast<const uint8*>(InData), (int32)(Row * InHeight));
		Width = InWidth;
		Height = InHeight;
		RowBytes = (int32)Row;
		Format = InFormat;
		return true;
	}
	bool IsEmpty() const { return Data.Num() == 0; }
};
