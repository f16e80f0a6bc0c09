#pragma once

#include "CoreMinimal.h"

// A rendered thumbnail of an asset: its size and its uncompressed pixels, 8-bit blue, green, red and
// alpha, row after row. A thumbnail nothing was rendered into is 0 × 0 with no data.
class FObjectThumbnail
{
public:
	int32 GetImageWidth() const { return ImageWidth; }
	int32 GetImageHeight() const { return ImageHeight; }
	void SetImageSize(int32 InWidth, int32 InHeight)
	{
		ImageWidth = InWidth;
		ImageHeight = InHeight;
	}
	bool IsEmpty() const { return ImageWidth == 0 || ImageHeight == 0; }
	TArray<uint8>& AccessImageData() { return ImageData; }
	const TArray<uint8>& AccessImageData() const { return ImageData; }
	const TArray<uint8>& GetUncompressedImageData() { return ImageData; }

private:
	int32 ImageWidth = 0;
	int32 ImageHeight = 0;
	TArray<uint8> ImageData;
};
