#pragma once

#include "CoreMinimal.h"

#define SLATECORE_API DLLEXPORT

class SLATECORE_API SWidget : public TSharedFromThis<SWidget>
{
public:
	virtual ~SWidget() = default;
	// Children in order; the stand-in's widget tree for tests.
	virtual TArray<TSharedRef<SWidget>> GetChildrenForStandIn() const { return {}; }
};
