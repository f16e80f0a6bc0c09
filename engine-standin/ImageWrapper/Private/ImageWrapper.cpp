// The engine's PNG wrapper over libpng: the header on SetCompressed, the pixels on GetRaw, with the
// conversions the engine makes (palette and low-depth grey expanded, 16-bit stripped to 8 on request,
// colour to grey) and the one it refuses (8-bit data asked for at 16 bits); 8-bit pixels encode on
// GetCompressed.
#include "IImageWrapperModule.h"
#include "JpegImageWrapper.h"
#include "RawImage.h"
#include "Modules/ModuleManager.h"

#include <atomic>
#include <cstring>
#include <png.h>

namespace
{
std::atomic<int32> DecodeCount{0};
std::atomic<uint32> MissingFormats{0};

uint32 FormatBit(EImageFormat Format)
{
	return 1u << ((int32)Format + 1);
}

struct FPngSource
{
	const uint8* Data = nullptr;
	int64 Size = 0;
	int64 Offset = 0;
};

void ReadFromMemory(png_structp Png, png_bytep Out, png_size_t Count)
{
	FPngSource* Source = static_cast<FPngSource*>(png_get_io_ptr(Png));
	if (Source->Offset + (int64)Count > Source->Size)
		png_error(Png, "read past the end of the data");
	std::memcpy(Out, Source->Data + Source->Offset, Count);
	Source->Offset += (int64)Count;
}

void OnPngError(png_structp Png, png_const_charp)
{
	png_longjmp(Png, 1);
}
void OnPngWarning(png_structp, png_const_charp)
{
}

class FPngImageWrapper : public IImageWrapper
{
public:
	bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) override
	{
		Compressed.Reset();
		Width = Height = 0;
		BitDepth = 0;
		ColorType = -1;
		if (!InCompressedData || InCompressedSize < 8 || png_sig_cmp(static_cast<png_const_bytep>(InCompressedData), 0, 8) != 0)
			return false;
		Compressed = TArray<uint8>(static_cast<const uint8*>(InCompressedData), (int32)InCompressedSize);
		png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
		png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
		bool bOk = false;
		if (Png && Info && !setjmp(png_jmpbuf(Png)))
		{
			// The engine's wrapper reads sides up to the format's own limit, not libpng's default one.
			png_set_user_limits(Png, 0x7fffffff, 0x7fffffff);
			FPngSource Source{Compressed.GetData(), Compressed.Num(), 0};
			png_set_read_fn(Png, &Source, ReadFromMemory);
			png_read_info(Png, Info);
			Width = png_get_image_width(Png, Info);
			Height = png_get_image_height(Png, Info);
			BitDepth = png_get_bit_depth(Png, Info);
			ColorType = png_get_color_type(Png, Info);
			bOk = true;
		}
		png_destroy_read_struct(Png ? &Png : nullptr, Info ? &Info : nullptr, nullptr);
		if (!bOk)
			Compressed.Reset();
		return bOk;
	}

	bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray64<uint8>& OutRawData) override
	{
		if (Compressed.Num() == 0 || (InBitDepth != 8 && InBitDepth != 16))
			return false;
		if (InFormat != ERGBFormat::Gray && InFormat != ERGBFormat::RGBA && InFormat != ERGBFormat::BGRA)
			return false;
		if (InBitDepth == 16 && BitDepth < 16)
			return false;
		++DecodeCount;
		const int32 Channels = InFormat == ERGBFormat::Gray ? 1 : 4;
		const int64 RowBytes = Width * Channels * (InBitDepth / 8);
		if (RowBytes * Height > 0x7fffffff)
			return false;
		png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
		png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
		bool bOk = false;
		TArray<png_bytep> Rows;
		if (Png && Info && !setjmp(png_jmpbuf(Png)))
		{
			png_set_user_limits(Png, 0x7fffffff, 0x7fffffff);
			FPngSource Source{Compressed.GetData(), Compressed.Num(), 0};
			png_set_read_fn(Png, &Source, ReadFromMemory);
			png_read_info(Png, Info);
			if (ColorType == PNG_COLOR_TYPE_PALETTE)
				png_set_palette_to_rgb(Png);
			if ((ColorType & PNG_COLOR_MASK_COLOR) == 0 && BitDepth < 8)
				png_set_expand_gray_1_2_4_to_8(Png);
			if (png_get_valid(Png, Info, PNG_INFO_tRNS))
				png_set_tRNS_to_alpha(Png);
			if (InFormat == ERGBFormat::Gray)
			{
				if (ColorType & PNG_COLOR_MASK_COLOR)
					png_set_rgb_to_gray_fixed(Png, 1, -1, -1);
				if (ColorType & PNG_COLOR_MASK_ALPHA || png_get_valid(Png, Info, PNG_INFO_tRNS))
					png_set_strip_alpha(Png);
			}
			else
			{
				if ((ColorType & PNG_COLOR_MASK_COLOR) == 0)
					png_set_gray_to_rgb(Png);
				if ((ColorType & PNG_COLOR_MASK_ALPHA) == 0)
					png_set_add_alpha(Png, InBitDepth == 16 ? 0xffff : 0xff, PNG_FILLER_AFTER);
				if (InFormat == ERGBFormat::BGRA)
					png_set_bgr(Png);
			}
			if (InBitDepth == 8 && BitDepth == 16)
				png_set_strip_16(Png);
			// PNG stores 16-bit samples big-endian; raw data is in the machine's order.
			if (InBitDepth == 16)
				png_set_swap(Png);
			png_read_update_info(Png, Info);
			OutRawData.SetNum((int32)(RowBytes * Height));
			Rows.SetNum((int32)Height);
			for (int64 Row = 0; Row < Height; ++Row)
				Rows[(int32)Row] = OutRawData.GetData() + Row * RowBytes;
			if ((int64)png_get_rowbytes(Png, Info) == RowBytes)
			{
				png_read_image(Png, Rows.GetData());
				bOk = true;
			}
		}
		png_destroy_read_struct(Png ? &Png : nullptr, Info ? &Info : nullptr, nullptr);
		if (!bOk)
			OutRawData.Reset();
		return bOk;
	}

	bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth,
		const int32 InBytesPerRow) override
	{
		return Raw.Set(InRawData, InRawSize, InWidth, InHeight, InFormat, InBitDepth, InBytesPerRow, 0x7fffffff);
	}

	TArray64<uint8> GetCompressed(int32) override
	{
		TArray64<uint8> Out;
		if (Raw.IsEmpty())
			return Out;
		png_image Image{};
		Image.version = PNG_IMAGE_VERSION;
		Image.width = (png_uint_32)Raw.Width;
		Image.height = (png_uint_32)Raw.Height;
		Image.format = Raw.Format == ERGBFormat::Gray ? PNG_FORMAT_GRAY : Raw.Format == ERGBFormat::RGBA ? PNG_FORMAT_RGBA : PNG_FORMAT_BGRA;
		png_alloc_size_t Size = 0;
		if (png_image_write_to_memory(&Image, nullptr, &Size, 0, Raw.Data.GetData(), Raw.RowBytes, nullptr) && Size > 0 && Size <= 0x7fffffff)
		{
			Out.SetNum((int32)Size);
			if (!png_image_write_to_memory(&Image, Out.GetData(), &Size, 0, Raw.Data.GetData(), Raw.RowBytes, nullptr))
				Out.Reset();
		}
		png_image_free(&Image);
		return Out;
	}

	int64 GetWidth() const override { return Width; }
	int64 GetHeight() const override { return Height; }
	int32 GetBitDepth() const override { return BitDepth; }
	ERGBFormat GetFormat() const override
	{
		if (ColorType < 0)
			return ERGBFormat::Invalid;
		return (ColorType & PNG_COLOR_MASK_COLOR) ? ERGBFormat::RGBA : ERGBFormat::Gray;
	}

private:
	TArray<uint8> Compressed;
	int64 Width = 0;
	int64 Height = 0;
	int32 BitDepth = 0;
	int32 ColorType = -1;
	FRawImage Raw;
};

class FImageWrapperModule : public IImageWrapperModule
{
public:
	TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat, const TCHAR*) override
	{
		if (MissingFormats.load() & FormatBit(InFormat))
			return nullptr;
		if (InFormat == EImageFormat::PNG)
			return MakeShared<FPngImageWrapper>();
		if (InFormat == EImageFormat::JPEG)
			return MakeJpegImageWrapper();
		return nullptr;
	}
};
} // namespace

int32 UE::StandIn::GetPngDecodeCount()
{
	return DecodeCount.load();
}

void UE::StandIn::SetImageFormatMissing(EImageFormat Format, bool bMissing)
{
	if (bMissing)
		MissingFormats |= FormatBit(Format);
	else
		MissingFormats &= ~FormatBit(Format);
}

IMPLEMENT_MODULE(FImageWrapperModule, ImageWrapper)
