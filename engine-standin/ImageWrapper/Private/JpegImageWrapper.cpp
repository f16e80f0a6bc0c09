// The engine's JPEG wrapper over libjpeg-turbo: 8-bit colour (RGBA or BGRA, alpha dropped) or grey in,
// baseline JPEG out; any other depth or format is refused at SetRaw. Decoding reads the header on
// SetCompressed and the pixels on GetRaw, as the PNG wrapper does.
#include "JpegImageWrapper.h"

#include "RawImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace
{
// libjpeg's own error handler ends the process; the engine's wrapper turns every error into a
// failed call instead.
struct FJpegError
{
	jpeg_error_mgr Manager;
	std::jmp_buf Jump;
};

void OnJpegError(j_common_ptr Info)
{
	std::longjmp(reinterpret_cast<FJpegError*>(Info->err)->Jump, 1);
}
void OnJpegMessage(j_common_ptr)
{
}

jpeg_error_mgr* InstallErrors(FJpegError& Error)
{
	jpeg_error_mgr* Manager = jpeg_std_error(&Error.Manager);
	Manager->error_exit = OnJpegError;
	Manager->output_message = OnJpegMessage;
	return Manager;
}

J_COLOR_SPACE ColourSpace(ERGBFormat Format)
{
	return Format == ERGBFormat::Gray ? JCS_GRAYSCALE : Format == ERGBFormat::RGBA ? JCS_EXT_RGBA : JCS_EXT_BGRA;
}

const int32 DefaultQuality = 85;

class FJpegImageWrapper : public IImageWrapper
{
public:
	bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) override
	{
		Raw = FRawImage();
		Compressed.Reset();
		Width = Height = 0;
		bGrey = false;
		if (!InCompressedData || InCompressedSize < 4 || InCompressedSize > 0x7fffffff)
			return false;
		Compressed = TArray<uint8>(static_cast<const uint8*>(InCompressedData), (int32)InCompressedSize);
		if (!Decode(nullptr, ERGBFormat::Invalid))
		{
			Compressed.Reset();
			Width = Height = 0;
			return false;
		}
		return true;
	}

	bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray64<uint8>& OutRawData) override
	{
		if (Compressed.Num() == 0 || InBitDepth != 8)
			return false;
		if (InFormat != ERGBFormat::Gray && InFormat != ERGBFormat::RGBA && InFormat != ERGBFormat::BGRA)
			return false;
		if (Width * Height * (InFormat == ERGBFormat::Gray ? 1 : 4) > 0x7fffffff)
			return false;
		if (!Decode(&OutRawData, InFormat))
		{
			OutRawData.Reset();
			return false;
		}
		return true;
	}

	bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth,
		const int32 InBytesPerRow) override
	{
		Compressed.Reset();
		Width = Height = 0;
		if (!Raw.Set(InRawData, InRawSize, InWidth, InHeight, InFormat, InBitDepth, InBytesPerRow, JPEG_MAX_DIMENSION))
			return false;
		Width = InWidth;
		Height = InHeight;
		bGrey = InFormat == ERGBFormat::Gray;
		return true;
	}

	TArray64<uint8> GetCompressed(int32 InQuality) override
	{
		TArray64<uint8> Out;
		if (Raw.IsEmpty())
			return Out;
		jpeg_compress_struct Info;
		FJpegError Error;
		Info.err = InstallErrors(Error);
		unsigned char* Buffer = nullptr;
		unsigned long Size = 0;
		if (!setjmp(Error.Jump))
		{
			jpeg_create_compress(&Info);
			jpeg_mem_dest(&Info, &Buffer, &Size);
			Info.image_width = (JDIMENSION)Raw.Width;
			Info.image_height = (JDIMENSION)Raw.Height;
			Info.input_components = Raw.Format == ERGBFormat::Gray ? 1 : 4;
			Info.in_color_space = ColourSpace(Raw.Format);
			jpeg_set_defaults(&Info);
			jpeg_set_quality(&Info, InQuality <= 0 ? DefaultQuality : FMath::Min(InQuality, 100), TRUE);
			jpeg_start_compress(&Info, TRUE);
			while (Info.next_scanline < Info.image_height)
			{
				JSAMPROW Row = Raw.Data.GetData() + (int64)Info.next_scanline * Raw.RowBytes;
				jpeg_write_scanlines(&Info, &Row, 1);
			}
			jpeg_finish_compress(&Info);
			Out = TArray64<uint8>(Buffer, (int32)Size);
		}
		jpeg_destroy_compress(&Info);
		std::free(Buffer);
		return Out;
	}

	int64 GetWidth() const override { return Width; }
	int64 GetHeight() const override { return Height; }
	int32 GetBitDepth() const override { return Width > 0 ? 8 : 0; }
	ERGBFormat GetFormat() const override
	{
		if (Width == 0)
			return ERGBFormat::Invalid;
		return bGrey ? ERGBFormat::Gray : ERGBFormat::RGBA;
	}

private:
	// The header alone into the wrapper's size and colour type (Out null), or every pixel into Out.
	bool Decode(TArray64<uint8>* Out, ERGBFormat Format)
	{
		jpeg_decompress_struct Info;
		FJpegError Error;
		Info.err = InstallErrors(Error);
		bool bOk = false;
		if (!setjmp(Error.Jump))
		{
			jpeg_create_decompress(&Info);
			jpeg_mem_src(&Info, Compressed.GetData(), (unsigned long)Compressed.Num());
			const bool bHeader = jpeg_read_header(&Info, TRUE) == JPEG_HEADER_OK;
			if (bHeader && !Out)
			{
				Width = Info.image_width;
				Height = Info.image_height;
				bGrey = Info.num_components == 1;
			}
			else if (bHeader)
			{
				Info.out_color_space = ColourSpace(Format);
				jpeg_start_decompress(&Info);
				const int64 RowBytes = (int64)Info.output_width * Info.output_components;
				Out->SetNum((int32)(RowBytes * Info.output_height));
				while (Info.output_scanline < Info.output_height)
				{
					JSAMPROW Row = Out->GetData() + Info.output_scanline * RowBytes;
					jpeg_read_scanlines(&Info, &Row, 1);
				}
				jpeg_finish_decompress(&Info);
			}
			bOk = bHeader;
		}
		jpeg_destroy_decompress(&Info);
		return bOk;
	}

	TArray<uint8> Compressed;
	FRawImage Raw;
	int64 Width = 0;
	int64 Height = 0;
	bool bGrey = false;
};
} // namespace

TSharedPtr<IImageWrapper> MakeJpegImageWrapper()
{
	return MakeShared<FJpegImageWrapper>();
}
