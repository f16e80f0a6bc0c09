#pragma once

#include "IImageWrapper.h"

// The engine's JPEG wrapper over libjpeg-turbo.
TSharedPtr<IImageWrapper> MakeJpegImageWrapper();
