#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SNullWidget.h"

// A widget made of one child slot.
class SLATECORE_API SCompoundWidget : public SWidget
{
public:
	struct FSlot
	{
		TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
		FSlot& operator[](const TSharedRef<SWidget>& InWidget)
		{
			Widget = InWidget;
			return *this;
		}
	};

	TArray<TSharedRef<SWidget>> GetChildrenForStandIn() const override { return {ChildSlot.Widget}; }

protected:
	FSlot ChildSlot;
};
