#pragma once

#include "CoreMinimal.h"

#ifndef IMAGEWRAPPER_API
#define IMAGEWRAPPER_API DLLEXPORT
#endif

enum class EImageFormat : int8
{
	Invalid = -1,
	PNG = 0,
	JPEG,
	GrayscaleJPEG,
	BMP,
	ICO,
	EXR,
	ICNS,
	TGA,
	HDR,
	TIFF,
	DDS,
};

enum class ERGBFormat : int8
{
	Invalid = -1,
	RGBA = 0,
	BGRA = 1,
	Gray = 2,
	RGBAF = 3,
	BGRE = 4,
	GrayF = 5,
};

// An image in a compressed format: SetCompressed reads only its header (size, depth, colour type);
// GetRaw decodes it into the asked-for pixel format. The other way, SetRaw takes pixels (refusing a
// format or depth the encoder cannot write) and GetCompressed encodes them.
class IImageWrapper
{
public:
	virtual ~IImageWrapper() = default;
	virtual bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) = 0;
	virtual bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray64<uint8>& OutRawData) = 0;
	// InBytesPerRow 0: rows follow each other without padding.
	virtual bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth,
		const int32 InBytesPerRow = 0) = 0;
	// The encoded image, empty when nothing was set; InQuality 0 is the format's default.
	virtual TArray64<uint8> GetCompressed(int32 InQuality = 0) = 0;
	virtual int64 GetWidth() const = 0;
	virtual int64 GetHeight() const = 0;
	virtual int32 GetBitDepth() const = 0;
	virtual ERGBFormat GetFormat() const = 0;
};
