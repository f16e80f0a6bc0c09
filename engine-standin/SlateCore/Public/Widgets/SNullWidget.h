#pragma once

#include "Widgets/SWidget.h"

class SLATECORE_API SNullWidget
{
public:
	static TSharedRef<SWidget> NullWidget;
};
