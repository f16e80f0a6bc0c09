#pragma once

#include "IImageWrapper.h"
#include "Modules/ModuleInterface.h"

class IImageWrapperModule : public IModuleInterface
{
public:
	// A wrapper for the format, or null for a format this build cannot read.
	virtual TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat, const TCHAR* InOptionalDebugImageName = nullptr) = 0;
};

namespace UE::StandIn
{
// How many images the PNG wrapper decoded (GetRaw calls that reached the pixels), for tests that a
// refusal came from the header alone.
IMAGEWRAPPER_API int32 GetPngDecodeCount();
// Makes CreateImageWrapper answer null for the format, as a build without its codec does, for tests
// of what a caller does then; false gives the format back.
IMAGEWRAPPER_API void SetImageFormatMissing(EImageFormat Format, bool bMissing);
} // namespace UE::StandIn
